// One depth limit for the whole configuration tree, whatever made the depth:
// nested maps, "." in names that decoding splits, or both, in every format.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "config/config_reader.h"
#include "config/formats/key_levels.h"
#include "unit/config/settings_of.h"
#include "unit/support/fake_environment.h"
#include "unit/support/scratch_dir.h"

namespace trellium::config {
namespace {

using formats::countKeyLevels;
using formats::kMaxNestingDepth;
using testing::ScratchDir;

// "k.k.k...": `levels` parts joined by ".", in `letter`'s case.
std::string dotted(std::size_t levels, const char* part = "k") {
  // The first part is written before the loop, so a count of 0 still gives one part; callers that
  // subtract from the level count must keep the result at 1 or more.
  std::string key = part;
  for (std::size_t i = 1; i < levels; ++i) key += std::string(".") + part;
  return key;
}

// One way of reaching a given depth in one format. The same row serves at the limit, one level
// above it and far beyond it, so its document has to have exactly the asked number of levels.
struct DepthCase {
  std::string name;
  std::string file;
  // The document whose one key splits into `levels` levels in all.
  std::string (*document)(std::size_t levels);
  // Where the reader places the refusal ("" where the parser tells no place).
  std::string place;
};

// Levels outside the dotted name are taken off its length: in the INI row a section of n - 2 parts
// plus the key k.k makes n. The leading comment in the properties row and the blank line in the
// dotenv row show that such lines count towards the place. A place that stops after "column "
// leaves the number open, since only the start of the message is compared.
const std::vector<DepthCase>& depthCases() {
  static const std::vector<DepthCase> cases = {
      {"json dotted name", "config.json", [](std::size_t n) { return "{\"" + dotted(n) + "\": 1}"; }, ""},
      {"json nesting and dotted name", "config.json",
       [](std::size_t n) { return "{\"k\": {\"k\": {\"" + dotted(n - 2) + "\": 1}}}"; }, ""},
      {"yaml dotted name", "config.yaml", [](std::size_t n) { return dotted(n) + ": 1\n"; }, "line 1, column 1: "},
      {"yaml nesting and dotted name", "config.yml",
       [](std::size_t n) { return "k:\n  " + dotted(n - 1) + ": 1\n"; }, "line 2, column 3: "},
      {"toml quoted dotted name", "config.toml", [](std::size_t n) { return "\"" + dotted(n) + "\" = 1\n"; },
       "line 1, column 1: "},
      {"toml table and quoted dotted name", "config.toml",
       [](std::size_t n) { return "[k]\n\"" + dotted(n - 1) + "\" = 1\n"; }, "line 2, column 1: "},
      {"toml bare dotted name", "config.toml", [](std::size_t n) { return dotted(n) + " = 1\n"; }, "line 1, column "},
      {"hcl quoted dotted name", "config.hcl", [](std::size_t n) { return "\"" + dotted(n) + "\" = 1\n"; },
       "line 1, column 1: "},
      {"hcl block label with dots", "config.tfvars",
       [](std::size_t n) { return "k \"" + dotted(n - 2) + "\" {\n  x = 1\n}\n"; }, "line 1, column "},
      {"properties", "config.properties", [](std::size_t n) { return "# c\n" + dotted(n) + "=1\n"; },
       "line 2: "},
      {"dotenv name", "config.env", [](std::size_t n) { return "\n" + dotted(n, "K") + "=1\n"; }, "line 2: "},
      {"ini section and key", "config.ini",
       [](std::size_t n) { return "[" + dotted(n - 2) + "]\nk.k=1\n"; }, "line 2: "},
  };
  return cases;
}

// Gives a reader that has not yet read its file. Environment lookup is on, with a prefix and
// renaming, but the environment is empty, so any setting found later comes from the file in this
// directory.
ConfigReader readerFor(const ScratchDir& dir) {
  ConfigReader reader;
  reader.turnOnAutomaticEnvironment(testing::fakeEnvironment({}));
  reader.setEnvironmentPrefix("GATEWAY");
  reader.setEnvironmentNameRewriting({{'-', '_'}, {'.', '_'}});
  reader.addSearchDirectory(dir.text());
  return reader;
}

TEST(TreeDepth, KeysOfAsManyLevelsAsAllowedAreRead) {
  for (const DepthCase& c : depthCases()) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    // The deepest document allowed, which together with the next test pins the limit from both
    // sides.
    dir.write(c.file, c.document(kMaxNestingDepth));
    ConfigReader reader = readerFor(dir);
    auto read = reader.readConfigFile();
    ASSERT_TRUE(read.has_value()) << read.error().plainText();
    const auto settings = testing::settingsOf(reader);
    // Stops the test here if nothing was read, as the lines below use the first entry. A single
    // entry also shows that the levels above the value are not visited as settings of their own.
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(countKeyLevels(settings.begin()->first), kMaxNestingDepth);
    EXPECT_NE(settings.begin()->second, "<nil>");
    // This view and the top-level key cut from it point into the map's key, so settings has to
    // outlive both.
    const std::string_view key = settings.begin()->first;
    const std::vector<std::string_view> topLevelKeys = {key.substr(0, key.find('.'))};
    // Collecting the settings under the first part must also cope with the full depth, and gives
    // one entry for the one top-level key.
    EXPECT_EQ(reader.settingsUnder(topLevelKeys).size(), 1u);
  }
}

TEST(TreeDepth, OneLevelMoreIsRefusedNamingTheFileAndPlace) {
  for (const DepthCase& c : depthCases()) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write(c.file, c.document(kMaxNestingDepth + 1));
    ConfigReader reader = readerFor(dir);
    auto read = reader.readConfigFile();
    ASSERT_FALSE(read.has_value());
    // Where the place is empty, this checks the file's path and leaves what follows it open.
    const std::string expectedStart =
        "While parsing config: " + testing::toUtf8(dir.path() / c.file) + ": " + c.place;
    EXPECT_TRUE(read.error().plainText().starts_with(expectedStart)) << read.error().plainText();
    EXPECT_NE(read.error().plainText().find(std::to_string(kMaxNestingDepth) + " levels"), std::string::npos)
        << read.error().plainText();
    EXPECT_EQ(read.error().kind(), diagnostics::ErrorKind::kTooDeep);
    // A refused file leaves nothing behind in the reader, not even the levels that were within the
    // limit.
    EXPECT_TRUE(testing::settingsOf(reader).empty());
  }
}

// Thousands of levels from a few kilobytes: refused before anything walks
// the levels one by one, so no stack runs out.
TEST(TreeDepth, ThousandsOfDottedLevelsAreRefused) {
  for (const DepthCase& c : depthCases()) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    // A dotted name of 200'000 one-letter parts is 399,999 characters long, yet a parser that went
    // down one call per level would need 200'000 nested calls.
    dir.write(c.file, c.document(200'000));
    ConfigReader reader = readerFor(dir);
    auto read = reader.readConfigFile();
    ASSERT_FALSE(read.has_value());
    // Only the opening words are checked, so a format may refuse such a name at another place, or
    // for another reason, than it does one level above the limit.
    EXPECT_TRUE(read.error().plainText().starts_with("While parsing config: ")) << read.error().plainText();
  }
}

}  // namespace
}  // namespace trellium::config
