#include "diagnostics/line_logger.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "unit/support/recording_stream.h"

namespace trellium::diagnostics {
namespace {

using trellium::testing::fixedTime;
using trellium::testing::RecordingStream;

struct RecordCase {
  std::string name;
  std::string prefix;
  bool date;
  bool time;
  std::string message;
  std::string record;
};

TEST(LineLogger, LaysOutRecords) {
  const std::vector<RecordCase> cases = {
      {"process log", "", true, true, "boom", "2025/02/03 07:09:05 boom\n"},
      {"console info", "I: ", false, true, "Stopped!", "I: 07:09:05 Stopped!\n"},
      {"no header", "E: ", false, false, "x", "E: x\n"},
      {"date only", "", true, false, "x", "2025/02/03 x\n"},
      {"ends with line feed", "", true, true, "done\n", "2025/02/03 07:09:05 done\n"},
      {"empty message", "", true, true, "", "2025/02/03 07:09:05 \n"},
      {"empty everything", "", false, false, "", "\n"},
      {"several lines", "I: ", false, true, "one\ntwo", "I: 07:09:05 one\ntwo\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingStream out;
    LineLogger logger(out, c.prefix, c.date, c.time, fixedTime);
    logger.write(c.message);
    ASSERT_EQ(out.writes().size(), 1u);
    EXPECT_EQ(out.writes()[0], c.record);
  }
}

TEST(LineLogger, PrintAndPrintFormatBuildTheMessage) {
  RecordingStream out;
  LineLogger logger(out, "", false, false, fixedTime);
  logger.print(Error::foreign("denied"));
  logger.printFormat("Valid actions: %q\n", FormatArg::TextList{"start"});
  EXPECT_EQ(out.writes(), (std::vector<std::string>{"denied\n", "Valid actions: [\"start\"]\n"}));
}

TEST(LineLogger, RecordsFromManyThreadsStayWhole) {
  RecordingStream out;
  LineLogger logger(out, "I: ", false, true, fixedTime);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&logger, t] {
      for (int i = 0; i < 200; ++i) logger.printFormat("thread %d record %d", t, i);
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_EQ(out.writes().size(), 1600u);
  for (const auto& record : out.writes()) {
    ASSERT_TRUE(record.starts_with("I: 07:09:05 thread ")) << record;
    ASSERT_EQ(record.find('\n'), record.size() - 1) << record;
  }
}

}  // namespace
}  // namespace trellium::diagnostics
