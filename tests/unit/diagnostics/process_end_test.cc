#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>
#include <thread>

#include "diagnostics/fatal_report_copy.h"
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

// Stands for the event log: the copy shows on standard error after the report.
void copyToStandardError(std::string_view report) {
  standardError().write("copy<" + std::string(report) + ">\n");
}

TEST_F(ProcessEndTest, FatalReportGoesToItsCopyAfterStandardError) {
  const std::string header = "..../../.. ..:..:.. ";  // the date and time; both regex dialects know '.'

  EXPECT_EXIT(
      {
        copyFatalReportsTo(&copyToStandardError);
        fatalFormat("%s\n", "two\nlines");
      },
      ::testing::ExitedWithCode(1), "^" + header + "two\nlines\ncopy<two\nlines>\n$");
  EXPECT_EXIT(
      {
        copyFatalReportsTo(&copyToStandardError);
        copyFatalReportsTo(nullptr);
        fatal("alone");
      },
      ::testing::ExitedWithCode(1), "^" + header + "alone\n$");
}

TEST(FatalReportCopy, TakesTheReportWithoutItsFinalLineFeeds) {
  static std::vector<std::string> copies;
  copyFatalReportsTo([](std::string_view report) { copies.emplace_back(report); });
  for (std::string_view report : {"one\n", "two\n\n", "three", "\n", "a\nb\n"}) copyFatalReport(report);
  copyFatalReportsTo(nullptr);
  copyFatalReport("not copied");
  EXPECT_EQ(copies, (std::vector<std::string>{"one", "two", "three", "", "a\nb"}));
}

TEST_F(ProcessEndTest, NormalEndKeepsItsStatus) {
  EXPECT_EXIT(exitProcess(3), ::testing::ExitedWithCode(3), "^$");
}

}  // namespace
}  // namespace trellium::diagnostics
