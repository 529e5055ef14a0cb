/*
 * Checks readJson by looping over rows inside single tests, instead of making a gtest case of
 * each. Row names therefore appear just in failure traces and may contain blanks. For errors the
 * start of the message is compared, since the rest is the wording of the library.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_cases.h"

namespace trellium::config::formats {
namespace {

using namespace formats::testing;

// Gives a bare list, which callers must wrap in an object because a list at the top is refused.
// The depth must not be negative, as the cast would make it huge.
std::string nested(int depth) { return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']'); }

TEST(JsonReader, GivesTree) {
  const std::vector<ReadCase> cases = {
      {"empty object", "{}", {}},
      {"every kind", R"({"s": "x", "b": true, "n": null, "l": [1, "2", false], "m": {"Inner": {"k": "v"}}})",
       {{"s", "x"},
        {"b", true},
        {"n", Null{}},
        {"l", List{1.0, "2", false}},
        {"m", Map{{"Inner", Map{{"k", "v"}}}}}}},
      // Numbers are floating point however they are written.
      {"numbers", R"({"i": 8080, "neg": -3, "f": 2.50, "e": 1e3, "big": 18446744073709551615})",
       {{"i", 8080.0}, {"neg", -3.0}, {"f", 2.5}, {"e", 1000.0}, {"big", 18446744073709551615.0}}},
      {"keys kept as written", R"({"Debug": "TRUE", "a.b": 1})", {{"Debug", "TRUE"}, {"a.b", 1.0}}},
      {"escapes and unicode", R"({"t": "a\"b\\c\n\u00e9\ud83d\ude00"})", {{"t", "a\"b\\c\n\xC3\xA9\xF0\x9F\x98\x80"}}},
      // Not UTF-8: the file is ISO-8859-1, as in every format.
      {"not UTF-8", "{\"a\": \"caf\xE9\"}", {{"a", "caf\xC3\xA9"}}},
  };
  expectEachTree(readJson, cases);
}

TEST(JsonReader, ReadsAHundredLevels) {
  // The object is level 1, so 99 lists inside it reach level 100.
  auto result = readText(readJson, "{\"a\": " + nested(99) + "}");
  EXPECT_TRUE(result.has_value()) << result.error();
}

TEST(JsonReader, ReportsWhereItFails) {
  // Columns count characters: in the row with é the brace is at 7, though it is the eighth byte in
  // UTF-8.
  const std::vector<ErrorCase> cases = {
      {"bad literal on line 2", "{\n  \"debug\": tru\n}",
       "line 2, column 15: syntax error while parsing value - invalid literal"},
      {"missing value", R"({"a": })", "line 1, column 7: syntax error while parsing value"},
      {"counted in characters", "{\"é\": }", "line 1, column 7: "},
      {"empty file", "", "line 1, column 1: syntax error while parsing value"},
      {"trailing text", "{}\r\n x", "line 2, column 2: syntax error while parsing value"},
      {"top level list", "[1]", "the document is array, not an object"},
      {"top level null", "null", "the document is null, not an object"},
      {"too deep", "{\"a\": " + nested(100) + "}", "values nested deeper than 100 levels"},
  };
  expectEachErrorStartingWith(readJson, cases);
}

}  // namespace
}  // namespace trellium::config::formats
