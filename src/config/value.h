#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace trellium::config {

struct Value;

// List and Map are classes of their own rather than aliases so that the names
// the compiler records for Value's variant stay short: Wine's dbghelp, which
// resolves our call stacks, crashes the process on any name in the debug
// information longer than about 2000 characters, and the spelled-out
// std::map<std::__cxx11::basic_string<...>, ...> made the variant's helpers longer.
struct List : std::vector<Value> {
  using std::vector<Value>::vector;
};
// Ordered by key bytes, which is also the order in which keys are listed.
// Looked up by views too, so a lookup need not copy a part of a longer key.
struct Map : std::map<std::string, Value, std::less<>> {
  using std::map<std::string, Value, std::less<>>::map;
};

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
