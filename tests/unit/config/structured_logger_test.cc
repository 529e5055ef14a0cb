/*
 * Checks the log lines that StructuredLogger builds, the time text that goes into them, and the
 * pool of string buffers. Each logger test hands the logger a RecordingStream and the fixedTime
 * clock, logs, then compares the recorded writes byte for byte. That works only because the clock
 * stands still and each message reaches the stream as a single write.
 */
#include "config/structured_logger.h"

#include <gtest/gtest.h>

#include <thread>

#include "config/rfc3339_time.h"
#include "unit/support/recording_stream.h"

// Records and settings are written with designated initializers that name
// only what differs from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace trellium::config {
namespace {

using trellium::testing::fixedTime;
using trellium::testing::RecordingStream;

TEST(Rfc3339Time, WritesLocalTimeWithItsOffset) {
  struct Case {
    std::string name;
    diagnostics::LocalTime time;
    std::string nano;
    std::string plain;
  };
  // The last two numbers of a time are nanoseconds and the offset from UTC in seconds. The
  // fraction is nine digits less its trailing zeros, so 120000000 gives .12 and 1 gives
  // .000000001. An offset of 0 is written Z, and -19800 is 5.5 hours west, -05:30. Years are
  // padded to four digits.
  const std::vector<Case> cases = {
      {"full fraction", fixedTime(), "2025-02-03T07:09:05.123456789+01:00", "2025-02-03T07:09:05+01:00"},
      {"trailing zeros dropped", {2025, 12, 31, 23, 59, 59, 120000000, 0}, "2025-12-31T23:59:59.12Z",
       "2025-12-31T23:59:59Z"},
      {"no fraction, no point", {2025, 1, 1, 0, 0, 0, 0, -19800}, "2025-01-01T00:00:00-05:30",
       "2025-01-01T00:00:00-05:30"},
      {"one nanosecond", {999, 1, 2, 3, 4, 5, 1, 45 * 60}, "0999-01-02T03:04:05.000000001+00:45",
       "0999-01-02T03:04:05+00:45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rfc3339Text(c.time, true), c.nano);
    EXPECT_EQ(rfc3339Text(c.time, false), c.plain);
  }
}

TEST(StructuredLogger, WritesOneJsonLinePerMessage) {
  RecordingStream out;
  StructuredLogger logger(out, {}, fixedTime);
  // The logger reports the line of the log call itself, so this must stay directly above that
  // call; a line put between them makes the expected number wrong.
  int line = __LINE__ + 1;
  logger.log(LogLevel::kInfo, "Configuration\n%s", "    port = 8080\n");
  ASSERT_EQ(out.writes().size(), 1u);
  // The default header ends in a brace, so the message goes inside the object as its last field.
  // Its own line breaks are escaped, which keeps the record on one line.
  EXPECT_EQ(out.writes()[0],
            R"({"time":"2025-02-03T07:09:05.123456789+01:00","level":"INFO","prefix":"-",)"
            R"("file":"structured_logger_test.cc","line":")" +
                std::to_string(line) + R"(","message":"Configuration\n    port = 8080\n"})" + "\n");
}

TEST(StructuredLogger, DropsLevelsBelowTheThreshold) {
  RecordingStream out;
  StructuredLogger logger(out, {}, fixedTime);
  // With default settings the threshold lies above debug and no higher than info, which the test
  // before this one sees written.
  logger.log(LogLevel::kDebug, "dropped");
  EXPECT_TRUE(out.writes().empty());
  logger.log(LogLevel::kNone, "level none is always written");
  EXPECT_EQ(out.writes().size(), 1u);
}

TEST(StructuredLogger, NamesLevelsWithAndWithoutColour) {
  struct Case {
    LogLevel level;
    std::string plain;
    std::string coloured;
  };
  // The colour codes wrap the level name alone. Levels none and off get no codes, and off has an
  // empty name, so its whole line is "| m".
  const std::vector<Case> cases = {
      {LogLevel::kNone, "-", "-"},
      {LogLevel::kDebug, "DEBUG", "\x1b[34mDEBUG\x1b[0m"},
      {LogLevel::kInfo, "INFO", "\x1b[32mINFO\x1b[0m"},
      {LogLevel::kWarn, "WARN", "\x1b[33mWARN\x1b[0m"},
      {LogLevel::kError, "ERROR", "\x1b[31mERROR\x1b[0m"},
      {LogLevel::kOff, "", ""},
      {LogLevel::kPanic, "PANIC", "\x1b[33;4mPANIC\x1b[0m"},
      {LogLevel::kFatal, "FATAL", "\x1b[31;4mFATAL\x1b[0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    for (bool colour : {false, true}) {
      RecordingStream out;
      // The lowest threshold lets all the levels in the table through, and a header that does not
      // end in a brace leaves the message unquoted.
      StructuredLogger logger(out, {.threshold = LogLevel::kNone, .headerTemplate = "${level}|", .colour = colour},
                              fixedTime);
      logger.log(c.level, "m");
      ASSERT_EQ(out.writes().size(), 1u);
      EXPECT_EQ(out.writes()[0], (colour ? c.coloured : c.plain) + "| m\n");
    }
  }
}

TEST(StructuredLogger, ReplacesEveryKnownTag) {
  RecordingStream out;
  // An unknown tag is replaced by nothing, hence the two slashes in a row, while a tag that is
  // never closed stays as it was typed. The long file tag gives the path as in __FILE__, where the
  // default header shows only the file name.
  StructuredLogger logger(
      out, {.prefix = "pre", .headerTemplate = "${time_rfc3339}/${prefix}/${long_file}/${nonsense}/${unclosed"},
      fixedTime);
  logger.log(LogLevel::kWarn, "%d apples", 3);
  ASSERT_EQ(out.writes().size(), 1u);
  // Without a closing brace the message follows unquoted after a space.
  EXPECT_EQ(out.writes()[0],
            std::string("2025-02-03T07:09:05+01:00/pre/") + __FILE__ + "//${unclosed 3 apples\n");
}

TEST(StructuredLogger, QuotesTheMessage) {
  RecordingStream out;
  StructuredLogger logger(out, {.headerTemplate = R"({"l":"${level}"})"}, fixedTime);
  logger.log(LogLevel::kError, "%s", "q\" b\\ \a\b\f\n\r\t\v \x01 \x7f \xff \xe2\x80\xa8 é ☃");
  ASSERT_EQ(out.writes().size(), 1u);
  EXPECT_EQ(out.writes()[0],
            R"({"l":"ERROR","message":"q\" b\\ \a\b\f\n\r\t\v \x01 \x7f \xff \u2028 é ☃"})"
            "\n");
}

TEST(StructuredLogger, WritesEachLineWholeFromManyThreads) {
  RecordingStream out;
  StructuredLogger logger(out, {}, fixedTime);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&logger, t] {
      for (int i = 0; i < 50; ++i) logger.log(LogLevel::kInfo, "thread %d message %d", t, i);
    });
  }
  // All threads must be done before the writes are read, and before the logger they hold by
  // reference goes away.
  for (std::thread& thread : threads) thread.join();
  ASSERT_EQ(out.writes().size(), 400u);
  // Eight threads of 50 messages give 400 writes. One line break and a closing brace at the end of
  // each show that no two records were mixed or split.
  for (const std::string& write : out.writes()) {
    EXPECT_EQ(std::count(write.begin(), write.end(), '\n'), 1);
    EXPECT_TRUE(write.ends_with("\"}\n")) << write;
  }
}

TEST(BufferPool, GivesEmptyBuffersAndReusesThem) {
  BufferPool pool;
  std::string fresh = pool.take();
  EXPECT_TRUE(fresh.empty());
  EXPECT_GE(fresh.capacity(), 256u);
  // 1000 characters are too many for a string's inline storage, so the text lies in a heap block
  // whose address survives the moves into the pool and out again.
  fresh.assign(1000, 'x');
  const char* storage = fresh.data();
  pool.give(std::move(fresh));
  std::string reused = pool.take();
  EXPECT_TRUE(reused.empty());
  EXPECT_EQ(reused.data(), storage);
}

}  // namespace
}  // namespace trellium::config
