/*
 * Covers YAML reading at two levels: how a single scalar gets its kind, with or without a tag, and
 * how readYaml turns a whole document into a tree or an error. The scalar tests call the resolving
 * functions directly; the reader tests go through shared helpers fed with tables of cases. Merge
 * keys have a table of their own, since the order and origin of keys decide which value wins. The
 * error table also covers the limits on depth and on alias expansion.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "config/formats/yaml_scalar.h"
#include "reader_cases.h"

namespace trellium::config::formats {
namespace {

using namespace formats::testing;

// Results are compared through showValue, so the kind counts as well as the value: "1." must give
// a double, not the integer 1. Text that fits no other form must come back unchanged as a string.
TEST(YamlScalar, ResolvesPlainScalarsByTheCoreSchema) {
  struct Case {
    std::string text;
    Value expected;
  };
  const double infinity = std::numeric_limits<double>::infinity();
  // A leading zero does not mean octal: 007 is 7, while 0o17 is 8 + 7 = 15. A decimal integer too
  // wide for 64 bits becomes a double, but a hex one stays text, as does 1e999, which no double
  // can hold. The smallest integer is written as a difference because 9223372036854775808 does not
  // fit a signed 64-bit literal.
  const std::vector<Case> cases = {
      {"", Null{}},
      {"~", Null{}},
      {"null", Null{}},
      {"NULL", Null{}},
      {"nulls", "nulls"},
      {"true", true},
      {"True", true},
      {"FALSE", false},
      {"yes", "yes"},  // a word, not a boolean, since YAML 1.2
      {"on", "on"},
      {"tRUE", "tRUE"},
      {"0", 0},
      {"-17", -17},
      {"+5", 5},
      {"007", 7},
      {"0o17", 15},
      {"0x1F", 31},
      {"0x", "0x"},
      {"0o8", "0o8"},
      {"-9223372036854775808", std::int64_t{-9223372036854775807 - 1}},
      {"9223372036854775808", 9223372036854775808.0},  // too wide for 64 bits
      {"0x1FFFFFFFFFFFFFFFF", "0x1FFFFFFFFFFFFFFFF"},
      {"1.5", 1.5},
      {"-.5", -0.5},
      {"1.", 1.0},
      {"1e3", 1000.0},
      {"2.5E-3", 0.0025},
      {".inf", infinity},
      {"-.Inf", -infinity},
      {"1e", "1e"},
      {".", "."},
      {"1_000", "1_000"},
      {"1e999", "1e999"},
      {"2001-12-14", "2001-12-14"},
      {"12:30", "12:30"},
      {"localhost", "localhost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(showValue(resolvePlainScalar(c.text)), showValue(c.expected));
  }
  // NaN is not equal to itself, so it is tested apart from the table: first the kind, which
  // as<double>() relies on, then isnan.
  Value nan = resolvePlainScalar(".NaN");
  ASSERT_TRUE(nan.is<double>());
  EXPECT_TRUE(std::isnan(nan.as<double>()));
}

// An expected nullopt means that the text does not fit the tag, as with "yes" under bool. A tag
// can also change the kind plain text would get: "1" under float gives 1.0, and "42" under the
// local tag stays text.
TEST(YamlScalar, ResolvesExplicitTags) {
  struct Case {
    std::string tag;
    std::string text;
    std::optional<Value> expected;
  };
  // The prefix that the shorthand !! stands for in YAML, so core + "int" is what a document writes
  // as !!int.
  const std::string core = "tag:yaml.org,2002:";
  const std::vector<Case> cases = {
      {core + "str", "true", Value("true")},
      {core + "int", "0x10", Value(16)},
      {core + "int", "abc", std::nullopt},
      {core + "float", "1", Value(1.0)},
      {core + "float", "x", std::nullopt},
      {core + "bool", "false", Value(false)},
      {core + "bool", "yes", std::nullopt},
      {core + "null", "~", Value(Null{})},
      {core + "timestamp", "2001-12-14", Value(DateTime{"2001-12-14"})},
      {"!local", "42", Value("42")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag + " " + c.text);
    auto value = resolveTaggedScalar(c.tag, c.text);
    // Stops the test when only one side has a value, so both dereferences below are valid once
    // value is set.
    ASSERT_EQ(value.has_value(), c.expected.has_value());
    if (value) {
      EXPECT_EQ(showValue(*value), showValue(*c.expected));
    }
  }
}

// A document without content gives an empty map rather than an error. Keys that are not text are
// turned into text: 1 becomes "1" and the sequence [a, b] becomes "[a b]", without the comma.
TEST(YamlReader, GivesTree) {
  const std::vector<ReadCase> cases = {
      {"empty", "", {}},
      {"only a comment", "# nothing\n", {}},
      {"null document", "~\n", {}},
      {"block mapping", "Debug: true\nport: 8080\nname: gw\nnothing:\n",
       {{"Debug", true}, {"port", 8080}, {"name", "gw"}, {"nothing", Null{}}}},
      {"quoted scalars stay text", "a: \"true\"\nb: '8080'\nc: !!str 1.5\n", {{"a", "true"}, {"b", "8080"}, {"c", "1.5"}}},
      {"nested", "db:\n  Host: h\n  ports: [1, 2]\n  users:\n    - name: a\n    - name: b\n",
       {{"db", Map{{"Host", "h"},
                   {"ports", List{1, 2}},
                   {"users", List{Map{{"name", "a"}}, Map{{"name", "b"}}}}}}}},
      {"keys that are not text", "1: one\ntrue: yes\n? [a, b]\n: list\n",
       {{"1", "one"}, {"true", "yes"}, {"[a b]", "list"}}},
      {"anchors and aliases", "base: &b {x: 1}\ncopy: *b\n", {{"base", Map{{"x", 1}}}, {"copy", Map{{"x", 1}}}}},
      {"literal block", "text: |\n  one\n  two\n", {{"text", "one\ntwo\n"}}},
      {"one document marked at both ends", "# c\n---\na: 1\n...\n# after\n", {{"a", 1}}},
      {"one empty document marked", "---\n...\n", {}},
  };
  expectEachTree(readYaml, cases);
}

// A mapping's own keys beat merged ones wherever they are written, and in a list of mappings the
// earlier one wins, yet of two separate merge keys the later one wins. For c with <<: [*a, *b] and
// y: 3, x is 1 from a, z is 2 from b, and y is its own 3.
TEST(YamlReader, MergesMappingsUnderMergeKeys) {
  // Put in front of several cases, which is why a and b also appear in their expected trees. The
  // two mappings share x with different values, so the result shows which one won.
  const std::string anchors = "a: &a {x: 1, y: 1}\nb: &b {x: 2, z: 2}\n";
  const Map a{{"x", 1}, {"y", 1}};
  const Map b{{"x", 2}, {"z", 2}};
  const std::vector<ReadCase> cases = {
      {"alias of a mapping", "base: &b {service: x}\n<<: *b\n", {{"base", Map{{"service", "x"}}}, {"service", "x"}}},
      {"own key wins, written before or after", anchors + "c:\n  x: 0\n  <<: *a\nd:\n  <<: *a\n  x: 0\n",
       {{"a", a}, {"b", b}, {"c", Map{{"x", 0}, {"y", 1}}}, {"d", Map{{"x", 0}, {"y", 1}}}}},
      {"earlier mapping of a list wins", anchors + "c:\n  <<: [*a, *b]\n  y: 3\n",
       {{"a", a}, {"b", b}, {"c", Map{{"x", 1}, {"y", 3}, {"z", 2}}}}},
      {"later merge key wins", anchors + "c:\n  <<: *a\n  <<: *b\n",
       {{"a", a}, {"b", b}, {"c", Map{{"x", 2}, {"y", 1}, {"z", 2}}}}},
      {"merged mapping merges too", "a: &a {x: 1, <<: {y: 2}}\nc: {<<: *a, z: 3}\n",
       {{"a", Map{{"x", 1}, {"y", 2}}}, {"c", Map{{"x", 1}, {"y", 2}, {"z", 3}}}}},
      {"inside a list", "l:\n  - &a {x: 1}\n  - <<: *a\n    y: 2\n",
       {{"l", List{Map{{"x", 1}}, Map{{"x", 1}, {"y", 2}}}}}},
      {"nested values kept whole", "a: &a {db: {host: h, port: 1}}\nc:\n  <<: *a\n",
       {{"a", Map{{"db", Map{{"host", "h"}, {"port", 1}}}}}, {"c", Map{{"db", Map{{"host", "h"}, {"port", 1}}}}}}},
      {"empty list merges nothing", "c:\n  <<: []\n", {{"c", Map{}}}},
      {"tagged merge key", "a: &a {x: 1}\nc: {!!merge <<: *a}\nd: {!!merge any: *a}\n",
       {{"a", Map{{"x", 1}}}, {"c", Map{{"x", 1}}}, {"d", Map{{"x", 1}}}}},
      {"quoted or text-tagged key is ordinary", "c: {\"<<\": {x: 1}}\nd: {'<<': 1}\ne: {!!str <<: 2}\n",
       {{"c", Map{{"<<", Map{{"x", 1}}}}}, {"d", Map{{"<<", 1}}}, {"e", Map{{"<<", 2}}}}},
  };
  expectEachTree(readYaml, cases);
}

// Nine levels of ten aliases each would stand for a billion values.
std::string aliasBomb() {
  std::string text = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  // Each level names the one before it ten times: a1 stands for 100 scalars and a2 for 1000, while
  // the text grows by only one line per level.
  for (int level = 1; level <= 9; ++level) {
    std::string previous = "*a" + std::to_string(level - 1);
    text += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " [";
    for (int i = 0; i < 10; ++i) text += (i ? ", " : "") + previous;
    text += "]\n";
  }
  return text;
}

TEST(YamlReader, ReportsWhereItFails) {
  const std::vector<ErrorCase> cases = {
      {"unclosed flow sequence", "a: 1\nb: [1, 2\n", "line 3, column 1: "},
      {"bad indentation", "a:\n  b: 1\n c: 2\n", "line 3, column"},
      {"tag that does not fit", "a: 1\nb: !!int abc\n", "line 2, column 4: 'abc' is not a valid !!int"},
      {"top level sequence", "- a\n- b\n", "line 1, column 1: the document is a sequence, not a mapping"},
      {"top level scalar", "hello\n", "line 1, column 1: the document is a scalar, not a mapping"},
      {"alias expansion", aliasBomb(), "the document expands beyond the limit of 64 times its size"},
      {"too deep", "a: " + std::string(101, '[') + std::string(101, ']') + "\n", "line 1, column"},
      {"second document", "service: 1\n---\nservice: [x]\n",
       "line 2, column 1: expected a single document in the file, but another document starts here"},
      {"broken second document", "service: x\n---\nb: [unclosed\n",
       "line 2, column 1: expected a single document in the file, but another document starts here"},
      {"empty second document", "a: 1\n...\n# c\n---\n",
       "line 4, column 1: expected a single document in the file, but another document starts here"},
      {"merge of a scalar", "c:\n  <<: 1\n",
       "line 2, column 7: expected a mapping or list of mappings for merging, but found a scalar"},
      {"merge of nothing", "c:\n  x: 1\n  <<:\n",
       "line 3, column 3: expected a mapping or list of mappings for merging, but found nothing"},
      {"merge of a list holding a scalar", "a: &a {x: 1}\nc:\n  <<: [*a, 1]\n",
       "line 3, column 12: expected a mapping for merging, but found a scalar"},
      {"merge of itself", "a: &a {x: 1, <<: *a}\n", "line 1, column 4: merges nested deeper than 100 levels"},
      {"merge of a list of lists", "c:\n  <<: [[{a: 1}]]\n",
       "line 2, column 8: expected a mapping for merging, but found a sequence"},
      // Each use of an alias is held to the depth it is used at, also once
      // its value is kept for later uses.
      {"alias used deeper than its tree allows", "a: &a " + std::string(99, '[') + std::string(99, ']') +
                                                     "\nb: *a\nc: *a\nd: [*a]\n",
       "line 1, column 105: values nested deeper than 100 levels"},
  };
  expectEachErrorStartingWith(readYaml, cases);
}

}  // namespace
}  // namespace trellium::config::formats
