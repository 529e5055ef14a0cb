#include "os/standby_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "unit/support/still_waiting.h"

namespace trellium::os {
namespace {

TEST(StandbyThread, RunsTheJobOnlyOnceReleased) {
  std::atomic<bool> ran = false;
  std::atomic<std::thread::id> ranOn;
  StandbyThread standby([&] {
    ranOn = std::this_thread::get_id();
    ran = true;
  });
  ASSERT_TRUE(testing::stillWaitingAfterAWhile(ran)) << "the job ran before its release";
  standby.release();
  while (!ran) std::this_thread::yield();
  EXPECT_NE(ranOn.load(), std::this_thread::get_id()) << "the job ran on the releasing thread";
}

// Releases from several threads at once, the first possibly before the
// thread has begun to wait: the job runs once.
TEST(StandbyThread, ManyReleasesRunTheJobOnce) {
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> runs = 0;
    {
      StandbyThread standby([&] { ++runs; });
      std::vector<std::jthread> releasers;
      for (int i = 0; i < 4; ++i) releasers.emplace_back([&] { standby.release(); });
    }  // waits for the job
    EXPECT_EQ(runs, 1) << "round " << round;
  }
}

TEST(StandbyThread, EndsUnusedWhenNeverReleased) {
  std::atomic<bool> ran = false;
  { StandbyThread standby([&] { ran = true; }); }
  EXPECT_FALSE(ran);
}

// Ending waits for a released job that is still at work.
TEST(StandbyThread, EndingWaitsForAReleasedJob) {
  std::atomic<bool> finished = false;
  {
    StandbyThread standby([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      finished = true;
    });
    standby.release();
  }
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace trellium::os
