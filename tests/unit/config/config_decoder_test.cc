#include "config/config_decoder.h"

#include <gtest/gtest.h>

// Records and settings are written with designated initializers that name
// only what differs from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace trellium::config {
namespace {

struct FieldCase {
  std::string name;
  Value entry;
  Config expected;  // of a record decoded from this entry alone
};

TEST(ConfigDecoder, ConvertsIntoBooleanFields) {
  const std::vector<FieldCase> cases = {
      {"boolean", true, {.Debug = true}},
      {"integer not zero", 2, {.Debug = true}},
      {"integer zero", 0, {}},
      {"float not zero", 0.5, {.Debug = true}},
      {"float zero", 0.0, {}},
      {"text 1", "1", {.Debug = true}},
      {"text t", "t", {.Debug = true}},
      {"text T", "T", {.Debug = true}},
      {"text TRUE", "TRUE", {.Debug = true}},
      {"text true", "true", {.Debug = true}},
      {"text True", "True", {.Debug = true}},
      {"text 0", "0", {}},
      {"text F", "F", {}},
      {"text False", "False", {}},
      {"empty text", "", {}},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    Config config;
    ASSERT_TRUE(decodeConfig(Map{{"debug", c.entry}}, config).has_value());
    EXPECT_EQ(config, c.expected);
  }
}

TEST(ConfigDecoder, ConvertsIntoTextFields) {
  const std::vector<FieldCase> cases = {
      {"text", "install", {.Service = "install"}},
      {"true", true, {.Service = "1"}},
      {"false", false, {.Service = "0"}},
      {"integer", std::int64_t{-42}, {.Service = "-42"}},
      {"whole float", 8080.0, {.Service = "8080"}},
      {"float", 2.50, {.Service = "2.5"}},
      {"float written with exponent", 1e3, {.Service = "1000"}},
      {"large float", 1e21, {.Service = "1000000000000000000000"}},
      {"small float", 1e-7, {.Service = "0.0000001"}},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    Config config;
    ASSERT_TRUE(decodeConfig(Map{{"service", c.entry}}, config).has_value());
    EXPECT_EQ(config, c.expected);
  }
}

TEST(ConfigDecoder, FillsEveryFieldAndIgnoresOtherEntries) {
  Config config;
  Map settings{{"debug", true},      {"verbose", "t"},     {"service", "stop"},
               {"workdir", 5.0},     {"port", List{1, 2}}, {"db", Map{{"debug", "not a bool"}}}};
  ASSERT_TRUE(decodeConfig(settings, config).has_value());
  EXPECT_EQ(config, (Config{.Debug = true, .Verbose = true, .Service = "stop", .WorkDir = "5"}));
}

struct FailureCase {
  std::string name;
  Map settings;
  std::string message;
};

TEST(ConfigDecoder, ReportsEveryFailedFieldSorted) {
  const std::vector<FailureCase> cases = {
      {"unreadable boolean text",
       {{"debug", "yes"}},
       "1 error(s) decoding:\n\n* cannot parse 'debug' as bool: parsing \"yes\": invalid syntax"},
      {"list into a boolean",
       {{"debug", List{1, "a"}}},
       "1 error(s) decoding:\n\n* 'debug' expected type 'bool', got unconvertible type 'list', value: '[1 a]'"},
      {"map into text",
       {{"service", Map{{"b", 2}, {"a", "x"}}}},
       "1 error(s) decoding:\n\n* 'service' expected type 'string', got unconvertible type 'map', value: "
       "'map[a:x b:2]'"},
      {"date into text",
       {{"workdir", DateTime{"1979-05-27"}}},
       "1 error(s) decoding:\n\n* 'workdir' expected type 'string', got unconvertible type 'date-time', value: "
       "'1979-05-27'"},
      {"several, in sorted order",
       {{"workdir", List{}}, {"verbose", "no"}, {"debug", Map{{"x", 1}}}, {"service", "fine"}},
       "3 error(s) decoding:\n\n"
       "* 'debug' expected type 'bool', got unconvertible type 'map', value: 'map[x:1]'\n"
       "* 'workdir' expected type 'string', got unconvertible type 'list', value: '[]'\n"
       "* cannot parse 'verbose' as bool: parsing \"no\": invalid syntax"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Config config;
    auto decoded = decodeConfig(c.settings, config);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().plainText(), c.message);
  }
}

TEST(ConfigDecoder, QuotesTheTextOfABadBoolean) {
  Config config;
  auto decoded = decodeConfig(Map{{"debug", "a\"b\n"}}, config);
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error().plainText(),
            "1 error(s) decoding:\n\n* cannot parse 'debug' as bool: parsing \"a\\\"b\\n\": invalid syntax");
}

}  // namespace
}  // namespace trellium::config
