/*
 * Runs one table of values through plainForm, from a missing value to nested maps, and compares
 * the whole text.
 */
#include "config/value_plain_form.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace trellium::config {
namespace {

TEST(PlainForm, ShowsEveryKind) {
  struct Case {
    std::string name;
    std::optional<Value> value;
    std::string expected;
  };
  // A missing value and a null read the same. Whole numbers keep their digits, while the float
  // 1000000.0 turns into 1e+06. Text has no quotes even inside a list, so the form cannot be read
  // back reliably. The map is given with b first and must come out with a first.
  const std::vector<Case> cases = {
      {"no value", std::nullopt, "<nil>"},
      {"null", Value(Null{}), "<nil>"},
      {"text unquoted", Value("a \"b\""), "a \"b\""},
      {"booleans", Value(List{true, false}), "[true false]"},
      {"integers", Value(List{std::int64_t{1000000}, std::int64_t{-7}}), "[1000000 -7]"},
      {"floats in the general style", Value(List{1000000.0, 123456789.0, 2.5, 0.00001}), "[1e+06 1.23456789e+08 2.5 1e-05]"},
      {"date", Value(DateTime{"1979-05-27T07:32:00Z"}), "1979-05-27T07:32:00Z"},
      {"list", Value(List{1, 2, 3}), "[1 2 3]"},
      {"empty list", Value(List{}), "[]"},
      {"list holding null", Value(List{Null{}, "x"}), "[<nil> x]"},
      {"map in key order", Value(Map{{"b", List{1}}, {"a", Map{{"c", true}}}}), "map[a:map[c:true] b:[1]]"},
      {"empty map", Value(Map{}), "map[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plainForm(c.value), c.expected);
  }
}

}  // namespace
}  // namespace trellium::config
