#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "config/formats/format_reader.h"
#include "value_text.h"

namespace trellium::config::formats {
namespace {

using testing::showValue;

ReadResult read(const std::string& text) {
  std::istringstream in(text);
  return readToml(in);
}

TEST(TomlReader, GivesTree) {
  struct Case {
    std::string name;
    std::string input;
    Map expected;
  };
  const std::vector<Case> cases = {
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = read(c.input);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(showValue(*result), showValue(c.expected));
  }
}

TEST(TomlReader, ReportsWhereItFails) {
  struct Case {
    std::string name;
    std::string input;
    std::string messageStart;
  };
  const std::vector<Case> cases = {
      {"missing value", "a = 1\nb =\n", "line 2, column"},
      {"repeated key", "a = 1\na = 2\n", "line 2, column"},
      {"unclosed string", "a = \"x\n", "line 1, column"},
      {"not toml at all", "{\"a\": 1}", "line 1, column 1:"},
      {"table header without a key", "a = 1\n[ = true\n", "line 2, column 3: "},
      {"stray character between tokens", "a = 1 \xEF\xBB\xB9\n", "line 1, column 7: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = read(c.input);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with(c.messageStart)) << result.error();
  }
}

}  // namespace
}  // namespace trellium::config::formats
