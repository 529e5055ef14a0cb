#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace trellium::config {

struct Value;
using List = std::vector<Value>;
// Ordered by key bytes, which is also the order in which keys are listed.
using Map = std::map<std::string, Value>;

// A date, time or date-time as the file wrote it; kept as text since nothing
// decodes it and its plain form is the text itself.
struct DateTime {
  std::string text;
  bool operator==(const DateTime&) const = default;
};

struct Null {
  bool operator==(const Null&) const = default;
};

// One node of the file values tree.
struct Value {
  using Data = std::variant<Null, std::string, bool, std::int64_t, double, DateTime, List, Map>;
  Data data;

  Value() = default;
  Value(Null) {}
  Value(std::string text) : data(std::move(text)) {}
  Value(const char* text) : data(std::string(text)) {}
  Value(bool b) : data(b) {}
  Value(std::int64_t i) : data(i) {}
  Value(int i) : data(std::int64_t{i}) {}
  Value(double d) : data(d) {}
  Value(DateTime dt) : data(std::move(dt)) {}
  Value(List list) : data(std::move(list)) {}
  Value(Map map) : data(std::move(map)) {}

  template <typename T>
  bool is() const { return std::holds_alternative<T>(data); }
  template <typename T>
  const T& as() const { return std::get<T>(data); }
  template <typename T>
  T& as() { return std::get<T>(data); }

  bool operator==(const Value&) const = default;
};

}  // namespace trellium::config
