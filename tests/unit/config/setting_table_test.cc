#include "config/setting_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/program_options.h"

namespace trellium::config {
namespace {

struct OneField {
  bool a = false;
};
struct MixedFields {
  bool a = false;
  std::string b;
  bool c = false;
  std::string d;
  std::string e;
};

// The check that keeps the table and Config together counts fields right,
// whatever their kinds.
static_assert(kAggregateFieldCount<OneField> == 1);
static_assert(kAggregateFieldCount<MixedFields> == 5);

// The options and the decoded keys come from the table: a switch for each
// boolean field, a text option for each text field, under the field's key.
TEST(SettingTable, OptionsFollowTheFields) {
  for (const SettingDeclaration& setting : kSettings) {
    SCOPED_TRACE(std::string(setting.key));
    FlagSet flags = defineOptions("trellium.exe");
    const std::string name(setting.key);
    const std::vector<std::string> arguments{"-" + name + "=1"};
    ASSERT_EQ(flags.parse(arguments).kind, ParseOutcome::Kind::kParsed);
    Config config;
    applyGivenOptions(flags, config);
    Config expected;
    if (auto* field = std::get_if<bool Config::*>(&setting.field)) {
      EXPECT_TRUE(flags.switchValue(name));
      expected.**field = true;
    } else {
      EXPECT_EQ(flags.textValue(name), "1");
      expected.*std::get<std::string Config::*>(setting.field) = "1";
    }
    EXPECT_EQ(config, expected);
    EXPECT_EQ(keyOf(setting.field), setting.key);
  }
}

}  // namespace
}  // namespace trellium::config
