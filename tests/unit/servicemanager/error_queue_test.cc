#include "servicemanager/error_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "unit/support/recording_stream.h"
#include "unit/support/still_waiting.h"

namespace trellium::servicemanager {
namespace {

using diagnostics::Error;

Error numbered(int n) { return Error::foreign("error " + std::to_string(n)); }

TEST(ErrorQueue, TakesInTheOrderPut) {
  ErrorQueue queue;
  for (int n = 1; n <= 5; ++n) queue.put(numbered(n));
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(queue.take().plainText(), numbered(n).plainText());
}

TEST(ErrorQueue, SixthPutWaitsForATake) {
  ErrorQueue queue;
  for (int n = 1; n <= 5; ++n) queue.put(numbered(n));
  std::atomic<bool> sixthDone = false;
  std::jthread writer([&] {
    queue.put(numbered(6));
    sixthDone = true;
  });
  ASSERT_TRUE(trellium::testing::stillWaitingAfterAWhile(sixthDone)) << "the sixth put did not wait for room";
  EXPECT_EQ(queue.take().plainText(), "error 1");
  writer.join();
  for (int n = 2; n <= 6; ++n) EXPECT_EQ(queue.take().plainText(), numbered(n).plainText());
}

TEST(ErrorQueue, TakeWaitsForAPut) {
  ErrorQueue queue;
  std::string taken;
  std::thread reader([&] { taken = queue.take().plainText(); });
  queue.put(numbered(1));
  reader.join();
  EXPECT_EQ(taken, "error 1");
}

// A reader as a queue starts it: it takes every error the test expects, on a
// thread of its own, and counts how often it was started.
std::atomic<int> readerStarts = 0;
std::vector<std::string> readerTook;
std::thread reader;
constexpr int kReaderTakes = 12;

void startCountingReader(std::shared_ptr<ErrorQueue> queue) {
  ++readerStarts;
  reader = std::thread([queue = std::move(queue)] {
    for (int n = 0; n < kReaderTakes; ++n) readerTook.push_back(queue->take().plainText());
  });
}

// The first puts of several writers at once start one reader, and only a put
// starts it; the queue's capacity holds as before, the reader making room.
TEST(ErrorQueue, FirstPutStartsTheReaderOnce) {
  readerStarts = 0;
  readerTook.clear();
  auto queue = std::make_shared<ErrorQueue>(&startCountingReader);
  EXPECT_EQ(readerStarts, 0) << "the reader started before any error";
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([queue, w] {
      for (int i = 0; i < kReaderTakes / 4; ++i) queue->put(numbered(w));
    });
  }
  for (std::thread& writer : writers) writer.join();
  reader.join();
  EXPECT_EQ(readerStarts, 1);
  EXPECT_EQ(readerTook.size(), static_cast<std::size_t>(kReaderTakes));
}

// Writers that keep the queue full while the drain takes: each error comes
// out once, whole, and each writer's errors in the order it put them.
TEST(ErrorDrain, WritersOnAFullQueueLoseNothing) {
  constexpr int kWriters = 4;
  constexpr int kEach = 100;
  testing::RecordingStream out;
  diagnostics::LineLogger log(out, "", false, false, testing::fixedTime);
  ErrorQueue queue;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&queue, w] {
      for (int i = 0; i < kEach; ++i) queue.put(Error::foreign(std::to_string(w) + " " + std::to_string(i)));
    });
  }
  std::thread drain([&] {
    for (int n = 0; n < kWriters * kEach; ++n) printNextError(queue, log);
  });
  for (std::thread& writer : writers) writer.join();
  drain.join();
  std::vector<std::string> records = out.writes();
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kWriters * kEach));
  std::vector<int> next(kWriters, 0);
  for (const std::string& record : records) {
    int writer = -1;
    int index = -1;
    ASSERT_EQ(std::sscanf(record.c_str(), "%d %d\n", &writer, &index), 2) << record;
    ASSERT_TRUE(writer >= 0 && writer < kWriters) << record;
    EXPECT_EQ(index, next[writer]++) << record;
  }
}

TEST(ErrorDrain, PrintsThePlainTextAsOneRecord) {
  testing::RecordingStream out;
  diagnostics::LineLogger log(out, "", true, true, testing::fixedTime);
  ErrorQueue queue;
  queue.put(diagnostics::wrapMessage(diagnostics::addStack(Error::foreign("disk full")), "unable to write"));
  printNextError(queue, log);
  EXPECT_EQ(out.writes(), std::vector<std::string>{"2025/02/03 07:09:05 unable to write: disk full\n"});
}

TEST(ErrorDrain, DropsAnEmptyError) {
  testing::RecordingStream out;
  diagnostics::LineLogger log(out, "", true, true, testing::fixedTime);
  ErrorQueue queue;
  queue.put(Error());
  queue.put(numbered(2));
  printNextError(queue, log);
  EXPECT_TRUE(out.writes().empty());
  printNextError(queue, log);
  EXPECT_EQ(out.writes(), std::vector<std::string>{"2025/02/03 07:09:05 error 2\n"});
}

}  // namespace
}  // namespace trellium::servicemanager
