#pragma once

namespace trellium::diagnostics {

// A moment as the local clock shows it.
struct LocalTime {
  int year = 0;
  int month = 0;   // 1 to 12
  int day = 0;     // 1 to 31
  int hour = 0;    // 0 to 23
  int minute = 0;
  int second = 0;
  long nanosecond = 0;
  int utcOffsetSeconds = 0;  // local time minus UTC
};

LocalTime currentLocalTime();

}  // namespace trellium::diagnostics
