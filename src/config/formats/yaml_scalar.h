#pragma once

#include <optional>
#include <string_view>

#include "config/value.h"

namespace trellium::config::formats {

// A plain (unquoted, untagged) scalar by the YAML 1.2 core schema: "", "~" and
// null are Null; true and false (also True, TRUE, ...) are booleans; decimal,
// 0o octal and 0x hexadecimal integers are integers (a decimal too large for
// 64 bits becomes floating point); decimals with a point or an exponent, .inf
// and .nan are floating point. Everything else, dates included, is text.
Value resolvePlainScalar(std::string_view text);

// A scalar with an explicit tag ("tag:yaml.org,2002:int" for !!int, ...).
// Unknown tags leave the text as it is; no value when the text does not fit
// the tag, as with !!int abc.
std::optional<Value> resolveTaggedScalar(std::string_view tag, std::string_view text);

}  // namespace trellium::config::formats
