#pragma once

#include <cstddef>

namespace trellium::config {

namespace aggregate_fields_detail {

// Stands in for any one field in a brace initializer.
struct AnyField {
  template <typename T>
  constexpr operator T() const;
};

template <typename T, typename... Fields>
constexpr std::size_t count() {
  if constexpr (requires { T{Fields{}..., AnyField{}}; }) {
    return count<T, Fields..., AnyField>();
  } else {
    return sizeof...(Fields);
  }
}

}  // namespace aggregate_fields_detail

// How many fields the aggregate T has: the most values a brace initializer
// of T takes. For fields that are not aggregates themselves.
template <typename T>
inline constexpr std::size_t kAggregateFieldCount = aggregate_fields_detail::count<T>();

}  // namespace trellium::config
