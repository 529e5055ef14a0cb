#include "servicemanager/stderr_logger.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "unit/support/recording_stream.h"

namespace trellium::servicemanager {
namespace {

using diagnostics::FormatArg;
using testing::RecordingStream;

struct LineCase {
  std::string name;
  std::function<diagnostics::Status(Logger&)> log;
  std::string line;
};

TEST(StderrLogger, WritesOneLinePerEntryWithLevelAndTime) {
  const FormatArg::TextList actions = {"start", "stop", "restart", "install", "uninstall"};
  const std::vector<LineCase> cases = {
      {"Info", [](Logger& l) { return l.Info("Running under service manager."); },
       "I: 07:09:05 Running under service manager.\n"},
      {"Info of several values", [](Logger& l) { return l.Info("n=", 1, 2, "x"); }, "I: 07:09:05 n=1 2x\n"},
      {"Infof ending in a line feed",
       [&](Logger& l) { return l.Infof("Valid actions: %q\n", actions); },
       "I: 07:09:05 Valid actions: [\"start\" \"stop\" \"restart\" \"install\" \"uninstall\"]\n"},
      {"Error of an error value", [](Logger& l) { return l.Error(diagnostics::Error::foreign("access denied")); },
       "E: 07:09:05 access denied\n"},
      {"Errorf", [](Logger& l) { return l.Errorf("failed %d times", 3); }, "E: 07:09:05 failed 3 times\n"},
      {"Warning", [](Logger& l) { return l.Warning("low disk"); }, "W: 07:09:05 low disk\n"},
      {"Warningf", [](Logger& l) { return l.Warningf("%s left", "1 GB"); }, "W: 07:09:05 1 GB left\n"},
      {"empty message", [](Logger& l) { return l.Info(""); }, "I: 07:09:05 \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingStream out;
    StderrLogger logger(out, testing::fixedTime);
    EXPECT_TRUE(c.log(logger));
    EXPECT_EQ(out.writes(), std::vector<std::string>{c.line});
  }
}

// The service logger is called from the main thread, the lifecycle and the
// engine worker at once, at every level: each entry stays one whole line.
TEST(StderrLogger, EntriesFromManyThreadsStayWhole) {
  constexpr int kThreads = 6;
  constexpr int kEach = 100;
  RecordingStream out;
  StderrLogger logger(out, testing::fixedTime);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&logger, t] {
      for (int i = 0; i < kEach; ++i) {
        switch ((t + i) % 3) {
          case 0: std::ignore = logger.Infof("thread %d entry %d", t, i); break;
          case 1: std::ignore = logger.Warningf("thread %d entry %d", t, i); break;
          default: std::ignore = logger.Errorf("thread %d entry %d", t, i); break;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<std::string> lines = out.writes();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kEach));
  for (const std::string& line : lines) {
    ASSERT_TRUE(line.starts_with("I: 07:09:05 thread ") || line.starts_with("W: 07:09:05 thread ") ||
                line.starts_with("E: 07:09:05 thread "))
        << line;
    ASSERT_EQ(line.find('\n'), line.size() - 1) << line;
  }
}

TEST(StderrLogger, IsOneLoggerForTheWholeProcess) {
  ASSERT_NE(stderrLogger(), nullptr);
  EXPECT_EQ(stderrLogger(), stderrLogger());
}

}  // namespace
}  // namespace trellium::servicemanager
