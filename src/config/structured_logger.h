#pragma once

#include <functional>
#include <mutex>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/format.h"
#include "diagnostics/local_time.h"
#include "diagnostics/output_stream.h"

namespace trellium::config {

enum class LogLevel { kNone = 0, kDebug = 1, kInfo = 2, kWarn = 3, kError = 4, kOff = 5, kPanic = 6, kFatal = 7 };

// A format together with the place of the logging call, taken where the
// caller writes the format.
struct LocatedFormat {
  LocatedFormat(const char* format, std::source_location where = std::source_location::current())
      : text(format), where(where) {}
  std::string_view text;
  std::source_location where;
};

// Message buffers for reuse; a new one starts with room for 256 bytes.
class BufferPool {
 public:
  // An empty buffer.
  std::string take();
  void give(std::string buffer);

 private:
  std::mutex lock_;
  std::vector<std::string> free_;
};

// Writes one JSON object per message: the header template with its tags
// replaced, then the message as the member "message". Each line is built in a
// buffer of its own and written with one write under the logger's mutex.
class StructuredLogger {
 public:
  static constexpr std::string_view kHeaderTemplate =
      R"({"time":"${time_rfc3339_nano}","level":"${level}","prefix":"${prefix}","file":"${short_file}","line":"${line}"})";

  struct Settings {
    LogLevel threshold = LogLevel::kInfo;
    std::string prefix = "-";
    // Tags: ${time_rfc3339_nano}, ${time_rfc3339}, ${level}, ${prefix},
    // ${short_file}, ${long_file}, ${line}; any other tag stands for nothing.
    std::string headerTemplate = std::string(kHeaderTemplate);
    bool colour = false;
  };
  using Clock = std::function<diagnostics::LocalTime()>;

  StructuredLogger(diagnostics::OutputStream& out, Settings settings,
                   Clock clock = diagnostics::currentLocalTime);

  // Whether a message at `level` is written: not when the level lies below
  // the threshold, but the level "none" always is.
  bool writes(LogLevel level) const { return level >= settings_.threshold || level == LogLevel::kNone; }

  // Writes the format applied to the values, unless writes(level) says no.
  // Write failures are ignored.
  template <typename... Args>
  void log(LogLevel level, LocatedFormat format, const Args&... args) {
    if (!writes(level)) return;
    write(level, format.where, diagnostics::sprintf(format.text, args...));
  }

 private:
  void write(LogLevel level, const std::source_location& where, std::string_view message);
  void appendHeader(std::string& buffer, LogLevel level, const std::source_location& where) const;
  std::string levelName(LogLevel level) const;

  diagnostics::OutputStream& out_;
  Settings settings_;
  Clock clock_;
  BufferPool buffers_;
  std::mutex lock_;
};

// The process's structured logger on standard output: threshold info, prefix
// "-", colour only on a console in virtual-terminal mode.
StructuredLogger& structuredLogger();

}  // namespace trellium::config
