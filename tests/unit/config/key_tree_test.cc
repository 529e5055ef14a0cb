/*
 * Tests the two operations on configuration trees: lowerCaseKeys, and walkKeys, which reports the
 * dotted key of each value. The helper walk collects what walkKeys reports and checks on the way
 * what must hold for every key. The results are then held against the plain lookup in
 * key_lookup_oracle.h, which finds each key on its own from the top. The trees are chosen so that
 * several paths spell the same key.
 */
#include "config/key_tree.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "config/formats/key_levels.h"
#include "formats/value_text.h"
#include "unit/config/key_lookup_oracle.h"

namespace trellium::config {
namespace {

using formats::testing::showValue;

// Only ASCII letters change: in ÄBC the Ä stays and the rest becomes bc. Values keep their case,
// also inside lists.
TEST(KeyTree, LowerCasesKeysAtEveryLevelAndInsideLists) {
  Map tree{{"DB", Map{{"Host", "Mixed Case Value"}, {"Users", List{Map{{"Name", "A"}}, "Text"}}}},
           {"ÄBC", 1}};
  Map expected{{"db", Map{{"host", "Mixed Case Value"}, {"users", List{Map{{"name", "A"}}, "Text"}}}},
               {"Äbc", 1}};
  EXPECT_EQ(showValue(lowerCaseKeys(tree)), showValue(expected));
}

// Which of the two values survives is left open; only the single lowered key is promised.
TEST(KeyTree, KeysDifferingOnlyInCaseLeaveOne) {
  Map lowered = lowerCaseKeys(Map{{"Debug", true}, {"DEBUG", false}});
  ASSERT_EQ(lowered.size(), 1u);
  EXPECT_TRUE(lowered.contains("debug"));
}

// What the walk reported for one key, copied so that it can be checked after the walk has ended.
struct Met {
  std::string value;          // as showValue writes it
  std::vector<std::string> levels;
  std::size_t keptLevels;
};

// Every key the walk meets, with checks that hold for each.
std::map<std::string, Met> walk(const Map& tree) {
  std::map<std::string, Met> met;
  std::vector<std::string> previous;
  walkKeys(tree, [&](const KeyNode& node) {
    std::vector<std::string> levels(node.levels.begin(), node.levels.end());
    EXPECT_EQ(formats::joinKeyLevels(levels), node.key);
    std::size_t shared = 0;
    while (shared < levels.size() && shared < previous.size() && levels[shared] == previous[shared]) ++shared;
    // keptLevels may be lower than the number of leading levels shared with the key before, but
    // not higher. If db.tls.on follows db.host, only db is shared, so it may be 0 or 1.
    EXPECT_LE(node.keptLevels, shared) << node.key;
    // emplace reports false for a key that is already there, which catches a key met by two paths.
    EXPECT_TRUE(met.emplace(std::string(node.key), Met{showValue(*node.value), levels, node.keptLevels}).second)
        << node.key << " met twice";
    previous = levels;
  });
  return met;
}

// "a.b" over c and a over "b.c" both spell a.b.c, which must be met once. Empty maps give no key,
// a null does, and a list counts as one value, so inside is not met.
TEST(KeyTree, MeetsEveryPathToAValueThatIsNotAMapOnce) {
  Map tree{{"port", 1},
           {"db", Map{{"host", "h"}, {"tls", Map{{"on", true}}}, {"empty", Map{}}}},
           {"list", List{Map{{"inside", 1}}}},
           {"a.b", Map{{"c", 2}}},
           {"a", Map{{"b.c", 3}}},
           {"nothing", Null{}},
           {"empty", Map{}}};
  std::map<std::string, Met> met = walk(tree);
  std::vector<std::string> keys;
  for (const auto& [key, _] : met) keys.push_back(key);
  EXPECT_EQ(keys, testing::everyKey(tree));
  // The list written by hand guards against the walk and the oracle sharing a mistake.
  EXPECT_EQ(keys, (std::vector<std::string>{"a.b.c", "db.host", "db.tls.on", "list", "nothing", "port"}));
  EXPECT_EQ(met["a.b.c"].levels, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(met["nothing"].value, "null");
}

// Where several paths spell one key, the value is what a lookup of the key
// alone finds: the longest run of levels first, a shorter one when the
// longer leads nowhere, whatever the value's kind.
TEST(KeyTree, FindsWhatALookupOfTheKeyFinds) {
  // In the second tree "a.b" has no c, so a.b.c is found through a, then b, and is 2. In the
  // fourth, a over b makes a.b a key, yet its value is the map under "a.b", since the longest run
  // wins even when it holds a map.
  const std::vector<Map> trees = {
      Map{{"a", Map{{"b", Map{{"c", "nested"}}}, {"x", 1}}},
          {"a.b", Map{{"c", "dotted"}}},
          {"p.q", "whole"},
          {"p", Map{{"r", "split"}, {"q", "split q"}}},
          {"s", "not a map"},
          {"s.t", "beside"}},
      Map{{"a.b", Map{{"x", 1}}}, {"a", Map{{"b", Map{{"c", 2}}}}}},
      Map{{"a.b", Null{}}, {"a", Map{{"b", 1}}}},
      Map{{"a.b", Map{{"c", 1}}}, {"a", Map{{"b", 2}}}},
      Map{{"a.b.c", 1}, {"a.b", Map{{"c", 2}}}, {"a", Map{{"b.c", 3}, {"b", Map{{"c", 4}}}}}},
      Map{{"", Map{{"", 1}, {".", 2}}}, {".", 3}, {"..", Map{{"", 4}}}},
      Map{{"a", Map{{"b-c", 1}, {"b", Map{{"c", 2}}}}}, {"a!", 3}, {"a.b!", 4}},
  };
  for (const Map& tree : trees) {
    SCOPED_TRACE(showValue(Value(tree)));
    std::map<std::string, Met> met = walk(tree);
    // The loop below asks only for keys the oracle lists; equal sizes rule out extra ones.
    ASSERT_EQ(met.size(), testing::everyKey(tree).size());
    for (const std::string& key : testing::everyKey(tree)) {
      SCOPED_TRACE(key);
      const Value* found = testing::findLevels(tree, formats::splitKeyLevels(key));
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(met[key].value, showValue(*found));
    }
  }
}

// A key comes before the keys it leads, so a value placed for it gives way to
// the longer keys' maps.
TEST(KeyTree, MeetsALeadingKeyFirst) {
  // By byte order "a!" sorts before "a.b", as '!' is lower than '.'. Its place is left open; only
  // the order of a, a.b and a.b.c is checked.
  Map tree{{"a", 1}, {"a.b", 2}, {"a.b.c", 3}, {"a!", 4}};
  std::vector<std::string> order;
  walkKeys(tree, [&order](const KeyNode& node) { order.emplace_back(node.key); });
  ASSERT_EQ(order.size(), 4u);
  const auto at = [&order](const std::string& key) { return std::find(order.begin(), order.end(), key) - order.begin(); };
  EXPECT_LT(at("a"), at("a.b"));
  EXPECT_LT(at("a.b"), at("a.b.c"));
}

}  // namespace
}  // namespace trellium::config
