#include "config/structured_logger.h"

#include "config/rfc3339_time.h"
#include "diagnostics/quote.h"
#include "os/console.h"

namespace trellium::config {

namespace {

constexpr std::size_t kNewBufferCapacity = 256;

struct LevelStyle {
  const char* name;
  const char* colour;  // SGR code; empty for none
};

// Indexed by the level's number.
constexpr LevelStyle kLevelStyles[] = {
    {"-", ""},        {"DEBUG", "34"}, {"INFO", "32"},    {"WARN", "33"},
    {"ERROR", "31"},  {"", ""},        {"PANIC", "33;4"}, {"FATAL", "31;4"},
};

std::string_view baseName(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string BufferPool::take() {
  {
    std::lock_guard guard(lock_);
    if (!free_.empty()) {
      std::string buffer = std::move(free_.back());
      free_.pop_back();
      buffer.clear();
      return buffer;
    }
  }
  std::string buffer;
  buffer.reserve(kNewBufferCapacity);
  return buffer;
}

void BufferPool::give(std::string buffer) {
  std::lock_guard guard(lock_);
  free_.push_back(std::move(buffer));
}

StructuredLogger::StructuredLogger(diagnostics::OutputStream& out, Settings settings, Clock clock)
    : out_(out), settings_(std::move(settings)), clock_(std::move(clock)) {}

std::string StructuredLogger::levelName(LogLevel level) const {
  const LevelStyle& style = kLevelStyles[static_cast<int>(level)];
  if (!settings_.colour || *style.colour == '\0') return style.name;
  return std::string("\x1b[") + style.colour + "m" + style.name + "\x1b[0m";
}

void StructuredLogger::appendHeader(std::string& buffer, LogLevel level, const std::source_location& where) const {
  std::string_view rest = settings_.headerTemplate;
  for (;;) {
    std::size_t open = rest.find("${");
    std::size_t close = open == std::string_view::npos ? open : rest.find('}', open + 2);
    if (close == std::string_view::npos) break;
    buffer += rest.substr(0, open);
    std::string_view tag = rest.substr(open + 2, close - open - 2);
    rest.remove_prefix(close + 1);
    if (tag == "time_rfc3339_nano") {
      buffer += rfc3339Text(clock_(), true);
    } else if (tag == "time_rfc3339") {
      buffer += rfc3339Text(clock_(), false);
    } else if (tag == "level") {
      buffer += levelName(level);
    } else if (tag == "prefix") {
      buffer += settings_.prefix;
    } else if (tag == "short_file") {
      buffer += baseName(where.file_name());
    } else if (tag == "long_file") {
      buffer += where.file_name();
    } else if (tag == "line") {
      buffer += std::to_string(where.line());
    }
  }
  buffer += rest;
}

void StructuredLogger::write(LogLevel level, const std::source_location& where, std::string_view message) {
  std::string buffer = buffers_.take();
  appendHeader(buffer, level, where);
  if (!buffer.empty() && buffer.back() == '}') {
    buffer.pop_back();
    buffer += ",\"message\":";
    buffer += diagnostics::quoteText(message);
    buffer += '}';
  } else {
    buffer += ' ';
    buffer += message;
  }
  buffer += '\n';
  {
    std::lock_guard guard(lock_);
    out_.write(buffer);
  }
  buffers_.give(std::move(buffer));
}

StructuredLogger& structuredLogger() {
  static StructuredLogger logger = [] {
    StructuredLogger::Settings settings;
    settings.colour = os::standardOutputTakesColour();
    return StructuredLogger(diagnostics::standardOutput(), std::move(settings));
  }();
  return logger;
}

}  // namespace trellium::config
