#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_cases.h"

namespace trellium::config::formats {
namespace {

using namespace formats::testing;

ReadResult read(const std::string& text) { return readText(readJavaProperties, text); }

// A value and a longer key may claim the same name, and neither is lost. In the deep row, x.a is
// already a Map when x.a=0 arrives, so the value goes one level up as "x.a"; in the same way
// x.a.b=5 becomes "a.b" inside x. A single byte that is not UTF-8 changes the reading of the whole
// file, so C3 A9 in another line becomes two characters. The byte order mark is a literal of its
// own because \xBF followed by a would be taken as one longer hex escape.
const std::vector<ReadCase> kReadCases = {
    {"Empty", "", {}},
    {"Separators", "a=1\nb: 2\nc 3\nd = 4\ne\t5\nf :6\ng\n",
     {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}, {"f", "6"}, {"g", ""}}},
    {"OnlyOneSeparatorIsTaken", "a = = x\nb::y\n", {{"a", "= x"}, {"b", ":y"}}},
    {"CommentsAndBlankLines", "# hash\n! bang\n\n   \n  # indented\na=1\n", {{"a", "1"}}},
    {"CommentCharactersInsideValues", "a=x#y!z\n", {{"a", "x#y!z"}}},
    {"LeadingBlanksDroppedTrailingKept", "  \t a =  v  \n", {{"a", "v  "}}},
    {"Continuation", "a=one \\\n    two \\\n\tthree\n", {{"a", "one two three"}}},
    {"ContinuationInsideKeyAndBeforeSeparator", "lo\\\n  ng \\\n  = v\n", {{"long", "v"}}},
    {"EvenBackslashesDoNotContinue", "a=x\\\\\nb=y\n", {{"a", "x\\"}, {"b", "y"}}},
    {"BackslashEndingTheFileIsDropped", "a=x\\", {{"a", "x"}}},
    {"CommentLinesDoNotContinue", "# note \\\na=1\n", {{"a", "1"}}},
    {"Escapes", "a=t\\tn\\nr\\rf\\f q\\q \\\\\n", {{"a", "t\tn\nr\rf\f qq \\"}}},
    {"UnicodeEscapes", "a=\\u00e9\\u20AC\\uD83D\\uDE00\n", {{"a", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"}}},
    {"EscapedSeparatorsInKey", "a\\=b\\:c\\ d=1\n\\#x=2\n", {{"a=b:c d", "1"}, {"#x", "2"}}},
    {"KeysSplitIntoLevels", "a.b.c=1\na.b.d=2\na.e=3\n",
     {{"a", Map{{"b", Map{{"c", "1"}, {"d", "2"}}}, {"e", "3"}}}}},
    {"RepeatedKeyLastWins", "a.b=1\na.b=2\n", {{"a", Map{{"b", "2"}}}}},
    {"ValueThenLongerKeyKeepsBoth", "a=1\na.b=2\n", {{"a", "1"}, {"a.b", "2"}}},
    {"LongerKeyThenValueKeepsBoth", "a.b=2\na=1\n", {{"a", "1"}, {"a.b", "2"}}},
    {"ValueAboveDeepKeysKeepsAll", "x.a.b.c=1\nx.a.d=2\nx.a=0\nx.a.b=5\nx.a.e=6\n",
     {{"x.a", "0"}, {"x", Map{{"a.b", "5"}, {"a", Map{{"b", Map{{"c", "1"}}}, {"d", "2"}, {"e", "6"}}}}}}},
    {"EmptyLevelsKept", "a..b=1\n", {{"a", Map{{"", Map{{"b", "1"}}}}}}},
    {"EmptyKey", "=x\n", {{"", "x"}}},
    {"LineEndings", "a=1\r\nb=2\rc=3\r\nd=x\\\r\n  y\n", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "xy"}}},
    {"ByteOrderMark", "\xEF\xBB\xBF" "a=1\n", {{"a", "1"}}},
    {"ContinuationInsideUnicodeEscape", "service=\\u00\\\n  e9\n", {{"service", "\xC3\xA9"}}},
    {"ContinuationBetweenSurrogateEscapes", "service=\\uD83D\\\n   \\uDE00\n",
     {{"service", "\xF0\x9F\x98\x80"}}},
    {"ContinuationInsideUnicodeEscapeInKey", "\\u00\\\n  73ervice=v1\n", {{"service", "v1"}}},
    {"ContinuationInsideUnicodeEscapeCrLf", "a=\\u0\\\r\n  0e9\r\n", {{"a", "\xC3\xA9"}}},
    {"ContinuationOntoBlankLineEndsTheLine", "a=x\\\n\nb=y\n", {{"a", "x"}, {"b", "y"}}},
    {"ContinuationLineMayStartWithHash", "a=x\\\n  # y\n", {{"a", "x# y"}}},
    {"NulBytePassesThrough", std::string("a=x\0z\n", 6), {{"a", std::string("x\0z", 3)}}},
    // Not UTF-8: the whole file is ISO-8859-1, as Java's resource bundles read it.
    {"NotUtf8IsLatin1", "service=caf\xE9\n", {{"service", "caf\xC3\xA9"}}},
    {"NotUtf8AnywhereMakesTheWholeFileLatin1", "a=\xC3\xA9\nb=\xFF\n",
     {{"a", "\xC3\x83\xC2\xA9"}, {"b", "\xC3\xBF"}}},
};

class JavaPropertiesReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(JavaPropertiesReadTest, GivesTree) { expectTree(readJavaProperties, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Syntax, JavaPropertiesReadTest, ::testing::ValuesIn(kReadCases), CaseName());

const std::vector<ErrorCase> kErrorCases = {
    {"ShortUnicodeEscape", "a=\\u12", "line 1, column 3: malformed \\uXXXX escape"},
    {"NonHexUnicodeEscape", "x=1\n\n  key=ab\\uZZZZ\n", "line 3, column 9: malformed \\uXXXX escape"},
    {"UnicodeEscapeInKey", "k\\u00=1", "line 1, column 2: malformed \\uXXXX escape"},
    {"LoneHighSurrogate", "a=\\uD800x", "line 1, column 3: \\u escape holds an unpaired UTF-16 surrogate"},
    {"LoneLowSurrogate", "a=\\uDC00", "line 1, column 3: \\u escape holds an unpaired UTF-16 surrogate"},
    {"HighSurrogateWithoutLowPair", "a=\\uD800\\u0041",
     "line 1, column 3: \\u escape holds an unpaired UTF-16 surrogate"},
    {"ShortUnicodeEscapeContinued", "a=\\u0\\\n  0x", "line 1, column 3: malformed \\uXXXX escape"},
    {"UnicodeEscapeCannotReachPastTheKey", "k\\u00=e9", "line 1, column 2: malformed \\uXXXX escape"},
    {"LoneSurrogateOnContinuedLine", "a=x\\\n  \\uDC00", "line 2, column 3: \\u escape holds an unpaired UTF-16 surrogate"},
};

class JavaPropertiesErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(JavaPropertiesErrorTest, NamesLineAndColumn) { expectError(readJavaProperties, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Syntax, JavaPropertiesErrorTest, ::testing::ValuesIn(kErrorCases), CaseName());

// There is no section here to use up levels, so a key has all 100 to itself.
TEST(JavaPropertiesNestingTest, KeysMayHaveUpToOneHundredLevels) {
  EXPECT_TRUE(read(dottedKey(100) + "=v").has_value());
  const auto result = read("a=1\n" + dottedKey(101) + "=v");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "line 2: key has more than 100 levels");
  EXPECT_FALSE(read(dottedKey(1'000'000) + "=v").has_value());
}

}  // namespace
}  // namespace trellium::config::formats
