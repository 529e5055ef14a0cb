#include "config/config_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "config/plain_form.h"
#include "unit/support/fake_environment.h"
#include "unit/support/scratch_dir.h"

namespace trellium::config {
namespace {

using testing::fakeEnvironment;
using testing::ScratchDir;

// A reader set up the way the program sets it up, looking in `dir`.
ConfigReader programReader(const ScratchDir& dir, os::EnvironmentLookup environment = fakeEnvironment({})) {
  ConfigReader reader;
  reader.turnOnAutomaticEnvironment(std::move(environment));
  reader.setEnvironmentPrefix("GATEWAY");
  reader.setEnvironmentNameRewriting({{'-', '_'}, {'.', '_'}});
  reader.addSearchDirectory(dir.text());
  return reader;
}

// Places `value` under the levels of `key`, walking from the top each time;
// a level on the way that holds no map is replaced by one.
void placeOneByOne(Map& top, std::string_view key, const Value& value) {
  Map* map = &top;
  for (std::size_t dot = key.find('.'); dot != std::string_view::npos; dot = key.find('.')) {
    Value& level = (*map)[std::string(key.substr(0, dot))];
    if (!level.is<Map>()) level = Value(Map{});
    map = &level.as<Map>();
    key.remove_prefix(dot + 1);
  }
  (*map)[std::string(key)] = value;
}

struct FindCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // a name ending in "/" is a folder
  std::string expectedFile;                                 // empty: none found
};

TEST(ConfigReader, FindsTheFirstCandidateThatIsAFile) {
  const std::string json = R"({"from": "json"})";
  const std::vector<FindCase> cases = {
      {"nothing there", {}, ""},
      {"json before yaml", {{"config.json", json}, {"config.yaml", "from: yaml\n"}}, "config.json"},
      {"a folder named config.json is passed over",
       {{"config.json/", ""}, {"config.yaml", "from: yaml\n"}},
       "config.yaml"},
      {"yml after yaml", {{"config.yml", "from: yml\n"}, {"config.yaml", "from: yaml\n"}}, "config.yaml"},
      {"ini comes last", {{"config.ini", "[x]\nfrom=ini\n"}, {"config.env", "FROM=env\n"}}, "config.env"},
      {"later candidates are not even parsed", {{"config.json", json}, {"config.toml", "not toml ["}},
       "config.json"},
      {"no extension is no candidate", {{"config", "from: none\n"}}, ""},
      {"other extensions are no candidates", {{"config.xml", "<x/>"}, {"config.JSON5", "{}"}}, ""},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    for (const auto& [name, content] : c.files) {
      if (name.ends_with('/')) {
        dir.makeDirectory(name.substr(0, name.size() - 1));
      } else {
        dir.write(name, content);
      }
    }
    ConfigReader reader = programReader(dir);
    ASSERT_TRUE(reader.readConfigFile().has_value());
    if (c.expectedFile.empty()) {
      EXPECT_EQ(reader.filePath(), "");
      EXPECT_TRUE(reader.allKeys().empty());
    } else {
      EXPECT_EQ(reader.filePath(), testing::toUtf8(dir.path() / c.expectedFile));
      EXPECT_EQ(reader.allKeys(), std::vector<std::string>{"from"});
    }
  }
}

TEST(ConfigReader, SearchesDirectoriesInTheOrderAdded) {
  ScratchDir first, second;
  second.write("config.json", R"({"from": "second"})");
  first.write("config.yaml", "from: first\n");
  ConfigReader reader = programReader(first);
  reader.addSearchDirectory(second.text());
  reader.addSearchDirectory(first.text());  // already there: stays first
  ASSERT_TRUE(reader.readConfigFile().has_value());
  EXPECT_EQ(plainForm(reader.get("from")), "first");
}

TEST(ConfigReader, ParseFailuresNameTheReader) {
  ScratchDir dir;
  dir.write("config.json", "{\n  \"debug\": tru\n}\n");
  dir.write("config.yaml", "debug: true\n");
  ConfigReader reader = programReader(dir);
  auto read = reader.readConfigFile();
  ASSERT_FALSE(read.has_value());
  EXPECT_TRUE(read.error().plainText().starts_with("While parsing config: line 2, column 15: syntax error"))
      << read.error().plainText();
}

TEST(ConfigReader, ReadsANonAsciiFolder) {
  ScratchDir scratch;
  std::filesystem::path folder = scratch.makeDirectory("dépôt 設定");
  std::ofstream(folder / "config.toml") << "Name = \"ü\"\n";
  ConfigReader reader;
  reader.addSearchDirectory(testing::toUtf8(folder));
  ASSERT_TRUE(reader.readConfigFile().has_value());
  EXPECT_EQ(plainForm(reader.get("name")), "ü");
}

struct LookupCase {
  std::string name;
  std::map<std::string, std::string> environment;
  std::string key;
  std::string expected;  // plain form
};

TEST(ConfigReader, LooksUpEnvironmentThenFile) {
  ScratchDir dir;
  dir.write("config.yaml",
            "Debug: false\n"
            "log-level: info\n"
            "nothing: ~\n"
            "db:\n"
            "  Host: file-host\n"
            "  password: file-secret\n"
            "a:\n"
            "  b:\n"
            "    c: deep\n");
  const std::vector<LookupCase> cases = {
      {"file only", {}, "debug", "false"},
      {"environment wins", {{"GATEWAY_DEBUG", "1"}}, "debug", "1"},
      {"empty variable counts as unset", {{"GATEWAY_DEBUG", ""}}, "debug", "false"},
      {"without the prefix nothing happens", {{"DEBUG", "1"}}, "debug", "false"},
      {"keys are matched in any case", {}, "DEBUG", "false"},
      {"dash becomes underscore", {{"GATEWAY_LOG_LEVEL", "warn"}}, "log-level", "warn"},
      {"dot becomes underscore", {{"GATEWAY_DB_HOST", "env-host"}}, "db.host", "env-host"},
      {"a set leading part hides the key", {{"GATEWAY_DB", "x"}}, "db.host", "<nil>"},
      {"an empty leading part hides nothing", {{"GATEWAY_DB", ""}}, "db.host", "file-host"},
      {"the key's own variable beats hiding", {{"GATEWAY_DB", "x"}, {"GATEWAY_DB_HOST", "own"}}, "db.host", "own"},
      {"any leading part hides", {{"GATEWAY_A_B", "x"}}, "a.b.c", "<nil>"},
      {"a whole key is no leading part of itself", {}, "a.b.c", "deep"},
      {"null in the file is no value", {}, "nothing", "<nil>"},
      {"the environment fills a null", {{"GATEWAY_NOTHING", "set"}}, "nothing", "set"},
      {"unknown key", {}, "missing", "<nil>"},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigReader reader = programReader(dir, fakeEnvironment(c.environment));
    ASSERT_TRUE(reader.readConfigFile().has_value());
    EXPECT_EQ(plainForm(reader.get(c.key)), c.expected);
  }
}

// The walk over all keys shares the lookups of leading parts between keys;
// each key must still get what a lookup of it alone gives.
TEST(ConfigReader, AllValuesAgreeWithSingleLookups) {
  ScratchDir dir;
  dir.write("config.json",
            R"({"a": {"b": {"c": 1, "d": 2}, "b.c": 3, "bc": 4}, "a.b": {"e": 5}, "ab": 6,)"
            R"( "x": {"y": null, "y.z": {"w": 7}}, "x.y": {"z": {"w": 8, "v": 9}}, "q": [1, {"r": 2}]})");
  const std::vector<std::map<std::string, std::string>> environments = {
      {},
      {{"GATEWAY_A", "set"}},
      {{"GATEWAY_A_B", "set"}},
      {{"GATEWAY_A_B", ""}, {"GATEWAY_A_B_C", "own"}},
      {{"GATEWAY_X", "set"}, {"GATEWAY_X_Y_Z_W", "own"}},
      {{"GATEWAY_X_Y", "set"}, {"GATEWAY_AB", "own"}},
  };
  for (const auto& environment : environments) {
    SCOPED_TRACE(plainForm(Value(Map(environment.begin(), environment.end()))));
    ConfigReader reader = programReader(dir, fakeEnvironment(environment));
    ASSERT_TRUE(reader.readConfigFile().has_value());
    std::vector<std::string> keys = reader.allKeys();
    std::sort(keys.begin(), keys.end());
    std::vector<std::pair<std::string, std::string>> visited;
    reader.visitValues([&visited](std::string_view key, const Value* value) {
      visited.emplace_back(key, value == nullptr ? plainForm(std::optional<Value>()) : plainForm(*value));
    });
    ASSERT_EQ(visited.size(), keys.size());
    // The settings tree holds what placing each key's value in turn gives.
    Map placed;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      SCOPED_TRACE(keys[i]);
      EXPECT_EQ(visited[i].first, keys[i]);
      const std::optional<Value> value = reader.get(keys[i]);
      EXPECT_EQ(visited[i].second, plainForm(value));
      if (value) placeOneByOne(placed, keys[i], *value);
    }
    EXPECT_EQ(plainForm(Value(reader.allSettings())), plainForm(Value(placed)));
  }
}

TEST(ConfigReader, WithoutAutomaticEnvironmentOnlyTheFileCounts) {
  ScratchDir dir;
  dir.write("config.json", R"({"debug": false})");
  ConfigReader reader;
  reader.addSearchDirectory(dir.text());
  ASSERT_TRUE(reader.readConfigFile().has_value());
  EXPECT_EQ(plainForm(reader.get("debug")), "false");
}

TEST(ConfigReader, SettingsHoldOnlyFileKeysWithValues) {
  ScratchDir dir;
  dir.write("config.yaml", "debug: false\nnothing: ~\ndb:\n  host: h\n  port: 1\nEmpty: {}\n");
  std::vector<std::string> asked;
  ConfigReader reader = programReader(dir, [&asked](const std::string& name) -> std::optional<std::string> {
    asked.push_back(name);
    if (name == "GATEWAY_DEBUG" || name == "GATEWAY_VERBOSE" || name == "GATEWAY_DB_PORT") return "true";
    return std::nullopt;
  });
  ASSERT_TRUE(reader.readConfigFile().has_value());
  Map settings = reader.allSettings();
  EXPECT_EQ(plainForm(Value(settings)), "map[db:map[host:h port:true] debug:true]");
  // Variables of keys that the file does not hold are never read.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "GATEWAY_VERBOSE"), 0);
}

TEST(ConfigReader, SettingsLetLongerKeysReplaceAValueInTheirWay) {
  ScratchDir dir;
  dir.write("config.properties", "a=1\na.b=2\n");
  ConfigReader reader = programReader(dir);
  ASSERT_TRUE(reader.readConfigFile().has_value());
  EXPECT_EQ(reader.allKeys(), (std::vector<std::string>{"a", "a.b"}));
  EXPECT_EQ(plainForm(reader.get("a")), "1");
  EXPECT_EQ(plainForm(reader.get("a.b")), "2");
  EXPECT_EQ(plainForm(Value(reader.allSettings())), "map[a:map[b:2]]");
}

}  // namespace
}  // namespace trellium::config
