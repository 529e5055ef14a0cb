#pragma once

#include <windows.h>

#include <expected>
#include <memory>
#include <string_view>

#include "servicemanager/error_queue.h"
#include "servicemanager/logger.h"
#include "winapi/handles.h"

namespace trellium::servicemanager {

// Event identifiers by severity.
inline constexpr DWORD kInformationEventId = 1;
inline constexpr DWORD kWarningEventId = 2;
inline constexpr DWORD kErrorEventId = 3;

// Writes each entry as one event of the registered source, the message in
// UTF-16 as its one insertion string. A NUL in the message would end that
// string early, so each one is written as U+FFFD. A failed write puts the
// system's error on the error queue, waiting while the queue is full, and
// returns it too.
class EventLogger final : public Logger {
 public:
  EventLogger(winapi::UniqueEventSource source, std::shared_ptr<ErrorQueue> errors);

 protected:
  WriteResult write(Severity severity, std::string_view message) override;

 private:
  winapi::UniqueEventSource source_;
  std::shared_ptr<ErrorQueue> errors_;
};

// Registers the event source `source` on the local computer. Failure: the
// system's error, unwrapped.
diagnostics::Result<std::shared_ptr<EventLogger>> openEventLogger(
    std::string_view source, std::shared_ptr<ErrorQueue> errors);

}  // namespace trellium::servicemanager
