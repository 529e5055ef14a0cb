#include "config/config_dump.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "unit/support/fake_environment.h"
#include "unit/support/scratch_dir.h"

namespace trellium::config {
namespace {

using testing::ScratchDir;

struct DumpCase {
  std::string name;
  std::string fileName;
  std::string content;
  std::map<std::string, std::string> environment;
  std::string dump;
};

TEST(ConfigDump, ListsEveryKeyWithItsEffectiveValue) {
  const std::vector<DumpCase> cases = {
      {"no file", "", "", {{"GATEWAY_DEBUG", "1"}}, ""},
      {"secrets masked, keys sorted and lower case",
       "config.json",
       R"({"Port": 8080, "db": {"Password": "hunter2", "user": "sa"}})",
       {},
       "    db.password = ********\n    db.user = sa\n    port = 8080\n"},
      {"what counts as a secret",
       "config.yaml",
       "tls:\n  passphrase: a\npassphrase: b\nsmtp:\n  passwords: c\n  password_hint: d\npassword: e\n",
       {},
       "    passphrase = ********\n    password = e\n    smtp.password_hint = ********\n"
       "    smtp.passwords = ********\n    tls.passphrase = ********\n"},
      {"environment shown over the file",
       "config.toml",
       "[db]\nhost = \"file\"\nport = 5432\n",
       {{"GATEWAY_DB_HOST", "env"}},
       "    db.host = env\n    db.port = 5432\n"},
      {"hidden keys show no value",
       "config.toml",
       "[db]\nhost = \"file\"\n",
       {{"GATEWAY_DB", "x"}},
       "    db.host = <nil>\n"},
      {"plain forms of JSON values",
       "config.json",
       R"({"a": 8080, "b": 0.5, "c": 1000000, "d": 0.00001, "e": null, "f": [1, 2, 3], "g": [], "h": true})",
       {},
       "    a = 8080\n    b = 0.5\n    c = 1e+06\n    d = 1e-05\n    e = <nil>\n    f = [1 2 3]\n    g = []\n"
       "    h = true\n"},
      {"integers stay integers", "config.toml", "n = 1000000\n", {}, "    n = 1000000\n"},
      {"integers stay integers in YAML too", "config.yml", "n: 1000000\n", {}, "    n = 1000000\n"},
      {"byte order of whole keys", "config.json", R"({"a": {"b": 1}, "a-c": 2, "A_d": 3})", {},
       "    a-c = 2\n    a.b = 1\n    a_d = 3\n"},
  };
  for (const DumpCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    if (!c.fileName.empty()) dir.write(c.fileName, c.content);
    ConfigReader reader;
    reader.turnOnAutomaticEnvironment(testing::fakeEnvironment(c.environment));
    reader.setEnvironmentPrefix("GATEWAY");
    reader.setEnvironmentNameRewriting({{'-', '_'}, {'.', '_'}});
    reader.addSearchDirectory(dir.text());
    ASSERT_TRUE(reader.readConfigFile().has_value());
    EXPECT_EQ(dumpText(reader), c.dump);
  }
}

TEST(ConfigDump, NeverLooksUpMaskedKeys) {
  ScratchDir dir;
  dir.write("config.yaml", "db:\n  password: p\n  host: h\ntls:\n  passphrase: q\n");
  std::vector<std::string> asked;
  ConfigReader reader;
  reader.turnOnAutomaticEnvironment([&asked](std::string_view name) -> std::optional<std::string> {
    asked.emplace_back(name);
    return "from the environment";
  });
  reader.setEnvironmentPrefix("GATEWAY");
  reader.setEnvironmentNameRewriting({{'.', '_'}});
  reader.addSearchDirectory(dir.text());
  ASSERT_TRUE(reader.readConfigFile().has_value());
  EXPECT_EQ(dumpText(reader),
            "    db.host = from the environment\n    db.password = ********\n    tls.passphrase = ********\n");
  EXPECT_EQ(asked, std::vector<std::string>{"GATEWAY_DB_HOST"});
}

}  // namespace
}  // namespace trellium::config
