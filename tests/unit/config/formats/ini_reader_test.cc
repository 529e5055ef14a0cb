/*
 * Checks how readIni turns sections and entries into a tree of strings, and where it says a
 * malformed line goes wrong. Rows of input with their expected tree or message run through the
 * shared helpers, one gtest case for each row. A last test measures the depth limit, which a
 * section's name and its key share. Many rows turn on indentation and blank lines, so the blanks
 * inside their inputs are part of what is tested.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_cases.h"

namespace trellium::config::formats {
namespace {

using namespace formats::testing;

ReadResult read(const std::string& text) { return readText(readIni, text); }

// A line indented deeper than its key's line continues the value, even if it looks like an entry;
// one indented equally is a new entry. Comment lines in between add nothing, but blank lines are
// kept once more text follows: "a", three blank lines and "v" give "a\n\n\n\nv". Sections without
// entries leave no trace in the tree, as [t] shows. When a.b holds a value and is also a section,
// the value moves to the top level under the joined key "a.b". The Latin-1 row passes its lengths,
// 12 and 4, because both texts hold a zero byte.
const std::vector<ReadCase> kReadCases = {
    {"Empty", "", {}},
    {"EntriesBeforeAnyHeaderGoToDefault", "a=1\n[s]\nb=2\n",
     {{"DEFAULT", Map{{"a", "1"}}}, {"s", Map{{"b", "2"}}}}},
    {"ExplicitDefaultMergesWithImplicit", "a=1\n[DEFAULT]\nb=2\n", {{"DEFAULT", Map{{"a", "1"}, {"b", "2"}}}}},
    {"Separators", "[s]\na = 1\nb: 2\nc=x=y\nd:e=f\n",
     {{"s", Map{{"a", "1"}, {"b", "2"}, {"c", "x=y"}, {"d", "e=f"}}}}},
    {"SectionNamesAndKeysSplitAtDots", "[ a.b ]\nc.d = 1\n",
     {{"a", Map{{"b", Map{{"c", Map{{"d", "1"}}}}}}}}},
    {"EmptyValue", "[s]\na =\nb = ; comment\n", {{"s", Map{{"a", ""}, {"b", ""}}}}},
    {"Comments", "; semi\n# hash\n  ; indented\n[s] ; after header\na = 1 ; after value\nb = 2\t# tab\n",
     {{"s", Map{{"a", "1"}, {"b", "2"}}}}},
    {"CommentCharactersWithoutBlankStay", "[s]\nurl = http://h/p#frag\nlist = a;b\n",
     {{"s", Map{{"url", "http://h/p#frag"}, {"list", "a;b"}}}}},
    {"QuotedValues", "[s]\na = \"  padded ; not # comment  \"\nb = \"C:\\dir\\\" ; c\nc = \"\"\n",
     {{"s", Map{{"a", "  padded ; not # comment  "}, {"b", "C:\\dir\\"}, {"c", ""}}}}},
    {"QuoteInsideUnquotedValueStays", "[s]\na = say \"hi\"\n", {{"s", Map{{"a", "say \"hi\""}}}}},
    {"RepeatedKeyLastWinsAndSectionsMerge", "[s]\na=1\nb=1\n[t]\n[s]\na=2\n",
     {{"s", Map{{"a", "2"}, {"b", "1"}}}}},
    {"ContinuationLines", "[s]\nkey = first\n  second ; note\n\tthird\nnext = x\n",
     {{"s", Map{{"key", "first\nsecond\nthird"}, {"next", "x"}}}}},
    {"CommentLineInsideContinuationIsPassedOver", "[s]\nkey = first\n  ; comment line\n  b = 2\n",
     {{"s", Map{{"key", "first\nb = 2"}}}}},
    {"CommentAtColumnZeroInsideContinuation", "[s]\nk = a\n# c\n    v\n; d\n  w\n", {{"s", Map{{"k", "a\nv\nw"}}}}},
    {"CommentLineDoesNotMakeKeyOfContinuation", "[service]\nk = a\n    # c\n    pragma: no cover\n",
     {{"service", Map{{"k", "a\npragma: no cover"}}}}},
    {"CommentThenEntryEndsValue", "[s]\nk = a\n    # c\nj = b\n", {{"s", Map{{"k", "a"}, {"j", "b"}}}}},
    {"EmptyFirstLineThenCommentAndContinuation",
     "[pytest]\nfilterwarnings =\n    # treat all warnings as errors\n    error\n",
     {{"pytest", Map{{"filterwarnings", "\nerror"}}}}},
    {"ContinuationOfEmptyValue", "[s]\nkey =\n  a\n  b\n", {{"s", Map{{"key", "\na\nb"}}}}},
    {"EquallyIndentedEntriesAreSeparate", "[s]\n  a = 1\n  b = 2\n", {{"s", Map{{"a", "1"}, {"b", "2"}}}}},
    {"BlankLineInsideContinuationIsKept", "[s]\na = 1\n\n  b = 2\n", {{"s", Map{{"a", "1\n\nb = 2"}}}}},
    {"SeveralBlankAndWhitespaceLinesKept", "[s]\nk = a\n\n \t \n\n    v\n", {{"s", Map{{"k", "a\n\n\n\nv"}}}}},
    {"BlankLinesBeforeEmptyValuesContinuation", "[s]\nk =\n\n    v\n", {{"s", Map{{"k", "\n\nv"}}}}},
    {"TrailingBlankLinesDropped", "[s]\nk = a\n    v\n\n\n[t]\nx = 1\n\n",
     {{"s", Map{{"k", "a\nv"}}}, {"t", Map{{"x", "1"}}}}},
    {"BlankLinesAfterEmptyValueDropped", "[s]\nk =\n\n\nj = b\n", {{"s", Map{{"k", ""}, {"j", "b"}}}}},
    {"BlankAndCommentLinesInsideContinuationCrlf", "[s]\r\nk = a\r\n    # c\r\n\r\n    v\r\n",
     {{"s", Map{{"k", "a\n\nv"}}}}},
    {"SectionValueThenLongerKeyKeepsBoth", "[a]\nb = 1\n[a.b]\nc = 2\n",
     {{"a.b", "1"}, {"a", Map{{"b", Map{{"c", "2"}}}}}}},
    {"LineEndingsAndByteOrderMark", "\xEF\xBB\xBF[s]\r\na = 1\r\nb = 2\rc = 3",
     {{"s", Map{{"a", "1"}, {"b", "2"}, {"c", "3"}}}}},
    {"NotUtf8IsLatin1", std::string("[s]\na = \xFF\0z\n", 12), {{"s", Map{{"a", std::string("\xC3\xBF\0z", 4)}}}}},
};

class IniReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, GivesTree) { expectTree(readIni, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Syntax, IniReadTest, ::testing::ValuesIn(kReadCases), CaseName());

// Where something is missing, the column is the one just after the text that is there: "[s" names
// column 3, and "   bad line  " names 12, after 3 blanks and 8 characters, with trailing blanks
// ignored. In the row with the empty section name, the header is indented exactly as far as the
// entry above it; any deeper and it would count as a continuation of that value.
const std::vector<ErrorCase> kErrorCases = {
    {"UnclosedHeader", "[s", "line 1, column 3: expected ']' to close the section header"},
    {"ColumnsCountCharacters", "[s\xC3\xA9", "line 1, column 4: expected ']' to close the section header"},
    {"EmptySectionName", "  a=1\n\n  [ ]", "line 3, column 3: section name is empty"},
    {"TextAfterHeader", "[s] x", "line 1, column 5: unexpected text after the section header"},
    {"NoSeparator", "[s]\n\n   bad line  ", "line 3, column 12: expected '=' or ':' after key"},
    {"NoKey", "[s]\n = 1", "line 2, column 2: expected a key before '='"},
    {"UnclosedQuote", "[s]\na = \"x", "line 2, column 5: quoted value is not closed"},
    {"TextAfterQuote", "[s]\na = \"x\" y", "line 2, column 9: unexpected text after the quoted value"},
};

class IniErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(IniErrorTest, NamesLineAndColumn) { expectError(readIni, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Syntax, IniErrorTest, ::testing::ValuesIn(kErrorCases), CaseName());

// The limit holds for the sum, so neither part can be judged alone: 60 + 40 levels pass and 60 +
// 41 do not.
TEST(IniNestingTest, SectionAndKeyMayHaveUpToOneHundredLevelsTogether) {
  EXPECT_TRUE(read("[" + dottedKey(60) + "]\n" + dottedKey(40) + " = v\n").has_value());

  const auto tooDeepKey = read("[" + dottedKey(60) + "]\n" + dottedKey(41) + " = v\n");
  ASSERT_FALSE(tooDeepKey.has_value());
  // The message names the key's line, not the header's, as the header alone was still within the
  // limit. It has no column.
  EXPECT_EQ(tooDeepKey.error(), "line 2: section and key have more than 100 levels together");

  // No entry follows, yet the header is refused by itself: with 100 levels used up, even a key of
  // one level would make 101.
  const auto tooDeepSection = read("[" + dottedKey(100) + "]\n");
  ASSERT_FALSE(tooDeepSection.has_value());
  EXPECT_EQ(tooDeepSection.error(), "line 1: section and key have more than 100 levels together");

  // Without a header the key falls under DEFAULT, so this covers the depth check for entries that
  // stand before a section.
  EXPECT_FALSE(read(dottedKey(1'000'000) + " = v\n").has_value());
}

}  // namespace
}  // namespace trellium::config::formats
