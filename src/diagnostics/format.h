#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "diagnostics/error.h"

namespace trellium::diagnostics {

// One value handed to a format or a plain print.
class FormatArg {
 public:
  using TextList = std::vector<std::string>;
  using Data = std::variant<std::string, std::int64_t, std::uint64_t, double, bool, Error, TextList>;

  FormatArg(std::string_view text) : data_(std::string(text)) {}
  FormatArg(const std::string& text) : data_(text) {}
  FormatArg(const char* text) : data_(std::string(text)) {}
  FormatArg(bool value) : data_(value) {}
  FormatArg(double value) : data_(value) {}
  FormatArg(const Error& error) : data_(error) {}
  FormatArg(TextList list) : data_(std::move(list)) {}
  template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_signed_v<T>)
  FormatArg(T value) : data_(static_cast<std::int64_t>(value)) {}
  template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_unsigned_v<T>)
  FormatArg(T value) : data_(static_cast<std::uint64_t>(value)) {}

  const Data& data() const { return data_; }
  bool isText() const { return std::holds_alternative<std::string>(data_); }

 private:
  Data data_;
};

// Applies a format to values. Directives: %s and %v (plain form), %+v (an
// error's full form), %q (quoted text; a list as ["a" "b"]), %d (integer), %%.
// A directive without a value reads %!v(MISSING); values left over are listed
// as %!(EXTRA ...).
std::string formatText(std::string_view format, std::span<const FormatArg> args);

// The plain forms of the values, with a space between two neighbours only
// where neither is a text.
std::string plainPrint(std::span<const FormatArg> args);

template <typename... Args>
std::string sprintf(std::string_view format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg("")};
  return formatText(format, std::span(list, sizeof...(Args)));
}

template <typename... Args>
std::string sprint(const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg("")};
  return plainPrint(std::span(list, sizeof...(Args)));
}

}  // namespace trellium::diagnostics
