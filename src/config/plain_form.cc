#include "config/plain_form.h"

#include <charconv>
#include <cstdlib>

namespace trellium::config {

namespace {

// The fewest significant digits, as "d.ddde+XX" ("inf" and "nan" as such).
std::string shortestScientific(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  return std::string(buffer, result.ptr);
}

}  // namespace

// Laid out from the shortest digits by hand: the library's fixed form writes
// large numbers with every digit of their exact binary value.
std::string floatDecimalText(double value) {
  std::string scientific = shortestScientific(value);
  std::size_t mark = scientific.find('e');
  if (mark == std::string::npos) return scientific;
  int exponent = std::atoi(scientific.c_str() + mark + 1);
  std::string mantissa = scientific.substr(0, mark);
  std::string sign = mantissa.starts_with('-') ? "-" : "";
  std::string digits;
  for (char c : mantissa) {
    if (c >= '0' && c <= '9') digits += c;
  }
  long point = exponent + 1;  // digits before the decimal point
  long count = static_cast<long>(digits.size());
  if (point <= 0) return sign + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  if (point >= count) return sign + digits + std::string(static_cast<std::size_t>(point - count), '0');
  return sign + digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
}

std::string floatPlainForm(double value) {
  std::string scientific = shortestScientific(value);
  std::size_t mark = scientific.find('e');
  if (mark == std::string::npos) return scientific;
  int exponent = std::atoi(scientific.c_str() + mark + 1);
  if (exponent < -4 || exponent >= 6) return scientific;
  return floatDecimalText(value);
}

std::string plainForm(const Value& value) {
  return std::visit(
      [](const auto& data) -> std::string {
        using T = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<T, Null>) {
          return "<nil>";
        } else if constexpr (std::is_same_v<T, std::string>) {
          return data;
        } else if constexpr (std::is_same_v<T, bool>) {
          return data ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return std::to_string(data);
        } else if constexpr (std::is_same_v<T, double>) {
          return floatPlainForm(data);
        } else if constexpr (std::is_same_v<T, DateTime>) {
          return data.text;
        } else if constexpr (std::is_same_v<T, List>) {
          std::string out = "[";
          for (std::size_t i = 0; i < data.size(); ++i) out += (i ? " " : "") + plainForm(data[i]);
          return out + "]";
        } else {
          std::string out = "map[";
          bool first = true;
          for (const auto& [key, item] : data) {
            out += (first ? "" : " ") + key + ":" + plainForm(item);
            first = false;
          }
          return out + "]";
        }
      },
      value.data);
}

std::string plainForm(const std::optional<Value>& value) { return value ? plainForm(*value) : "<nil>"; }

}  // namespace trellium::config
