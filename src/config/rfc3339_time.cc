#include "config/rfc3339_time.h"

#include <cstdio>
#include <cstdlib>

namespace trellium::config {

std::string rfc3339Text(const diagnostics::LocalTime& time, bool nanoseconds) {
  char buffer[64];
  int length = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", time.year, time.month,
                             time.day, time.hour, time.minute, time.second);
  std::string text(buffer, static_cast<std::size_t>(length));
  if (nanoseconds && time.nanosecond != 0) {
    length = std::snprintf(buffer, sizeof buffer, ".%09ld", time.nanosecond);
    std::string fraction(buffer, static_cast<std::size_t>(length));
    while (fraction.back() == '0') fraction.pop_back();
    text += fraction;
  }
  if (time.utcOffsetSeconds == 0) return text + "Z";
  int minutes = std::abs(time.utcOffsetSeconds) / 60;
  length = std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", time.utcOffsetSeconds < 0 ? '-' : '+',
                         minutes / 60, minutes % 60);
  return text + std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace trellium::config
