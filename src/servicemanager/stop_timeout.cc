#include "servicemanager/stop_timeout.h"

#include <charconv>
#include <cstdint>

namespace trellium::servicemanager {

std::chrono::milliseconds parseStopTimeout(std::string_view text) {
  std::string_view number = text;
  // from_chars reads a minus sign but not a plus sign.
  if (number.starts_with('+')) {
    number.remove_prefix(1);
    if (number.starts_with('-')) return kDefaultStopTimeout;
  }
  std::int64_t count = 0;
  const char* end = number.data() + number.size();
  auto result = std::from_chars(number.data(), end, count);
  if (number.empty() || result.ec != std::errc() || result.ptr != end) return kDefaultStopTimeout;
  return std::chrono::milliseconds(count < 0 ? 0 : count);
}

}  // namespace trellium::servicemanager
