// Every reader builds its tree through the one counting builder: past the
// limit for its document's size, each refuses the document alike, and the
// shapes that spell a key once for many values cost what their file costs.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "config/formats/tree_builder.h"
#include "reader_cases.h"

namespace trellium::config::formats {
namespace {

using testing::CaseName;
using testing::ReadCase;

std::string repeated(std::size_t count, const std::function<std::string(std::size_t)>& item) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += item(i);
  return text;
}

std::string name(std::size_t i) { return "k" + std::to_string(i); }

// `levels` mappings, each merging the one before and writing `keys` keys of
// its own (x<level>_<i>: <level>), or the same keys at every level (x<i>).
std::string mergeChain(std::size_t levels, std::size_t keys, bool ownNames) {
  return repeated(levels, [&](std::size_t level) {
    const std::string n = std::to_string(level);
    std::string line = "l" + n + ": &l" + n + " {";
    if (level > 0) line += "<<: *l" + std::to_string(level - 1) + ", ";
    line += repeated(keys, [&](std::size_t i) {
      return (ownNames ? "x" + n + "_" : std::string("x")) + std::to_string(i) + ": " + n + ", ";
    });
    return line + "end: " + n + "}\n";
  });
}

// A document of many small values in each format: its tree holds far more
// than its size in nodes, so a tight limit refuses it and the standard one
// does not.
struct DenseCase {
  std::string name;
  FormatReader reader;
  std::string document;
};

void PrintTo(const DenseCase& c, std::ostream* os) { *os << c.name; }

const std::vector<DenseCase>& denseCases() {
  static const std::vector<DenseCase> cases = {
      {"Json", readJson, "{\"l\": [" + repeated(2000, [](std::size_t) { return "0,"; }) + "0]}"},
      {"Toml", readToml, "l = [" + repeated(2000, [](std::size_t) { return "0,"; }) + "0]\n"},
      {"Yaml", readYaml, "l: [" + repeated(2000, [](std::size_t) { return "0,"; }) + "0]\n"},
      {"Hcl", readHcl, "l = [" + repeated(2000, [](std::size_t) { return "0,"; }) + "0]\n"},
      {"JavaProperties", readJavaProperties,
       repeated(2000, [](std::size_t i) { return name(i) + "\n"; })},
      {"Dotenv", readDotenv, repeated(2000, [](std::size_t i) { return name(i) + "=\n"; })},
      {"Ini", readIni, "[s]\n" + repeated(2000, [](std::size_t i) { return name(i) + "=\n"; })},
  };
  return cases;
}

class ExpansionLimitTest : public ::testing::TestWithParam<DenseCase> {};

TEST_P(ExpansionLimitTest, RefusesATreeBeyondTheLimit) {
  const ReadResult read = GetParam().reader(GetParam().document, ExpansionLimit{.factor = 4, .floor = 0});
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind, diagnostics::ErrorKind::kTooLarge);
  EXPECT_EQ(read.error().message, "the document expands beyond the limit of 4 times its size plus 0 bytes");
}

TEST_P(ExpansionLimitTest, ReadsTheSameTreeBelowTheLimit) {
  const ReadResult read = GetParam().reader(GetParam().document, {});
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_LE(treeBytes(*read), ExpansionLimit{}.forDocument(GetParam().document.size()));
}

INSTANTIATE_TEST_SUITE_P(EveryReader, ExpansionLimitTest, ::testing::ValuesIn(denseCases()), CaseName());

std::string letters(std::size_t count) { return std::string(count, 'x'); }

// An alias stands for its whole value at every use: copies of long text or
// of a map count against the limit as they are made.
TEST(YamlAliasesTest, RefuseCopiesBeyondTheLimit) {
  const std::vector<std::pair<std::string, std::string>> documents = {
      {"long text", "s: &s " + letters(40'000) + "\nl:\n" + repeated(50'000, [](std::size_t) { return "- *s\n"; })},
      {"a map of many keys", "m: &m {" + repeated(2'000, [](std::size_t i) { return name(i) + ": 1, "; }) +
                                 "z: 1}\nl: [" + repeated(20'000, [](std::size_t) { return "*m, "; }) + "*m]\n"},
      {"aliases of aliases", "a: &a [" + letters(1000) + ", " + letters(1000) + "]\n" +
                                 repeated(20, [](std::size_t i) {
                                   const std::string from = i == 0 ? "a" : "b" + std::to_string(i - 1);
                                   return "b" + std::to_string(i) + ": &b" + std::to_string(i) + " [*" + from +
                                          ", *" + from + "]\n";
                                 })},
      {"many maps merging one anchor",
       "b: &b {" + repeated(1'000, [](std::size_t i) { return name(i) + ": 1, "; }) + "z: 1}\n" +
           repeated(20'000, [](std::size_t i) { return "m" + std::to_string(i) + ": {<<: *b}\n"; })},
      {"a merge chain of levels with keys of their own", mergeChain(40, 1'000, true)},
  };
  for (const auto& [shape, document] : documents) {
    SCOPED_TRACE(shape);
    const ReadResult read = readYaml(document);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, diagnostics::ErrorKind::kTooLarge);
  }
}

// A merge chain whose levels write the same keys holds a level's keys at
// each level, and costs that much: a level merged is built once and its
// entries looked at once per mapping that merges it, however long the chain.
// Rebuilt at every merge, as the chain once was, it would cost the square of
// its length and be refused.
TEST(YamlMergesTest, ChainCostsWhatItHolds) {
  const std::string document = mergeChain(40, 500, false);
  const ReadResult read = readYaml(document);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_LE(treeBytes(*read), 16 * document.size());
  const Map& last = read->at("l39").as<Map>();
  EXPECT_EQ(last.size(), 501u);
  EXPECT_EQ(last.at("x0"), Value(std::int64_t{39}));
}

// Each level merges the two before it: rebuilt at every merge, the levels
// would be built as often as the Fibonacci numbers count, past 10^16 times.
TEST(YamlMergesTest, LevelMergedByTwoIsBuiltOnce) {
  const ReadResult read = readYaml("l0: &l0 {a: 1}\nl1: &l1 {b: 1}\n" + repeated(80, [](std::size_t i) {
                                     const std::string n = std::to_string(i + 2);
                                     return "l" + n + ": &l" + n + " {<<: [*l" + std::to_string(i + 1) + ", *l" +
                                            std::to_string(i) + "], k" + n + ": 1}\n";
                                   }));
  ASSERT_TRUE(read.has_value()) << read.error();
  const Map& last = read->at("l81").as<Map>();
  EXPECT_EQ(last.size(), 82u);
  EXPECT_EQ(last.at("a"), Value(std::int64_t{1}));
  EXPECT_EQ(last.at("k2"), Value(std::int64_t{1}));
}

TEST(YamlAliasesTest, CopyBelowTheLimit) {
  const ReadResult read = readYaml("base: &b {host: h, port: 1}\nfirst: *b\nsecond: [*b, *b]\n");
  ASSERT_TRUE(read.has_value()) << read.error();
  const Map base{{"host", "h"}, {"port", std::int64_t{1}}};
  EXPECT_EQ(*read, (Map{{"base", base}, {"first", base}, {"second", List{base, base}}}));
}

// "[a] b = 1" and a section below a.b meet at b: b keeps its map and the
// value moves beside a under the joined name, in either order, once per
// value rather than once per entry.
struct CollisionCase {
  std::string name;
  std::size_t levels;
  std::size_t levelLength;
  std::size_t entries;
  bool valueFirst;
};

std::string iniCollision(const CollisionCase& c) {
  std::string section = "a.b";
  for (std::size_t i = 0; i < c.levels; ++i) section += "." + letters(c.levelLength) + std::to_string(i);
  const std::string value = "[a]\nb = 1\n";
  const std::string below =
      "[" + section + "]\n" + repeated(c.entries, [](std::size_t i) { return name(i) + " = v\n"; });
  return c.valueFirst ? value + below : below + value;
}

TEST(IniSectionMeetsValueTest, TreeCostsWhatTheFileCosts) {
  const std::vector<CollisionCase> cases = {
      {"many long levels, value first", 96, 1000, 5000, true},
      {"many long levels, section first", 96, 1000, 5000, false},
      {"one very long level, value first", 1, 200'000, 5000, true},
      {"one very long level, section first", 1, 200'000, 5000, false},
  };
  for (const CollisionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string document = iniCollision(c);
    const ReadResult read = readIni(document);
    ASSERT_TRUE(read.has_value()) << read.error();
    // A node counts 64 bytes and each entry of 10 bytes is one.
    EXPECT_LE(treeBytes(*read), 8 * document.size());
    EXPECT_EQ(read->at("a.b"), Value("1"));
    EXPECT_EQ(read->at("a").as<Map>().at("b").as<Map>().size(), 1u);
  }
}

TEST(IniSectionMeetsValueTest, ValueMovesBesideTheMapHoldingIt) {
  const Map expected{{"a.b", "1"}, {"a", Map{{"b", Map{{"c", "2"}, {"d", Map{{"e", "3"}}}}}}}};
  const ReadCase cases[] = {
      {"ValueFirst", "[a]\nb = 1\n[a.b]\nc = 2\nd.e = 3\n", expected},
      {"SectionFirst", "[a.b]\nc = 2\nd.e = 3\n[a]\nb = 1\n", expected},
      {"LaterValueWins", "[a]\nb = 0\n[a.b]\nc = 2\nd.e = 3\n[a]\nb = 1\n", expected},
      {"LaterValueBelowWins", "[a]\nb = 1\n[a.b.d]\ne = 0\n[a.b]\nc = 2\nd.e = 3\n", expected},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::expectTree(readIni, c);
  }
}

}  // namespace
}  // namespace trellium::config::formats
