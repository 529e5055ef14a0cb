#pragma once

#include <optional>
#include <string>

#include "config/value.h"

namespace trellium::config {

// A value as the dump and the decoding errors show it: text unchanged, true or
// false, decimal integers, floating point by floatPlainForm, dates as written,
// lists as "[a b]", maps as "map[k:v ...]" in key order, and "<nil>" for a
// null or for no value at all.
std::string plainForm(const Value& value);
std::string plainForm(const std::optional<Value>& value);

// The fewest significant digits that read back as the same number; exponent
// form ("1e+06", "1.5e-07") when the decimal exponent is below -4 or 6 or more.
std::string floatPlainForm(double value);

// The fewest digits that read back as the same number, never with an
// exponent: 8080, 2.5, 1000.
std::string floatDecimalText(double value);

}  // namespace trellium::config
