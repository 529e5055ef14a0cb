#include "diagnostics/local_time.h"

#include <chrono>
#include <ctime>

namespace trellium::diagnostics {

namespace {

std::tm toLocal(std::time_t seconds) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  return local;
}

// Seconds of the local calendar time read as if it were UTC.
std::time_t asUtc(std::tm local) {
#ifdef _WIN32
  return _mkgmtime(&local);
#else
  return timegm(&local);
#endif
}

}  // namespace

LocalTime currentLocalTime() {
  auto now = std::chrono::system_clock::now();
  auto sinceEpoch = now.time_since_epoch();
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds);
  std::time_t whole = static_cast<std::time_t>(seconds.count());
  std::tm local = toLocal(whole);
  return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                   local.tm_sec, static_cast<long>(nanos.count()),
                   static_cast<int>(asUtc(local) - whole)};
}

}  // namespace trellium::diagnostics
