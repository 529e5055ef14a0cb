#include <gtest/gtest.h>

#include "config/config.h"
#include "config/config_dump.h"
#include "config/config_reader.h"
#include "unit/support/fake_environment.h"
#include "unit/support/scratch_dir.h"

// Records and settings are written with designated initializers that name
// only what differs from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace trellium::config {
namespace {

// One logical configuration: debug on, service "install", and a db section
// with a host and a port, keys in mixed case.
const std::string kDump =
    "    db.host = localhost\n    db.port = 5432\n    debug = true\n    service = install\n";
const Config kConfig{.Debug = true, .Service = "install"};

const std::string kJson = R"({"Debug": true, "service": "install", "DB": {"Host": "localhost", "port": 5432}})";
const std::string kToml = "Debug = true\nservice = \"install\"\n\n[DB]\nHost = \"localhost\"\nport = 5432\n";
const std::string kYaml = "Debug: true\nservice: install\nDB:\n  Host: localhost\n  port: 5432\n";
const std::string kProperties = "# gateway\nDebug=true\nservice = install\nDB.Host=localhost\nDB.port: 5432\n";
const std::string kHcl = "Debug = true\nservice = \"install\"\nDB {\n  Host = \"localhost\"\n  port = 5432\n}\n";
const std::string kDotenv = "DEBUG=true\nexport SERVICE=\"install\"\nDB.HOST=localhost\nDB.PORT=5432\n";
const std::string kIni = "debug = true\nservice = install\n\n[DB]\nHost = localhost\nport = 5432\n";

struct FormatCase {
  std::string extension;
  std::string content;
  std::string dump = kDump;
  Config config = kConfig;
};

const std::vector<FormatCase> kCases = {
    {"json", kJson},
    {"toml", kToml},
    {"yaml", kYaml},
    {"yml", kYaml},
    {"properties", kProperties},
    {"props", kProperties},
    {"prop", kProperties},
    {"hcl", kHcl},
    {"tfvars", kHcl},
    {"dotenv", kDotenv},
    {"env", kDotenv},
    // INI has no top level: entries before the first section lie under
    // "default", where no field of Config looks.
    {"ini", kIni, "    db.host = localhost\n    db.port = 5432\n    default.debug = true\n    default.service = install\n",
     Config{}},
};

class SameConfigurationTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SameConfigurationTest, GivesTheSameKeysAndConfig) {
  testing::ScratchDir dir;
  testing::CurrentDirectoryGuard inDir(dir.path());
  dir.write("config." + GetParam().extension, GetParam().content);
  ConfigReader settings;
  auto config = GetConfig(settings, {"trellium.exe"}, testing::fakeEnvironment({}));
  ASSERT_TRUE(config.has_value()) << config.error().fullForm();
  EXPECT_EQ(*config, GetParam().config);
  EXPECT_EQ(dumpText(settings), GetParam().dump);
  EXPECT_EQ(settings.filePath(), testing::toUtf8(dir.path() / ("config." + GetParam().extension)));
}

INSTANTIATE_TEST_SUITE_P(EveryExtension, SameConfigurationTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.extension; });

}  // namespace
}  // namespace trellium::config
