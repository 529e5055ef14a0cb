#include "servicemanager/event_logger_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "diagnostics/system_error.h"
#include "servicemanager/error_event.h"
#include "unit/support/recording_stream.h"
#include "unit/support/import_hook_win.h"
#include "unit/support/still_waiting.h"
#include "winapi/utf16.h"

namespace trellium::servicemanager {
namespace {

using diagnostics::Error;
using diagnostics::systemErrorText;

// One ReportEventW call as the logger made it.
struct ReportedEvent {
  HANDLE source;
  WORD type;
  WORD category;
  DWORD id;
  PSID user;
  WORD stringCount;
  DWORD dataSize;
  std::wstring text;
  LPVOID data;
};

// Stands in for the event log while it lives, through the test program's
// imports of RegisterEventSourceW and ReportEventW, recording what each call
// is given. Registration hands out a real source; a report fails with the
// next code of `failures` while any are left, setting it as the thread's last
// error.
class FakeEventLog {
 public:
  FakeEventLog() { active = this; }
  FakeEventLog(const FakeEventLog&) = delete;
  FakeEventLog& operator=(const FakeEventLog&) = delete;
  ~FakeEventLog() { active = nullptr; }
  void failNext(std::vector<DWORD> codes) {
    std::lock_guard guard(lock_);
    failures_ = std::move(codes);
  }
  std::vector<ReportedEvent> events() const {
    std::lock_guard guard(lock_);
    return events_;
  }
  std::vector<std::pair<LPCWSTR, std::wstring>> registrations() const {
    std::lock_guard guard(lock_);
    return registrations_;
  }
  HANDLE registered() const { return registered_; }

 private:
  static HANDLE WINAPI registerSource(LPCWSTR server, LPCWSTR source) {
    std::lock_guard guard(active->lock_);
    active->registrations_.push_back({server, source});
    return active->registered_ = active->registration_.original<decltype(RegisterEventSourceW)>()(
               nullptr, L"trellium-unit-test");
  }
  static BOOL WINAPI report(HANDLE source, WORD type, WORD category, DWORD id, PSID user, WORD count, DWORD size,
                            LPCWSTR* strings, LPVOID data) {
    std::lock_guard guard(active->lock_);
    active->events_.push_back({source, type, category, id, user, count, size, count ? strings[0] : L"", data});
    if (active->failures_.empty()) return TRUE;
    SetLastError(active->failures_.front());
    active->failures_.erase(active->failures_.begin());
    return FALSE;
  }

  static inline FakeEventLog* active = nullptr;
  trellium::testing::ImportHook registration_{"RegisterEventSourceW", reinterpret_cast<void*>(&registerSource)};
  trellium::testing::ImportHook reporting_{"ReportEventW", reinterpret_cast<void*>(&report)};
  mutable std::mutex lock_;
  std::vector<std::pair<LPCWSTR, std::wstring>> registrations_;
  std::vector<ReportedEvent> events_;
  std::vector<DWORD> failures_;
  HANDLE registered_ = nullptr;
};

class EventLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = openEventLogger("gateway", queue_);
    ASSERT_TRUE(opened) << opened.error().plainText();
    logger_ = *opened;
  }

  // Whether nothing was put on the error queue: a marker put now comes first.
  bool queueIsEmpty() {
    queue_->put(Error::foreign("marker"));
    return queue_->take().plainText() == "marker";
  }

  FakeEventLog fake_;
  std::shared_ptr<ErrorQueue> queue_ = std::make_shared<ErrorQueue>();
  std::shared_ptr<EventLogger> logger_;
};

TEST_F(EventLoggerTest, RegistersTheSourceOnTheLocalComputer) {
  auto registrations = fake_.registrations();
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(registrations[0].first, nullptr);
  EXPECT_EQ(registrations[0].second, L"gateway");
}

struct EventCase {
  std::string name;
  std::function<diagnostics::Status(Logger&)> log;
  WORD type;
  DWORD id;
  std::wstring text;
};

TEST_F(EventLoggerTest, WritesOneEventPerEntry) {
  const std::vector<EventCase> cases = {
      {"Info", [](Logger& l) { return l.Info("Running under service manager."); }, EVENTLOG_INFORMATION_TYPE, 1,
       L"Running under service manager."},
      {"Infof keeps the line feed", [](Logger& l) { return l.Infof("Valid actions: %q\n", "start"); },
       EVENTLOG_INFORMATION_TYPE, 1, L"Valid actions: \"start\"\n"},
      {"Error of an error value",
       [](Logger& l) { return l.Error(diagnostics::pathError("chdir", "D:\\data", ERROR_PATH_NOT_FOUND)); },
       EVENTLOG_ERROR_TYPE, 3, L"chdir D:\\data: " + winapi::toUtf16(systemErrorText(ERROR_PATH_NOT_FOUND))},
      {"Errorf", [](Logger& l) { return l.Errorf("code %d", 7); }, EVENTLOG_ERROR_TYPE, 3, L"code 7"},
      {"Warning", [](Logger& l) { return l.Warning("low", 1); }, EVENTLOG_WARNING_TYPE, 2, L"low1"},
      {"Warningf", [](Logger& l) { return l.Warningf("%s", "late"); }, EVENTLOG_WARNING_TYPE, 2, L"late"},
      {"non-ASCII", [](Logger& l) { return l.Info("gr\u00fc\u00dfe \u4e2d \U0001F600"); },
       EVENTLOG_INFORMATION_TYPE, 1, L"gr\u00fc\u00dfe \u4e2d \U0001F600"},
      {"a NUL becomes U+FFFD", [](Logger& l) { return l.Info(std::string("before\0after", 12)); },
       EVENTLOG_INFORMATION_TYPE, 1, L"before\uFFFDafter"},
      {"empty", [](Logger& l) { return l.Info(""); }, EVENTLOG_INFORMATION_TYPE, 1, L""},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const EventCase& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.log(*logger_));
    auto events = fake_.events();
    ASSERT_EQ(events.size(), i + 1);
    const ReportedEvent& event = events.back();
    EXPECT_EQ(event.source, fake_.registered());
    EXPECT_EQ(event.type, c.type);
    EXPECT_EQ(event.category, 0);
    EXPECT_EQ(event.id, c.id);
    EXPECT_EQ(event.user, nullptr);
    EXPECT_EQ(event.stringCount, 1);
    EXPECT_EQ(event.dataSize, 0u);
    EXPECT_EQ(event.data, nullptr);
    EXPECT_EQ(event.text, c.text);
  }
  EXPECT_TRUE(queueIsEmpty());
}

TEST_F(EventLoggerTest, FailedWriteIsQueuedAndReturned) {
  fake_.failNext({ERROR_INVALID_HANDLE});
  auto status = logger_->Info("lost");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().plainText(), systemErrorText(ERROR_INVALID_HANDLE));
  EXPECT_EQ(queue_->take().plainText(), systemErrorText(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(logger_->Info("kept"));
  EXPECT_TRUE(queueIsEmpty());
}

TEST_F(EventLoggerTest, SixthFailedWriteWaitsUntilTheDrainTakesOne) {
  const std::vector<DWORD> codes = {ERROR_INVALID_FUNCTION, ERROR_FILE_NOT_FOUND,  ERROR_PATH_NOT_FOUND,
                                    ERROR_ACCESS_DENIED,    ERROR_INVALID_HANDLE, ERROR_NOT_ENOUGH_MEMORY};
  fake_.failNext(codes);
  for (int n = 0; n < 5; ++n) EXPECT_FALSE(logger_->Error("write ", n));

  std::atomic<bool> sixthDone = false;
  diagnostics::Status sixth;
  std::jthread writer([&] {
    sixth = logger_->Error("write 5");
    sixthDone = true;
  });
  ASSERT_TRUE(trellium::testing::stillWaitingAfterAWhile(sixthDone)) << "the sixth failed write did not wait for room";

  testing::RecordingStream out;
  diagnostics::LineLogger log(out, "", true, true, testing::fixedTime);
  printNextError(*queue_, log);
  writer.join();
  EXPECT_EQ(out.writes(), std::vector<std::string>{"2025/02/03 07:09:05 " + systemErrorText(codes[0]) + "\n"});
  ASSERT_FALSE(sixth);
  EXPECT_EQ(sixth.error().plainText(), systemErrorText(codes[5]));
  for (std::size_t n = 1; n < codes.size(); ++n) EXPECT_EQ(queue_->take().plainText(), systemErrorText(codes[n]));
}

HANDLE WINAPI refuseRegistration(LPCWSTR, LPCWSTR) {
  SetLastError(ERROR_ACCESS_DENIED);
  return nullptr;
}

TEST(OpenEventLogger, FailedRegistrationIsTheSystemsError) {
  trellium::testing::ImportHook refusing("RegisterEventSourceW", reinterpret_cast<void*>(&refuseRegistration));
  auto opened = openEventLogger("gateway", std::make_shared<ErrorQueue>());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().plainText(), systemErrorText(ERROR_ACCESS_DENIED));
  EXPECT_EQ(opened.error().fullForm(), opened.error().plainText());
}

// The event of a report that ends start-up: the whole text, however long
// (Wine's trace shows only its beginning), as the service logger's errors.
TEST(WriteErrorEvent, WritesTheWholeMessageAsOneErrorEvent) {
  FakeEventLog fake;
  const std::string report = "While parsing config: line 2\n" + std::string(5000, 'x') + "\n\tsrc\\main.cc:7";
  ASSERT_TRUE(writeErrorEvent("gateway", report));
  ASSERT_EQ(fake.registrations().size(), 1u);
  EXPECT_EQ(fake.registrations()[0].first, nullptr);
  EXPECT_EQ(fake.registrations()[0].second, L"gateway");
  auto events = fake.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].source, fake.registered());
  EXPECT_EQ(events[0].type, EVENTLOG_ERROR_TYPE);
  EXPECT_EQ(events[0].id, kErrorEventId);
  EXPECT_EQ(events[0].stringCount, 1);
  EXPECT_EQ(events[0].text, winapi::toUtf16(report));
}

TEST(WriteErrorEvent, FailuresAreTheSystemsErrorsAndTriedOnce) {
  {
    trellium::testing::ImportHook refusing("RegisterEventSourceW", reinterpret_cast<void*>(&refuseRegistration));
    auto written = writeErrorEvent("gateway", "lost");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().plainText(), systemErrorText(ERROR_ACCESS_DENIED));
  }
  FakeEventLog fake;
  fake.failNext({RPC_S_SERVER_UNAVAILABLE});
  auto written = writeErrorEvent("gateway", "lost");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().plainText(), systemErrorText(RPC_S_SERVER_UNAVAILABLE));
  EXPECT_EQ(fake.events().size(), 1u);
}

// Writes through the system's event log. Wine traces each event on its debug
// channels; an end-to-end test runs this test alone and reads the entries back
// from that trace, so the messages here are fixed.
TEST(EventLogOnWine, WritesEntriesOfEachKind) {
  auto queue = std::make_shared<ErrorQueue>();
  auto opened = openEventLogger("gateway", queue);
  ASSERT_TRUE(opened) << opened.error().plainText();
  EventLogger& logger = **opened;
  EXPECT_TRUE(logger.Info("Running under service manager."));
  EXPECT_TRUE(logger.Infof("Valid actions: %q\n", diagnostics::FormatArg::TextList{"start", "stop"}));
  EXPECT_TRUE(logger.Error(diagnostics::Error::foreign("chdir C:\\no such dir: path not found")));
  EXPECT_TRUE(logger.Info("Failed to start app"));
  EXPECT_TRUE(logger.Warning("gr\u00fc\u00dfe \U0001F600"));
  EXPECT_TRUE(logger.Info(std::string("nul\0inside", 10)));
  queue->put(Error::foreign("marker"));
  EXPECT_EQ(queue->take().plainText(), "marker");
}

}  // namespace
}  // namespace trellium::servicemanager
