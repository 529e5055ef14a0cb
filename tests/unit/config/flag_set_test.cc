/*
 * Checks the program's command-line options: the usage text, accepted lines, refused lines, help
 * requests, and the words that stand for true and false. Each row of the parse tests gets a new
 * flag set from defineOptions and looks at the outcome's kind. Accepted lines are then folded by
 * parsedText into one comparable string, while refusals and help requests are compared by message.
 */
#include "config/flag_set.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "config/program_options.h"

namespace trellium::config {
namespace {

// A switch is listed without a type, and an option that takes text is marked "string"; each
// description stands on its own line after four spaces and a tab. The program name in the first
// line is the one handed to defineOptions.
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

// What a parse left: each option given, in order of name, as name=value, then
// "|" and the arguments left over, if any.
std::string parsedText(const FlagSet& flags) {
  std::vector<std::string> pieces;
  // A fixed list: an option added to the program shows up in no parsed text until it is named
  // here.
  for (const char* name : {"debug", "service", "verbose", "workdir"}) {
    if (!flags.given(name)) continue;
    bool isSwitch = std::string_view(name) == "debug" || std::string_view(name) == "verbose";
    pieces.push_back(std::string(name) + "=" +
                     (isSwitch ? (flags.switchValue(name) ? "true" : "false") : flags.textValue(name)));
  }
  if (!flags.remaining().empty()) pieces.push_back("|");
  for (const std::string& argument : flags.remaining()) pieces.push_back(argument);
  std::string text;
  // Pieces are joined with single spaces and no quoting, so one argument "a b" and two arguments
  // "a" and "b" would read the same.
  for (const std::string& piece : pieces) text += (text.empty() ? "" : " ") + piece;
  return text;
}

struct ParseCase {
  std::string name;
  std::vector<std::string> arguments;
  std::string parsed;  // as parsedText gives it
};

TEST(CommandLineOptions, ParsesAcceptedCommandLines) {
  // A switch takes a value only after an equals sign, so in "-debug false" the word false is the
  // first non-option and ends parsing. A text option takes the next argument even if it starts
  // with a dash. The terminator "--" is dropped from what remains, a lone "-" is kept.
  const std::vector<ParseCase> cases = {
      {"nothing", {}, ""},
      {"switch", {"-debug"}, "debug=true"},
      {"double dash", {"--verbose"}, "verbose=true"},
      {"switch false", {"-debug=false"}, "debug=false"},
      {"switch F", {"-debug=F"}, "debug=false"},
      {"switch 1", {"-debug=1"}, "debug=true"},
      {"switch takes no next argument", {"-debug", "false"}, "debug=true | false"},
      {"first non-option ends parsing", {"run", "-debug"}, "| run -debug"},
      {"lone dash ends parsing", {"-", "-debug"}, "| - -debug"},
      {"terminator is consumed", {"--", "-debug"}, "| -debug"},
      {"text takes next argument whatever it is", {"-service", "-debug"}, "service=-debug"},
      {"attached text", {"--workdir=C:\\data"}, "workdir=C:\\data"},
      {"separate text", {"-workdir", "C:\\data"}, "workdir=C:\\data"},
      {"empty attached text counts as given", {"-service="}, "service="},
      {"value keeps later equals signs", {"-service=a=b"}, "service=a=b"},
      {"last occurrence wins", {"-debug", "-debug=false", "-service", "a", "-service", "b"},
       "debug=false service=b"},
      {"all four", {"-verbose", "-debug", "-service", "install", "-workdir", "..\\x"},
       "debug=true service=install verbose=true workdir=..\\x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FlagSet flags = defineOptions("trellium.exe");
    ParseOutcome outcome = flags.parse(c.arguments);
    ASSERT_EQ(outcome.kind, ParseOutcome::Kind::kParsed) << outcome.message;
    EXPECT_TRUE(flags.parsed());
    EXPECT_EQ(parsedText(flags), c.parsed);
    // An option not given keeps its default.
    for (const char* name : {"debug", "verbose"}) {
      // Both "-debug=false" and no -debug at all leave the switch false; given() tells them apart.
      if (!flags.given(name)) {
        EXPECT_FALSE(flags.switchValue(name)) << name;
      }
    }
    for (const char* name : {"service", "workdir"}) {
      if (!flags.given(name)) {
        EXPECT_EQ(flags.textValue(name), "") << name;
      }
    }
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
  // A syntax error quotes the argument as typed, but an unknown option is named with one dash and
  // without its value: "--x=1" gives "-x". Rejected boolean text is escaped, so a line break in it
  // does not split the message.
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
    // Starts as the opposite of the expected value, so a call that returns true without storing
    // its result fails.
    bool value = false;
    EXPECT_TRUE(parseBoolean(text, value) && value) << text;
  }
  for (const char* text : {"0", "f", "F", "FALSE", "false", "False"}) {
    bool value = true;
    EXPECT_TRUE(parseBoolean(text, value) && !value) << text;
  }
  // Only exact spellings count: mixed case such as tRUE and a leading blank are refused. Nothing
  // is checked about `value` after a refusal.
  for (const char* text : {"", "yes", "tRUE", " true", "2"}) {
    bool value = false;
    EXPECT_FALSE(parseBoolean(text, value)) << text;
  }
}

}  // namespace
}  // namespace trellium::config
