#include "config/flag_set.h"

#include <gtest/gtest.h>

#include "config/program_options.h"

namespace trellium::config {
namespace {

constexpr char kUsage[] =
    "Usage of trellium.exe:\n"
    "  -debug\n"
    "    \tDebug mode\n"
    "  -service string\n"
    "    \tControl the system service.\n"
    "  -verbose\n"
    "    \tVerbose output mode\n"
    "  -workdir string\n"
    "    \tApp working directory\n";

TEST(CommandLineOptions, UsageListsOptionsByName) { EXPECT_EQ(defineOptions("trellium.exe").usage(), kUsage); }

struct Parsed {
  bool debug = false;
  bool verbose = false;
  std::string service;
  std::string workdir;
  std::set<std::string> given;
  std::vector<std::string> remaining;
};

struct ParseCase {
  std::string name;
  std::vector<std::string> arguments;
  Parsed expected;
};

TEST(CommandLineOptions, ParsesAcceptedCommandLines) {
  const std::vector<ParseCase> cases = {
      {"nothing", {}, {}},
      {"switch", {"-debug"}, {.debug = true, .given = {"debug"}}},
      {"double dash", {"--verbose"}, {.verbose = true, .given = {"verbose"}}},
      {"switch false", {"-debug=false"}, {.given = {"debug"}}},
      {"switch F", {"-debug=F"}, {.given = {"debug"}}},
      {"switch 1", {"-debug=1"}, {.debug = true, .given = {"debug"}}},
      {"switch takes no next argument", {"-debug", "false"}, {.debug = true, .given = {"debug"}, .remaining = {"false"}}},
      {"first non-option ends parsing", {"run", "-debug"}, {.remaining = {"run", "-debug"}}},
      {"lone dash ends parsing", {"-", "-debug"}, {.remaining = {"-", "-debug"}}},
      {"terminator is consumed", {"--", "-debug"}, {.remaining = {"-debug"}}},
      {"text takes next argument whatever it is", {"-service", "-debug"}, {.service = "-debug", .given = {"service"}}},
      {"attached text", {"--workdir=C:\\data"}, {.workdir = "C:\\data", .given = {"workdir"}}},
      {"separate text", {"-workdir", "C:\\data"}, {.workdir = "C:\\data", .given = {"workdir"}}},
      {"empty attached text counts as given", {"-service="}, {.given = {"service"}}},
      {"value keeps later equals signs", {"-service=a=b"}, {.service = "a=b", .given = {"service"}}},
      {"last occurrence wins", {"-debug", "-debug=false", "-service", "a", "-service", "b"},
       {.service = "b", .given = {"debug", "service"}}},
      {"all four", {"-verbose", "-debug", "-service", "install", "-workdir", "..\\x"},
       {true, true, "install", "..\\x", {"verbose", "debug", "service", "workdir"}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FlagSet flags = defineOptions("trellium.exe");
    ParseOutcome outcome = flags.parse(c.arguments);
    ASSERT_EQ(outcome.kind, ParseOutcome::Kind::kParsed) << outcome.message;
    EXPECT_TRUE(flags.parsed());
    EXPECT_EQ(flags.switchValue("debug"), c.expected.debug);
    EXPECT_EQ(flags.switchValue("verbose"), c.expected.verbose);
    EXPECT_EQ(flags.textValue("service"), c.expected.service);
    EXPECT_EQ(flags.textValue("workdir"), c.expected.workdir);
    for (const char* name : {"debug", "verbose", "service", "workdir"}) {
      EXPECT_EQ(flags.given(name), c.expected.given.contains(name)) << name;
    }
    EXPECT_EQ(flags.remaining(), c.expected.remaining);
  }
}

struct RejectCase {
  std::string name;
  std::vector<std::string> arguments;
  ParseOutcome::Kind kind;
  std::string message;
};

TEST(CommandLineOptions, RejectsMalformedCommandLinesAndAnswersHelp) {
  using Kind = ParseOutcome::Kind;
  const std::vector<RejectCase> cases = {
      {"three dashes", {"---debug"}, Kind::kFailed, "bad flag syntax: ---debug"},
      {"equals first", {"-=x"}, Kind::kFailed, "bad flag syntax: -=x"},
      {"undefined", {"-Debug"}, Kind::kFailed, "flag provided but not defined: -Debug"},
      {"undefined with value", {"--x=1"}, Kind::kFailed, "flag provided but not defined: -x"},
      {"bad boolean", {"-debug=yes"}, Kind::kFailed, "invalid boolean value \"yes\" for -debug: parse error"},
      {"empty boolean", {"-debug="}, Kind::kFailed, "invalid boolean value \"\" for -debug: parse error"},
      {"quoted boolean", {"-verbose=a\nb"}, Kind::kFailed, "invalid boolean value \"a\\nb\" for -verbose: parse error"},
      {"missing argument", {"-service"}, Kind::kFailed, "flag needs an argument: -service"},
      {"error stops at first", {"-x", "-y"}, Kind::kFailed, "flag provided but not defined: -x"},
      {"help", {"--help"}, Kind::kHelpRequested, ""},
      {"h with value", {"-h=1"}, Kind::kHelpRequested, ""},
      {"help after valid options", {"-debug", "-service", "x", "-help"}, Kind::kHelpRequested, ""},
      {"double dash h", {"--h"}, Kind::kHelpRequested, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FlagSet flags = defineOptions("trellium.exe");
    ParseOutcome outcome = flags.parse(c.arguments);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.message, c.message);
  }
}

TEST(CommandLineOptions, BooleanTexts) {
  for (const char* text : {"1", "t", "T", "TRUE", "true", "True"}) {
    bool value = false;
    EXPECT_TRUE(parseBoolean(text, value) && value) << text;
  }
  for (const char* text : {"0", "f", "F", "FALSE", "false", "False"}) {
    bool value = true;
    EXPECT_TRUE(parseBoolean(text, value) && !value) << text;
  }
  for (const char* text : {"", "yes", "tRUE", " true", "2"}) {
    bool value = false;
    EXPECT_FALSE(parseBoolean(text, value)) << text;
  }
}

}  // namespace
}  // namespace trellium::config
