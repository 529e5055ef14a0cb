#pragma once

#include <optional>
#include <string>

#include "config/value.h"

namespace trellium::config {

// A value as the dump and the decoding errors show it, each kind written by
// the diagnostics' plain form: text unchanged, true or false, decimal
// integers, floating point in the general style ("1e+06", "2.5"), dates as
// written, lists as "[a b]", maps as "map[k:v ...]" in key order, and "<nil>"
// for a null or for no value at all.
std::string plainForm(const Value& value);
std::string plainForm(const std::optional<Value>& value);

}  // namespace trellium::config
