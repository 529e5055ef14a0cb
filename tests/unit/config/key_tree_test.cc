#include "config/key_tree.h"

#include <gtest/gtest.h>

#include "formats/value_text.h"

namespace trellium::config {
namespace {

using formats::testing::showValue;

TEST(KeyTree, LowerCasesKeysAtEveryLevelAndInsideLists) {
  Map tree{{"DB", Map{{"Host", "Mixed Case Value"}, {"Users", List{Map{{"Name", "A"}}, "Text"}}}},
           {"ÄBC", 1}};
  Map expected{{"db", Map{{"host", "Mixed Case Value"}, {"users", List{Map{{"name", "A"}}, "Text"}}}},
               {"Äbc", 1}};
  EXPECT_EQ(showValue(lowerCaseKeys(tree)), showValue(expected));
}

TEST(KeyTree, KeysDifferingOnlyInCaseLeaveOne) {
  Map lowered = lowerCaseKeys(Map{{"Debug", true}, {"DEBUG", false}});
  ASSERT_EQ(lowered.size(), 1u);
  EXPECT_TRUE(lowered.contains("debug"));
}

TEST(KeyTree, ListsPathsToValuesThatAreNotMaps) {
  Map tree{{"port", 1},
           {"db", Map{{"host", "h"}, {"tls", Map{{"on", true}}}, {"empty", Map{}}}},
           {"list", List{Map{{"inside", 1}}}},
           {"a.b", Map{{"c", 2}}},
           {"nothing", Null{}},
           {"empty", Map{}}};
  std::vector<std::string> expected = {"a.b.c", "db.host", "db.tls.on", "list", "nothing", "port"};
  EXPECT_EQ(listKeys(tree), expected);
}

TEST(KeyTree, FindsTheLongestRunOfLevelsFirst) {
  Map tree{{"a", Map{{"b", Map{{"c", "nested"}}}, {"x", 1}}},
           {"a.b", Map{{"c", "dotted"}}},
           {"p.q", "whole"},
           {"p", Map{{"r", "split"}}},
           {"s", "not a map"},
           {"s.t", "beside"}};
  struct Case {
    std::vector<std::string> levels;
    std::optional<std::string> expected;  // plain text of the value, or none
  };
  const std::vector<Case> cases = {
      {{"a", "b", "c"}, "dotted"},  // "a.b" is tried before "a"
      {{"p", "q"}, "whole"},
      {{"p", "r"}, "split"},
      {{"s", "t"}, "beside"},
      {{"a", "x"}, "1"},
      {{"a", "y"}, std::nullopt},
      {{"s", "u"}, std::nullopt},
      {{"missing"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levels.front() + "..." + c.levels.back());
    const Value* found = findAtLevels(tree, c.levels);
    ASSERT_EQ(found != nullptr, c.expected.has_value());
    if (found) {
      EXPECT_EQ(showValue(*found), found->is<std::string>() ? "\"" + *c.expected + "\"" : *c.expected);
    }
  }
}

TEST(KeyTree, WalksOnToAShorterRunWhenTheLongerLeadsNowhere) {
  Map tree{{"a.b", Map{{"x", 1}}}, {"a", Map{{"b", Map{{"c", 2}}}}}};
  const Value* found = findAtLevels(tree, std::vector<std::string>{"a", "b", "c"});
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(showValue(*found), "2");
}

}  // namespace
}  // namespace trellium::config
