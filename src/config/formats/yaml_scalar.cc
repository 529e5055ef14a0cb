/*
 * Decides which type a YAML scalar's text has. A plain scalar is tried as null, boolean, integer
 * and float in turn and stays text when none fits, so it cannot fail. A tagged one is tried only
 * as the type its tag names, and an empty optional tells the caller that the text does not suit
 * the tag. Both ways share the same small matchers, which accept a text only as a whole.
 */
#include "config/formats/yaml_scalar.h"

#include <cctype>
#include <charconv>
#include <string>
#include <limits>

namespace trellium::config::formats {

namespace {

constexpr std::string_view kCoreTagPrefix = "tag:yaml.org,2002:";

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words) {
    if (text == word) return true;
  }
  return false;
}

// Empty text counts as null, so a plain key with nothing after it gets a null value.
bool isNull(std::string_view text) { return isOneOf(text, {"", "~", "null", "Null", "NULL"}); }

std::optional<bool> boolean(std::string_view text) {
  if (isOneOf(text, {"true", "True", "TRUE"})) return true;
  if (isOneOf(text, {"false", "False", "FALSE"})) return false;
  return std::nullopt;
}

bool allDigits(std::string_view text, int base) {
  // Without this a bare "0x" or "-" would pass as a number with no digits.
  if (text.empty()) return false;
  for (char c : text) {
    bool ok = base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                         : c >= '0' && c < static_cast<char>('0' + base);
    if (!ok) return false;
  }
  return true;
}

// Declared ahead because integer falls back on it for numbers too large for 64 bits.
std::optional<double> floatingPoint(std::string_view text);

// [-+]?[0-9]+, 0o[0-7]+ or 0x[0-9a-fA-F]+.
std::optional<Value> integer(std::string_view text) {
  int base = 10;
  std::string_view digits = text;
  // The prefix must come first and in lower case: "0o17" gives 15, while "-0x1F" matches no number
  // and stays text when plain.
  if (text.starts_with("0o") || text.starts_with("0x")) {
    base = text[1] == 'o' ? 8 : 16;
    digits.remove_prefix(2);
    if (!allDigits(digits, base)) return std::nullopt;
    std::int64_t value = 0;
    auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // Too large for 64 bits: unlike a decimal number this has no float form to fall back on.
    if (result.ec != std::errc()) return std::nullopt;
    return Value(value);
  }
  bool negative = digits.starts_with('-');
  // A "+" is dropped for good, as from_chars does not accept one.
  if (negative || digits.starts_with('+')) digits.remove_prefix(1);
  if (!allDigits(digits, 10)) return std::nullopt;
  // Parse with the sign attached, so the most negative value fits.
  std::string signedDigits = (negative ? "-" : "") + std::string(digits);
  std::int64_t value = 0;
  auto result = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
  if (result.ec == std::errc()) return Value(value);
  // 9223372036854775808 is one past the largest int64, so it becomes a double, under an !!int tag
  // as well.
  if (auto wide = floatingPoint(text)) return Value(*wide);
  return std::nullopt;
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?, [-+]?\.inf, \.nan.
std::optional<double> floatingPoint(std::string_view text) {
  std::string_view rest = text;
  bool negative = rest.starts_with('-');
  if (negative || rest.starts_with('+')) rest.remove_prefix(1);
  if (isOneOf(rest, {".inf", ".Inf", ".INF"})) {
    double infinity = std::numeric_limits<double>::infinity();
    return negative ? -infinity : infinity;
  }
  // Compared with the whole text, not `rest`, so a signed "-.nan" is no number.
  if (isOneOf(text, {".nan", ".NaN", ".NAN"})) return std::numeric_limits<double>::quiet_NaN();

  // The shape is checked by hand first, since from_chars would stop quietly at trailing
  // characters. For "1.5e-3", i goes from 1 after the whole part to 3 after the fraction and 6
  // after the exponent, the full length.
  std::size_t i = 0;
  auto digitsFrom = [&](std::size_t start) {
    std::size_t end = start;
    while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') ++end;
    return end - start;
  };
  std::size_t whole = digitsFrom(i);
  i += whole;
  std::size_t fraction = 0;
  if (i < rest.size() && rest[i] == '.') {
    fraction = digitsFrom(i + 1);
    i += 1 + fraction;
    // A lone "." has digits on neither side; "1." and ".5" pass.
    if (whole == 0 && fraction == 0) return std::nullopt;
  } else if (whole == 0) {
    return std::nullopt;
  }
  if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < rest.size() && (rest[j] == '-' || rest[j] == '+')) ++j;
    std::size_t exponent = digitsFrom(j);
    if (exponent == 0) return std::nullopt;
    i = j + exponent;
  }
  // Leftover characters, as in "1.2.3", where i stops at 3 of 5.
  if (i != rest.size()) return std::nullopt;

  double value = 0;
  auto result = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (result.ec != std::errc()) return std::nullopt;  // out of range: left as text
  return negative ? -value : value;
}

}  // namespace

Value resolvePlainScalar(std::string_view text) {
  if (isNull(text)) return Value(Null{});
  if (auto value = boolean(text)) return Value(*value);
  // Must come before the float test, which would also accept "12" and make it a double.
  if (auto value = integer(text)) return *value;
  if (auto value = floatingPoint(text)) return Value(*value);
  return Value(std::string(text));
}

std::optional<Value> resolveTaggedScalar(std::string_view tag, std::string_view text) {
  // Tags outside the core prefix carry no type known here, so the text is kept.
  if (!tag.starts_with(kCoreTagPrefix)) return Value(std::string(text));
  std::string_view kind = tag.substr(kCoreTagPrefix.size());
  if (kind == "null") return isNull(text) ? std::optional<Value>(Value(Null{})) : std::nullopt;
  if (kind == "bool") {
    if (auto value = boolean(text)) return Value(*value);
    return std::nullopt;
  }
  if (kind == "int") return integer(text);
  if (kind == "float") {
    if (auto value = floatingPoint(text)) return Value(*value);
    return std::nullopt;
  }
  // The text is stored as written, without checking that it is a date.
  if (kind == "timestamp") return Value(DateTime{std::string(text)});
  return Value(std::string(text));
}

}  // namespace trellium::config::formats
