/*
 * Runs small TOML texts through readToml and compares the outcome with expectations written by
 * hand. One table holds texts that must give a tree, the other texts that must fail with a message
 * naming the place. Helpers shared with the YAML tests walk each table, so a new case is just a
 * new row.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "reader_cases.h"

namespace trellium::config::formats {
namespace {

using namespace formats::testing;

// Key case is kept, so Server and server are two tables. A bare a.b builds nested maps, while the
// quoted "c.d" stays one key with a dot in it.
TEST(TomlReader, GivesTree) {
  const std::vector<ReadCase> cases = {
      {"empty", "", {}},
      {"scalars", "s = \"x\"\nlit = 'C:\\dir'\ni = 1_000_000\nhex = 0xff\nf = 2.5\ninf = -inf\nb = false\n",
       {{"s", "x"},
        {"lit", "C:\\dir"},
        {"i", std::int64_t{1000000}},
        {"hex", 255},
        {"f", 2.5},
        {"inf", -std::numeric_limits<double>::infinity()},
        {"b", false}}},
      {"dates and times as written",
       "odt = 1979-05-27T07:32:00Z\noff = 1979-05-27T00:32:00.5-07:00\nld = 1979-05-27\nlt = 07:32:00\n",
       {{"odt", DateTime{"1979-05-27T07:32:00Z"}},
        {"off", DateTime{"1979-05-27T00:32:00.5-07:00"}},
        {"ld", DateTime{"1979-05-27"}},
        {"lt", DateTime{"07:32:00"}}}},
      {"tables and dotted keys", "a.b = 1\n\"c.d\" = 2\n[Server]\nPort = 80\n[server.tls]\non = true\n",
       {{"a", Map{{"b", 1}}},
        {"c.d", 2},
        {"Server", Map{{"Port", 80}}},
        {"server", Map{{"tls", Map{{"on", true}}}}}}},
      {"arrays", "l = [1, \"two\", [3]]\n[[rule]]\nport = 80\n[[rule]]\nport = 443\n",
       {{"l", List{1, "two", List{3}}}, {"rule", List{Map{{"port", 80}}, Map{{"port", 443}}}}}},
      {"inline table", "db = { host = \"h\", port = 5432 }\n", {{"db", Map{{"host", "h"}, {"port", 5432}}}}},
  };
  expectEachTree(readToml, cases);
}

// Rows ending at "column" leave the exact column open. In the last row "a = 1 " fills columns 1 to
// 6, so the stray character starts at column 7.
TEST(TomlReader, ReportsWhereItFails) {
  const std::vector<ErrorCase> cases = {
      {"missing value", "a = 1\nb =\n", "line 2, column"},
      {"repeated key", "a = 1\na = 2\n", "line 2, column"},
      {"unclosed string", "a = \"x\n", "line 1, column"},
      {"not toml at all", "{\"a\": 1}", "line 1, column 1:"},
      {"table header without a key", "a = 1\n[ = true\n", "line 2, column 3: "},
      {"stray character between tokens", "a = 1 \xEF\xBB\xB9\n", "line 1, column 7: "},
  };
  expectEachErrorStartingWith(readToml, cases);
}

}  // namespace
}  // namespace trellium::config::formats
