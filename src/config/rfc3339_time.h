#pragma once

#include <string>

#include "diagnostics/local_time.h"

namespace trellium::config {

// "2025-02-03T07:05:09+01:00": the local time, then "Z" for a zero offset from
// UTC or the offset as +hh:mm / -hh:mm. With `nanoseconds`, the fraction of
// the second follows the seconds in up to nine digits, trailing zeros and a
// bare "." left out.
std::string rfc3339Text(const diagnostics::LocalTime& time, bool nanoseconds);

}  // namespace trellium::config
