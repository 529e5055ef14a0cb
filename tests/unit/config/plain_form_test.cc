/*
 * Checks the text forms of configuration values by running tables of cases through plainForm,
 * floatPlainForm and floatDecimalText. One table covers the kinds of Value, nested ones included.
 * The other puts each double through both float functions, which agree until the plain form turns
 * to an exponent.
 */
#include "config/plain_form.h"

#include <gtest/gtest.h>

#include <limits>

namespace trellium::config {
namespace {

TEST(PlainForm, ShowsEveryKind) {
  struct Case {
    std::string name;
    std::optional<Value> value;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"no value", std::nullopt, "<nil>"},
      {"null", Value(Null{}), "<nil>"},
      {"text unquoted", Value("a \"b\""), "a \"b\""},
      {"booleans", Value(List{true, false}), "[true false]"},
      {"integers", Value(List{std::int64_t{1000000}, std::int64_t{-7}}), "[1000000 -7]"},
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

TEST(PlainForm, WritesFloatsWithTheFewestDigits) {
  struct Case {
    double value;
    std::string plain;    // the dump's form
    std::string decimal;  // the form decoded into text fields
  };
  // The plain form takes an exponent from 1e6 up and below 1e-4: 999999 stays whole, 1000000
  // becomes 1e+06 and 0.00001 becomes 1e-05. The decimal form writes the same digits out in full,
  // so 1e100 is a 1 with a hundred zeros. 0.1 + 0.2 needs 17 digits to read back as the same
  // double.
  const std::vector<Case> cases = {
      {8080, "8080", "8080"},
      {0.5, "0.5", "0.5"},
      {2.5, "2.5", "2.5"},
      {1000000, "1e+06", "1000000"},
      {999999, "999999", "999999"},
      {123456.7, "123456.7", "123456.7"},
      {15000000, "1.5e+07", "15000000"},
      {0.0001, "0.0001", "0.0001"},
      {0.00001, "1e-05", "0.00001"},
      {-0.000015, "-1.5e-05", "-0.000015"},
      {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
      {1e100, "1e+100", "1" + std::string(100, '0')},
      {0, "0", "0"},
      {-3, "-3", "-3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(floatPlainForm(c.value), c.plain);
    EXPECT_EQ(floatDecimalText(c.value), c.decimal);
  }
}

}  // namespace
}  // namespace trellium::config
