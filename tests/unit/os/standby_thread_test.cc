#include "os/standby_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "unit/support/still_waiting.h"

namespace trellium::os {
namespace {

TEST(StandbyThread, RunsTheJobOnlyOnceStarted) {
  std::atomic<bool> ran = false;
  std::atomic<std::thread::id> ranOn;
  StandbyThread standby([&] {
    ranOn = std::this_thread::get_id();
    ran = true;
  });
  ASSERT_TRUE(testing::stillWaitingAfterAWhile(ran)) << "the job ran before it was started";
  standby.startJob();
  while (!ran) std::this_thread::yield();
  EXPECT_NE(ranOn.load(), std::this_thread::get_id()) << "the job ran on the starting thread";
}

// Starts from several threads at once, the first possibly before the
// thread has begun to wait: the job runs once.
TEST(StandbyThread, ManyStartsRunTheJobOnce) {
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> runs = 0;
    {
      StandbyThread standby([&] { ++runs; });
      std::vector<std::jthread> starters;
      for (int i = 0; i < 4; ++i) starters.emplace_back([&] { standby.startJob(); });
    }  // waits for the job
    EXPECT_EQ(runs, 1) << "round " << round;
  }
}

TEST(StandbyThread, EndsUnusedWhenNeverStarted) {
  std::atomic<bool> ran = false;
  { StandbyThread standby([&] { ran = true; }); }
  EXPECT_FALSE(ran);
}

// Ending waits for a started job that is still at work.
TEST(StandbyThread, EndingWaitsForAStartedJob) {
  std::atomic<bool> finished = false;
  {
    StandbyThread standby([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      finished = true;
    });
    standby.startJob();
  }
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace trellium::os
