/*
 * Runs the configuration reader against real files in scratch directories. A typical test writes a
 * file or two, builds a reader over the directory, calls readConfigFile and then compares the
 * settings in plain form, as text. Search directories and the environment lookup are handed over
 * before the read, and the lookup is a fake or a recording one. One test works out its expected
 * values key by key, with an oracle on its own parse of the same JSON.
 */
#include "config/config_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "config/formats/format_reader.h"
#include "config/key_tree.h"
#include "config/value_plain_form.h"
#include "unit/config/key_lookup_oracle.h"
#include "unit/config/settings_of.h"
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
  // Both characters turn into an underscore, so db.host is looked up as GATEWAY_DB_HOST and
  // log-level as GATEWAY_LOG_LEVEL. Keys that differ only there, such as a-b and a.b, share one
  // variable.
  reader.setEnvironmentNameRewriting({{'-', '_'}, {'.', '_'}});
  reader.addSearchDirectory(dir.text());
  return reader;
}

// The reader's value of `key` in plain form; "<nil>" for none or no such key.
std::string settingOf(const ConfigReader& reader, const std::string& key) {
  const auto settings = testing::settingsOf(reader);
  auto found = settings.find(key);
  return found == settings.end() ? "<nil>" : found->second;
}

struct FindCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // a name ending in "/" is a folder
  std::string expectedFile;                                 // empty: none found
};

TEST(ConfigReader, FindsTheFirstCandidateThatIsAFile) {
  const std::string json = R"({"from": "json"})";
  // Together the pairs fix parts of the ranking: json before yaml and toml, yaml before yml, env
  // before ini.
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
    // Finding no file is a success too, told apart by the empty path. In the case with the
    // malformed config.toml, success shows that the search stopped at config.json.
    ASSERT_TRUE(reader.readConfigFile().has_value());
    if (c.expectedFile.empty()) {
      EXPECT_EQ(reader.filePath(), "");
      EXPECT_TRUE(testing::settingsOf(reader).empty());
    } else {
      EXPECT_EQ(reader.filePath(), testing::toUtf8(dir.path() / c.expectedFile));
      EXPECT_EQ(testing::settingsOf(reader).size(), 1u);
    }
  }
}

// The directory outranks the format: the second directory holds a config.json, which would win if
// json were looked for in all directories before yaml.
TEST(ConfigReader, SearchesDirectoriesInTheOrderAdded) {
  ScratchDir first, second;
  second.write("config.json", R"({"from": "second"})");
  first.write("config.yaml", "from: first\n");
  ConfigReader reader = programReader(first);
  reader.addSearchDirectory(second.text());
  reader.addSearchDirectory(first.text());  // already there: stays first
  ASSERT_TRUE(reader.readConfigFile().has_value());
  EXPECT_EQ(settingOf(reader, "from"), "first");
}

TEST(ConfigReader, ParseFailuresNameTheReader) {
  ScratchDir dir;
  dir.write("config.json", "{\n  \"debug\": tru\n}\n");
  // A valid file of lower rank stands by to show that a broken config.json ends the read with an
  // error instead of a fallback.
  dir.write("config.yaml", "debug: true\n");
  ConfigReader reader = programReader(dir);
  auto read = reader.readConfigFile();
  ASSERT_FALSE(read.has_value());
  EXPECT_TRUE(read.error().plainText().starts_with("While parsing config: line 2, column 15: syntax error"))
      << read.error().plainText();
  EXPECT_EQ(read.error().kind(), diagnostics::ErrorKind::kOther);
}

TEST(ConfigReader, ReadsANonAsciiFolder) {
  ScratchDir scratch;
  std::filesystem::path folder = scratch.makeDirectory("dépôt 設定");
  std::ofstream(folder / "config.toml") << "Name = \"ü\"\n";
  ConfigReader reader;
  reader.addSearchDirectory(testing::toUtf8(folder));
  ASSERT_TRUE(reader.readConfigFile().has_value());
  EXPECT_EQ(settingOf(reader, "name"), "ü");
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
  // For db.host the key's own variable GATEWAY_DB_HOST counts first; failing that, a non-empty
  // GATEWAY_DB hides the key, since db is then plain text with nothing below it; only then does
  // the file's value count. For a.b.c the leading parts are a.b and a.
  const std::vector<LookupCase> cases = {
      {"file only", {}, "debug", "false"},
      {"environment wins", {{"GATEWAY_DEBUG", "1"}}, "debug", "1"},
      {"empty variable counts as unset", {{"GATEWAY_DEBUG", ""}}, "debug", "false"},
      {"without the prefix nothing happens", {{"DEBUG", "1"}}, "debug", "false"},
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
    EXPECT_EQ(settingOf(reader, c.key), c.expected);
  }
}

// The walk over all keys shares the lookups of leading parts between keys and
// meets each key once however many paths spell it; each key must still get
// what a lookup of it alone gives.
TEST(ConfigReader, AllValuesAgreeWithSingleLookups) {
  // Several paths spell one key: a.b.c is both 1 and 3, p..q both 5 and 6, x.y.z.w both 7 and 8.
  // The characters "!" and "-" sort before ".", so a.b! falls between a.b and a.b.c, and the keys
  // below a part need not follow it directly in sorted order.
  const std::string json =
      R"({"a": {"b": {"c": 1, "d": 2}, "b.c": 3, "bc": 4, "b!": 10}, "a.b": {"e": 5}, "ab": 6, "a-b": {"c": 11},)"
      R"( "x": {"y": null, "y.z": {"w": 7}}, "x.y": {"z": {"w": 8, "v": 9}}, "q": [1, {"r": 2}], "e": {},)"
      R"( "m.n": 1, "m": {"n": {"o": 2}}, "": {"": 3, ".": 4}, "p.": {"q": 5}, "p": {"": {"q": 6}}})";
  ScratchDir dir;
  dir.write("config.json", json);
  const Map tree = lowerCaseKeys(*formats::readJson(json));
  // GATEWAY_A_B belongs to a.b and a-b alike, so it bears on the keys below both. Rows with "own"
  // set a longer key's variable beside other settings, which must not hide it.
  const std::vector<std::map<std::string, std::string>> environments = {
      {},
      {{"GATEWAY_A", "set"}},
      {{"GATEWAY_A_B", "set"}},
      {{"GATEWAY_A_B", ""}, {"GATEWAY_A_B_C", "own"}},
      {{"GATEWAY_X", "set"}, {"GATEWAY_X_Y_Z_W", "own"}},
      {{"GATEWAY_X_Y", "set"}, {"GATEWAY_AB", "own"}},
      {{"GATEWAY_M_N", "set"}, {"GATEWAY_", "set"}},
      {{"GATEWAY__", "set"}, {"GATEWAY_P_", "own"}},
  };
  for (const auto& environment : environments) {
    SCOPED_TRACE(plainForm(Value(Map(environment.begin(), environment.end()))));
    ConfigReader reader = programReader(dir, fakeEnvironment(environment));
    ASSERT_TRUE(reader.readConfigFile().has_value());
    const std::map<std::string, std::string> visited = testing::settingsOf(reader);
    std::map<std::string, std::string> expected;
    // The settings tree holds what placing each key's value in turn gives.
    Map placed;
    for (const std::string& key : testing::everyKey(tree)) {
      const std::optional<Value> value = testing::lookUp(tree, fakeEnvironment(environment), key);
      // A key without a value is still entered, so the walk must report it as well; it is only
      // left out of the settings tree.
      expected[key] = plainForm(value);
      if (value) testing::placeFromTheTop(placed, key, *value);
    }
    EXPECT_EQ(visited, expected);
    // Only the entries under the top-level keys asked for, here all but "a".
    std::vector<std::string_view> topLevelKeys;
    // The views point into the keys of `tree`, which are bound by reference here; views into a
    // copied pair would dangle.
    for (const auto& [key, value] : tree) {
      if (key != "a") topLevelKeys.push_back(key);
    }
    placed.erase("a");
    EXPECT_EQ(plainForm(Value(reader.settingsUnder(topLevelKeys))), plainForm(Value(placed)));
  }
}

TEST(ConfigReader, WithoutAutomaticEnvironmentOnlyTheFileCounts) {
  ScratchDir dir;
  dir.write("config.json", R"({"debug": false})");
  ConfigReader reader;
  reader.addSearchDirectory(dir.text());
  ASSERT_TRUE(reader.readConfigFile().has_value());
  EXPECT_EQ(settingOf(reader, "debug"), "false");
}

TEST(ConfigReader, SettingsHoldOnlyFileKeysWithValues) {
  ScratchDir dir;
  dir.write("config.yaml", "debug: false\nnothing: ~\ndb:\n  host: h\n  port: 1\nEmpty: {}\n");
  // Declared before the reader, whose lookup writes to it by reference, so it is destroyed after
  // the reader.
  std::vector<std::string> asked;
  ConfigReader reader = programReader(dir, [&asked](std::string_view name) -> std::optional<std::string> {
    asked.emplace_back(name);
    if (name == "GATEWAY_DEBUG" || name == "GATEWAY_VERBOSE" || name == "GATEWAY_DB_PORT") return "true";
    return std::nullopt;
  });
  ASSERT_TRUE(reader.readConfigFile().has_value());
  // Variables of keys that the file does not hold, or that lie outside the
  // top-level keys asked for, are never read.
  EXPECT_EQ(plainForm(Value(reader.settingsUnder(std::vector<std::string_view>{"debug", "verbose"}))),
            "map[debug:true]");
  // GATEWAY_VERBOSE is set, yet the file has no verbose key, so it is not asked for. The exact
  // list also shows that readConfigFile looks nothing up. Compare it before the next settingsUnder
  // call, which adds its own lookups.
  EXPECT_EQ(asked, std::vector<std::string>{"GATEWAY_DEBUG"});
  // db.port is 1 in the file and "true" in the environment, which wins; the null and the empty map
  // leave no entry.
  EXPECT_EQ(plainForm(Value(reader.settingsUnder(std::vector<std::string_view>{"db", "debug", "nothing", "empty"}))),
            "map[db:map[host:h port:true] debug:true]");
}

TEST(ConfigReader, SettingsKeepAValueInTheWayOfLongerKeys) {
  ScratchDir dir;
  dir.write("config.properties", "a=1\na.b=2\n");
  ConfigReader reader = programReader(dir);
  ASSERT_TRUE(reader.readConfigFile().has_value());
  EXPECT_EQ(testing::settingsOf(reader), (std::map<std::string, std::string>{{"a", "1"}, {"a.b", "2"}}));
  // As flat keys both entries stand, but in a tree "a" cannot be text and a map at once: the value
  // 1 stays and a.b is dropped.
  EXPECT_EQ(plainForm(Value(reader.settingsUnder(std::vector<std::string_view>{"a"}))), "map[a:1]");
}

}  // namespace
}  // namespace trellium::config
