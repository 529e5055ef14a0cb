/*
 * Tests GetConfig from end to end: command line, environment and a config file in a scratch folder
 * go in, and a Config or an error comes out. The fixture makes that folder the current directory,
 * since GetConfig looks for its file there unless -workdir leads elsewhere. Most tests run a table
 * of cases in one folder, writing and removing a file for each. The others check single promises,
 * such as the exact error text, the stacks in an error, or which variables are asked for. The
 * reader of the last call stays in the fixture, so a test can also see which file was read.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "config/config.h"
#include "config/config_reader.h"
#include "config/program_options.h"
#include "diagnostics/system_error.h"
#include "unit/support/fake_environment.h"
#include "unit/support/scratch_dir.h"

// Records and settings are written with designated initializers that name
// only what differs from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace trellium::config {
namespace {

using testing::fakeEnvironment;
using testing::ScratchDir;

// Each test runs in a fresh folder, and each call starts from a fresh reader
// as a new process would.
class GetConfigTest : public ::testing::Test {
 protected:
  // The first element stands for the program name, as in argv, and the options follow it. Without
  // a second argument the fake environment is built from an empty list, so a test names each
  // variable it relies on.
  diagnostics::Result<Config> getConfig(const std::vector<std::string>& options,
                                        os::EnvironmentLookup environment = fakeEnvironment({})) {
    settings = ConfigReader();
    std::vector<std::string> commandLine{"trellium.exe"};
    commandLine.insert(commandLine.end(), options.begin(), options.end());
    return GetConfig(settings, commandLine, environment);
  }

  // The store of the last call.
  ConfigReader settings;

  // Must stay above inDir: members are built in the order of declaration, and the guard needs the
  // folder's path. They are destroyed in reverse, so the guard goes before the folder it stands
  // in.
  ScratchDir dir;
  testing::CurrentDirectoryGuard inDir{dir.path()};
};

// One call of GetConfig with its inputs. Fields of expected that a case does not name keep their
// defaults, so a value that slips in from a wrong source fails the comparison.
struct SourceCase {
  std::string name;
  std::string fileName;  // empty: no file
  std::string content;
  std::vector<std::string> options;
  std::map<std::string, std::string> environment;
  Config expected;
};

// Pins the precedence: an option beats a variable, and a non-empty variable beats the file. A
// variable counts only if the file has its key, so the first case, with variables but no file,
// gives the defaults. An option given as empty still counts, and clears the file's "stop". In the
// INI case debug stands before any section and service inside one, and neither reaches the field
// of its name; only the -verbose option shows.
TEST_F(GetConfigTest, CombinesOptionsEnvironmentAndFile) {
  const std::vector<SourceCase> cases = {
      {"nothing at all", "", "", {}, {{"GATEWAY_DEBUG", "1"}, {"GATEWAY_SERVICE", "x"}}, {}},
      {"an option alone", "", "", {"-debug"}, {}, {.Debug = true}},
      {"keys in any case", "config.json", R"({"Debug": "TRUE"})", {}, {}, {.Debug = true}},
      {"number two is true", "config.json", R"({"debug": 2})", {}, {}, {.Debug = true}},
      {"zero is false", "config.json", R"({"debug": 0.0})", {}, {}, {}},
      {"null leaves the zero value", "config.json", R"({"debug": null, "service": null})", {}, {}, {}},
      {"numbers and booleans into text", "config.json", R"({"workdir": 5, "service": true})", {}, {},
       {.Service = "1", .WorkDir = "5"}},
      {"the environment beats the file", "config.json", R"({"debug": false})", {}, {{"GATEWAY_DEBUG", "1"}},
       {.Debug = true}},
      {"an empty variable does not", "config.json", R"({"debug": true})", {}, {{"GATEWAY_DEBUG", ""}},
       {.Debug = true}},
      {"variables only for keys of the file", "config.json", R"({"service": "x"})", {}, {{"GATEWAY_DEBUG", "true"}},
       {.Service = "x"}},
      {"an option beats the file", "config.json", R"({"service": "stop"})", {"-service", "install"}, {},
       {.Service = "install"}},
      {"an option beats the environment", "config.json", R"({"service": "stop"})", {"-service=start"},
       {{"GATEWAY_SERVICE", "restart"}}, {.Service = "start"}},
      {"an empty option is given all the same", "config.json", R"({"service": "stop"})", {"-service="}, {}, {}},
      {"a switch set to false", "config.yaml", "verbose: true\ndebug: true\n", {"-verbose=false"}, {},
       {.Debug = true}},
      {"INI entries lie under sections", "config.ini", "debug = true\n[main]\nservice = stop\n", {"-verbose"}, {},
       {.Verbose = true}},
      {"properties", "config.properties", "debug=true\nservice = install\n", {}, {},
       {.Debug = true, .Service = "install"}},
      {"dotenv", "config.env", "DEBUG=true\nWORKDIR=C:\\gw\n", {}, {}, {.Debug = true, .WorkDir = "C:\\gw"}},
      {"unknown keys are ignored", "config.toml", "port = [1, 2]\n[db]\nhost = 3\n", {}, {}, {}},
  };
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::path file;
    if (!c.fileName.empty()) file = dir.write(c.fileName, c.content);
    auto config = getConfig(c.options, fakeEnvironment(c.environment));
    // Done before the assertions and before the next case, because the cases share one folder: a
    // config.json left behind would lie beside the next case's config.yaml.
    if (!file.empty()) std::filesystem::remove(file);
    ASSERT_TRUE(config.has_value()) << config.error().fullForm();
    EXPECT_EQ(*config, c.expected);
  }
}

// A key's own value is what decoding gets, whatever keys lie below it and in
// whichever order the file gives them.
TEST_F(GetConfigTest, DecodesAValueBesideDottedKeysBelowIt) {
  // Most formats have the longer key both before and after the shorter one, since a tree built key
  // by key could let the later one replace the earlier. In the last row GATEWAY_SERVICE_X sets
  // only service.x, so service stays v8.
  const std::vector<SourceCase> cases = {
      {"hcl", "config.hcl", "service = \"v1\"\n\"service.x\" = 1\n", {}, {}, {.Service = "v1"}},
      {"hcl, key below first", "config.hcl", "\"service.x\" = 1\nservice = \"v1\"\n", {}, {}, {.Service = "v1"}},
      {"properties", "config.properties", "service=v2\nservice.x=2\n", {}, {}, {.Service = "v2"}},
      {"properties, key below first", "config.properties", "service.x=2\nservice=v2\n", {}, {},
       {.Service = "v2"}},
      {"properties, two levels below", "config.properties", "service.x.y=2\nservice=v3\n", {}, {},
       {.Service = "v3"}},
      {"dotenv", "config.env", "SERVICE=v4\nSERVICE.X=1\n", {}, {}, {.Service = "v4"}},
      {"dotenv, key below first", "config.env", "SERVICE.X=1\nSERVICE=v4\n", {}, {}, {.Service = "v4"}},
      {"json", "config.json", R"({"service.x": 1, "service": "v5", "debug.y": {"z": 1}, "debug": true})", {}, {},
       {.Debug = true, .Service = "v5"}},
      {"yaml", "config.yaml", "service.x: 1\nservice: v6\n", {}, {}, {.Service = "v6"}},
      {"toml", "config.toml", "\"service.x\" = 1\nservice = \"v7\"\n", {}, {}, {.Service = "v7"}},
      {"a variable for the key below", "config.properties", "service=v8\nservice.x=2\n", {},
       {{"GATEWAY_SERVICE_X", "3"}}, {.Service = "v8"}},
  };
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = dir.write(c.fileName, c.content);
    auto config = getConfig(c.options, fakeEnvironment(c.environment));
    std::filesystem::remove(file);
    ASSERT_TRUE(config.has_value()) << config.error().fullForm();
    EXPECT_EQ(*config, c.expected);
  }
}

// The document has 1,010 + 20,000 * 5 = 101,010 bytes, so the limit is 64 * 101,010 + 8,388,608 =
// 14,853,248. The aliases alone stand for 20,000 * 1,000 = 20,000,000 bytes, which is above it. A
// change to either number must keep the expansion over the limit that grows with the text.
TEST_F(GetConfigTest, NamesTheFileThatExpandsBeyondTheLimit) {
  std::string document = "s: &s " + std::string(1000, 'x') + "\nl:\n";
  for (int i = 0; i < 20'000; ++i) document += "- *s\n";
  const std::filesystem::path file = dir.write("config.yaml", document);
  auto config = getConfig({});
  ASSERT_FALSE(config.has_value());
  EXPECT_EQ(config.error().kind(), diagnostics::ErrorKind::kTooLarge);
  // The whole message is compared, so the file's path has to appear in it exactly once and in this
  // place.
  EXPECT_EQ(config.error().plainText(), "unable to load configs: While parsing config: " + testing::toUtf8(file) +
                                            ": the document expands beyond the limit of 64 times its size plus "
                                            "8388608 bytes");
}

// A file that must not load, the options given with it, and the beginning of the error text that
// GetConfig must return.
struct FailureCase {
  std::string name;
  std::string fileName;
  std::string content;
  std::vector<std::string> options;
  std::string plainTextStart;
};

// In the third case -debug would give a valid value, but the file's "yes" is plain text in YAML
// and fails first, so an option cannot hide a bad entry. In the malformed file, tru fills columns
// 11 to 13, and the error points at the closing brace in column 14.
TEST_F(GetConfigTest, FailsToLoadBadFiles) {
  const std::vector<FailureCase> cases = {
      {"text that is no boolean", "config.json", R"({"debug": "yes"})", {},
       "unable to load configs: 1 error(s) decoding:\n\n* cannot parse 'debug' as bool: parsing \"yes\": invalid "
       "syntax"},
      {"a list for a boolean", "config.json", R"({"debug": [1]})", {},
       "unable to load configs: 1 error(s) decoding:\n\n* 'debug' expected type 'bool', got unconvertible type "
       "'list', value: '[1]'"},
      {"decoding comes before the options", "config.yaml", "debug: yes\n", {"-debug"},
       "unable to load configs: 1 error(s) decoding:"},
      {"malformed file", "config.json", "{\"debug\": tru}", {},
       "unable to load configs: While parsing config: line 1, column 14: syntax error"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::path file = dir.write(c.fileName, c.content);
    auto config = getConfig(c.options);
    std::filesystem::remove(file);
    ASSERT_FALSE(config.has_value());
    EXPECT_TRUE(config.error().plainText().starts_with(c.plainTextStart)) << config.error().plainText();
  }
}

// The full form of a load failure is read as text, split at the line that holds the outer message:
// what lies before it belongs to the inner error, what follows to GetConfig.
TEST_F(GetConfigTest, LoadFailuresCarryTwoStacks) {
  dir.write("config.json", R"({"debug": "yes"})");
  auto config = getConfig({});
  ASSERT_FALSE(config.has_value());
  std::string full = config.error().fullForm();
  // Innermost first: the decoder's text, the stack of loadConfig, the message,
  // the stack of GetConfig.
  ASSERT_TRUE(full.starts_with("1 error(s) decoding:\n\n* cannot parse 'debug' as bool")) << full;
  // The line breaks on both sides make sure that the message is found as a line of its own.
  std::size_t message = full.find("\nunable to load configs\n");
  ASSERT_NE(message, std::string::npos) << full;
  std::string innerStack = full.substr(0, message);
  // The line break after the decoder's text shows that the text ends there and the inner part goes
  // on below it.
  EXPECT_NE(innerStack.find("invalid syntax\n"), std::string::npos) << full;
  // The search starts at the message, so a tab in the inner stack cannot pass for one of the outer
  // stack.
  EXPECT_NE(full.find('\t', message), std::string::npos) << "no stack after the message:\n" << full;
}

// Both folders hold a config file, so the service tells which one was read. The inner file names a
// workdir as well; the option must win, and the process must end up in inner.
TEST_F(GetConfigTest, ReadsTheFileOfARelativeWorkdir) {
  dir.write("config.json", R"({"service": "outer"})");
  dir.write("inner/config.json", R"({"service": "inner", "workdir": "from the file"})");
  auto config = getConfig({"-workdir", "inner"});
  ASSERT_TRUE(config.has_value()) << config.error().fullForm();
  EXPECT_EQ(*config, (Config{.Service = "inner", .WorkDir = "inner"}));
  EXPECT_EQ(std::filesystem::current_path(), dir.path() / "inner");
  EXPECT_EQ(settings.filePath(), testing::toUtf8(dir.path() / "inner" / "config.json"));
}

// The file in the starting folder is malformed on purpose: if it were read, the error would be
// about parsing and not about the directory.
TEST_F(GetConfigTest, StopsWhenWorkdirCannotBeEntered) {
  dir.write("config.json", "not even JSON");
  auto config = getConfig({"-workdir=missing"});
  ASSERT_FALSE(config.has_value());
  std::string expected = "unable to change directory: chdir missing: ";
  EXPECT_TRUE(config.error().plainText().starts_with(expected)) << config.error().plainText();
  EXPECT_EQ(std::filesystem::current_path(), dir.path());
  EXPECT_EQ(settings.filePath(), "");  // nothing was read
}

// An end of the run decided by the command line alone. textBeforeUsage is empty for help, since
// then the usage text is all there is.
struct CommandLineEndCase {
  std::string name;
  std::vector<std::string> options;
  diagnostics::ErrorKind kind;
  std::string textBeforeUsage;
};

// Help and a malformed command line come back as values, and nothing else is
// done: no directory is entered and no file read.
TEST_F(GetConfigTest, ReturnsHelpAndCommandLineErrors) {
  // A trap, like the missing workdir in some cases: reading the file or entering the directory
  // would give another kind of error than the one expected.
  dir.write("config.json", "not even JSON");
  // Built with the same program name that getConfig passes, so that the two usage texts can be
  // compared in full.
  const std::string usage = defineOptions("trellium.exe").usage();
  const std::vector<CommandLineEndCase> cases = {
      {"help", {"-help"}, diagnostics::ErrorKind::kUsageRequested, ""},
      {"help after valid options", {"-workdir", "missing", "--h=1"}, diagnostics::ErrorKind::kUsageRequested, ""},
      {"undefined option", {"-x=1"}, diagnostics::ErrorKind::kBadCommandLine, "flag provided but not defined: -x\n"},
      {"text option without its value", {"-workdir=missing", "-service"}, diagnostics::ErrorKind::kBadCommandLine,
       "flag needs an argument: -service\n"},
  };
  for (const CommandLineEndCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = getConfig(c.options);
    ASSERT_FALSE(config.has_value());
    EXPECT_EQ(config.error().kind(), c.kind);
    // Full equality also shows that these errors carry no stack, unlike the load failures.
    EXPECT_EQ(config.error().fullForm(), c.textBeforeUsage + usage);
    EXPECT_EQ(std::filesystem::current_path(), dir.path());
    EXPECT_EQ(settings.filePath(), "");
  }
}

// The dump lies below the structured logger's threshold, so it is not built,
// and decoding asks only about the keys under the fields' names.
TEST_F(GetConfigTest, OnlyDecodingAsksTheEnvironmentAboutItsFields) {
  dir.write("config.yaml", "debug: true\ndb:\n  password: p\n  host: h\n");
  std::vector<std::string> asked;
  // Notes each name asked for and answers that none is set, so the file's values stand and the
  // call succeeds.
  auto config = getConfig({}, [&asked](std::string_view name) -> std::optional<std::string> {
    asked.emplace_back(name);
    return std::nullopt;
  });
  ASSERT_TRUE(config.has_value()) << config.error().fullForm();
  std::ranges::sort(asked);
  // Duplicates are kept in the list, so asking twice for GATEWAY_DEBUG would fail, as would asking
  // about db.password or db.host.
  EXPECT_EQ(asked, (std::vector<std::string>{"GATEWAY_DEBUG"}));
}

}  // namespace
}  // namespace trellium::config
