#include "gateway/engine.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <future>
#include <thread>
#include <tuple>

#include "unit/support/scratch_directory_win.h"

// The binding reaches the stand-in engine that sits beside this test program;
// the stand-in's journal shows which thread and directory each call saw.
namespace trellium::gateway {
namespace {

using testing::ScratchDirectory;
using Lines = std::vector<std::string>;

constexpr wchar_t kSettings[] = L"tolvane-stand-in.txt";
constexpr wchar_t kJournal[] = L"tolvane-stand-in.log";

std::string enterLine(const char* event, DWORD threadId, const std::string& directory) {
  return std::string(event) + " pid=" + std::to_string(GetCurrentProcessId()) +
         " tid=" + std::to_string(threadId) + " cwd=" + directory;
}

TEST(Engine, StartReturnsTheEnginesResult) {
  for (std::int32_t result : {0, 1, -1, 2, INT32_MAX, INT32_MIN}) {
    SCOPED_TRACE(result);
    ScratchDirectory dir;
    dir.writeFile(kSettings, "start_result=" + std::to_string(result) + "\n");
    EXPECT_EQ(engine::start(), result);
    EXPECT_EQ(dir.readLines(kJournal),
              (Lines{enterLine("start-enter", GetCurrentThreadId(), dir.path()),
                     "start-return result=" + std::to_string(result)}));
  }
}

TEST(Engine, EachCallRunsOnTheCallingThread) {
  ScratchDirectory dir;
  DWORD startThread = 0;
  DWORD stopThread = 0;
  std::thread([&] {
    startThread = GetCurrentThreadId();
    // The journal shows the call; the stand-in's result has a test of its own.
    std::ignore = engine::start();
  }).join();
  std::thread([&] {
    stopThread = GetCurrentThreadId();
    engine::stop();
  }).join();
  ASSERT_NE(startThread, stopThread);
  EXPECT_EQ(dir.readLines(kJournal),
            (Lines{enterLine("start-enter", startThread, dir.path()), "start-return result=0",
                   enterLine("stop-enter", stopThread, dir.path()), "stop-return"}));
}

TEST(Engine, EachCallSeesTheDirectoryCurrentAtTheCall) {
  ScratchDirectory first(L"first");
  first.writeFile(kSettings, "start_result=5\n");
  {
    ScratchDirectory second(L"second dir");
    second.writeFile(kSettings, "start_result=7\n");
    EXPECT_EQ(engine::start(), 7);
    EXPECT_EQ(second.readLines(kJournal),
              (Lines{enterLine("start-enter", GetCurrentThreadId(), second.path()), "start-return result=7"}));
  }
  EXPECT_EQ(engine::start(), 5);
  EXPECT_EQ(first.readLines(kJournal),
            (Lines{enterLine("start-enter", GetCurrentThreadId(), first.path()), "start-return result=5"}));
}

// Whether Stop has been called is the stand-in's state for the whole process,
// so each blocking scenario runs in a process of its own (a death-test child).
// It returns what went wrong, or nothing.
std::string blockedStartScenario(bool stopFirst) {
  ScratchDirectory dir;
  dir.writeFile(kSettings, "start=block\nstart_result=3\n");
  std::int32_t result = 0;
  if (stopFirst) {
    engine::stop();
    result = engine::start();
  } else {
    auto started = std::async(std::launch::async, engine::start);
    while (dir.readLines(kJournal).empty()) Sleep(1);
    // A Start that does not block returns at once; one that blocks can never
    // return here, so this wait cannot fail a correct engine however slow.
    if (started.wait_for(std::chrono::milliseconds(200)) != std::future_status::timeout) {
      return "start returned before stop was called\n";
    }
    engine::stop();
    result = started.get();
  }
  Lines journal = dir.readLines(kJournal);
  Lines events;
  for (const auto& line : journal) events.push_back(line.substr(0, line.find(' ')));
  // Once Stop has let it go, Start may return before or after Stop does.
  const Lines returns = {"stop-return", "start-return"};
  bool inOrder = stopFirst ? events == Lines{"stop-enter", "stop-return", "start-enter", "start-return"}
                           : events.size() == 4 && events[0] == "start-enter" && events[1] == "stop-enter" &&
                                 std::is_permutation(events.begin() + 2, events.end(), returns.begin());
  std::string problems;
  if (result != 3) problems += "start returned " + std::to_string(result) + "\n";
  if (!inOrder) {
    problems += "journal out of order:\n";
    for (const auto& line : journal) problems += "  " + line + "\n";
  }
  return problems;
}

void exitWithScenarioResult(bool stopFirst) {
  std::string problems = blockedStartScenario(stopFirst);
  std::fputs(problems.c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(problems.empty() ? 0 : 1);
}

TEST(EngineDeathTest, BlockingStartReturnsOnceStopIsCalled) {
  EXPECT_EXIT(exitWithScenarioResult(false), ::testing::ExitedWithCode(0), "^$");
}

TEST(EngineDeathTest, BlockingStartReturnsAtOnceAfterAnEarlierStop) {
  EXPECT_EXIT(exitWithScenarioResult(true), ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace trellium::gateway
