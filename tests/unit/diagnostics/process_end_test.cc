#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "diagnostics/output_stream.h"
#include "diagnostics/process_log.h"

namespace trellium::diagnostics {
namespace {

using namespace std::chrono_literals;

class ProcessEndTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ProcessEndTest, FatalReportIsWrittenAndTheStatusIsOne) {
  EXPECT_EXIT(exitAfterFatalReport([] { standardError().write("the whole report\n"); }),
              ::testing::ExitedWithCode(1), "^the whole report\n$");
}

// While one thread writes its report, the normal end of the process on
// another thread waits: the report comes out whole and the status is 1.
TEST_F(ProcessEndTest, NormalEndWaitsForAReportBeingWritten) {
  EXPECT_EXIT(
      {
        std::thread([] {
          exitAfterFatalReport([] {
            standardError().write("the report, ");
            std::this_thread::sleep_for(200ms);
            standardError().write("whole\n");
          });
        }).detach();
        std::this_thread::sleep_for(50ms);
        exitProcess(0);
      },
      ::testing::ExitedWithCode(1), "^the report, whole\n$");
}

// Two failures at once: one report, whole, and not the other.
TEST_F(ProcessEndTest, OneFatalReportAtATime) {
  EXPECT_EXIT(
      {
        std::thread([] {
          exitAfterFatalReport([] {
            standardError().write("first, ");
            std::this_thread::sleep_for(200ms);
            standardError().write("whole\n");
          });
        }).detach();
        std::this_thread::sleep_for(50ms);
        exitAfterFatalReport([] { standardError().write("second\n"); });
      },
      ::testing::ExitedWithCode(1), "^first, whole\n$");
}

TEST_F(ProcessEndTest, NormalEndKeepsItsStatus) {
  EXPECT_EXIT(exitProcess(3), ::testing::ExitedWithCode(3), "^$");
}

}  // namespace
}  // namespace trellium::diagnostics
