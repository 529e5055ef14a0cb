/*
 * Checks the dotenv reader with two tables: documents with the tree they must give, and malformed
 * ones with the place and message of the error. Each table feeds one parameterised suite, so every
 * row runs as a test of its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_cases.h"

namespace trellium::config::formats {
namespace {

using namespace formats::testing;

// A "#" opens a comment only at the start of a line or after a blank, so x#y and #z are values. In
// the byte-order-mark row the literal is split because A is a hex digit and would be taken into
// the escape. The last row gives its length, 6 bytes, since a plain literal would end at the zero
// byte.
const std::vector<ReadCase> kReadCases = {
    {"Empty", "", {}},
    {"Plain", "A=1\nB = two\n  C\t=\t3  \n", {{"A", "1"}, {"B", "two"}, {"C", "3"}}},
    {"EmptyValues", "A=\nB=   \nC= # only a comment\n", {{"A", ""}, {"B", ""}, {"C", ""}}},
    {"KeysKeptWholeAndAsWritten", "db.Host=x\nlog-level=debug\n",
     {{"db.Host", "x"}, {"log-level", "debug"}}},
    {"ExportPrefix", "export A=1\nexport\tB=2\n", {{"A", "1"}, {"B", "2"}}},
    {"VariableNamedExport", "export=1\nexport = 2\n", {{"export", "2"}}},
    {"Comments", "# whole line\n  # indented\nA=1 # after blank\nB=x#y\nC=#z\n",
     {{"A", "1"}, {"B", "x#y"}, {"C", "#z"}}},
    {"SingleQuotedIsLiteral", "A='  a\\n $X \"q\" # not comment '\n",
     {{"A", "  a\\n $X \"q\" # not comment "}}},
    {"DoubleQuotedEscapes", "A=\"a\\nb\\tc\\\"d\\\\e\"\n", {{"A", "a\nb\tc\"d\\e"}}},
    {"DoubleQuotedKeepsOtherBackslashes", "A=\"C:\\dir\\x\"\n", {{"A", "C:\\dir\\x"}}},
    {"DoubleQuotedOverLines", "A=\"one\n  two\r\nthree\"\nB=1\n", {{"A", "one\n  two\nthree"}, {"B", "1"}}},
    {"SingleQuotedOverLines", "A='one\ntwo'\n", {{"A", "one\ntwo"}}},
    {"QuotedThenComment", "A=\"x # y\" # comment\nB='z'   \n", {{"A", "x # y"}, {"B", "z"}}},
    {"RepeatedKeyLastWins", "A=1\nA=2\n", {{"A", "2"}}},
    {"LineEndings", "A=1\r\nB=2\rC=3", {{"A", "1"}, {"B", "2"}, {"C", "3"}}},
    {"ByteOrderMark", "\xEF\xBB\xBF" "A=1\n", {{"A", "1"}}},
    {"NotUtf8IsLatin1", std::string("A=\xFF\0z\n", 6), {{"A", std::string("\xC3\xBF\0z", 4)}}},
};

class DotenvReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(DotenvReadTest, GivesTree) { expectTree(readDotenv, GetParam()); }

// Googletest needs the names from CaseName() to be unique within the suite and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Syntax, DotenvReadTest, ::testing::ValuesIn(kReadCases), CaseName());

const std::vector<ErrorCase> kErrorCases = {
    {"NoEquals", "FOO", "line 1, column 4: expected '=' after key, found the end of the line"},
    {"ExportWithoutValue", "export FOO\n",
     "line 1, column 11: expected '=' after key, found the end of the line"},
    {"SpaceInsideKey", "A=1\nFOO BAR=1", "line 2, column 5: expected '=' after key, found 'B'"},
    {"BadKeyCharacter", "FOO$=1", "line 1, column 4: expected '=' after key, found '$'"},
    {"NoKey", "=1", "line 1, column 1: expected a variable name, found '='"},
    {"UnclosedDoubleQuote", "A=1\nB=\"abc\nmore", "line 2, column 3: double-quoted value is not closed"},
    {"UnclosedSingleQuote", "A='x", "line 1, column 3: single-quoted value is not closed"},
    {"EscapedQuoteDoesNotClose", "A=\"x\\\"", "line 1, column 3: double-quoted value is not closed"},
    {"TextAfterClosingQuote", "A=\"x\ny\" z",
     "line 2, column 4: expected a comment or the end of the line after the closing quote, "
     "found 'z'"},
};

class DotenvErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(DotenvErrorTest, NamesLineAndColumn) { expectError(readDotenv, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Syntax, DotenvErrorTest, ::testing::ValuesIn(kErrorCases), CaseName());

}  // namespace
}  // namespace trellium::config::formats
