/*
 * Feeds readHcl small documents and checks either the whole tree it gives or the exact message it
 * refuses them with. Two tables of rows drive two parameterised suites, where each row's input
 * passes through the shared helpers that read and compare. The nesting tests build their input in
 * code instead, just inside and just outside the limit, and then far beyond it. Places in messages
 * count lines and characters from 1, so a change to a row's spacing or line breaks also moves the
 * place its message must name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_cases.h"

namespace trellium::config::formats {
namespace {

using namespace formats::testing;

// Serves the nesting tests, which look at the result themselves; the table tests hand readHcl to
// the shared helpers instead. The unnamed namespace lets the other reader tests use the same names
// for their own function and tables.
ReadResult read(const std::string& text) { return readText(readHcl, text); }

// Raw strings hold rows whose backslashes the reader itself must see: there \n is two characters,
// in an ordinary literal a line break. The lowest integer is written as a subtraction because
// 9223372036854775808 alone does not fit a signed 64-bit type. A leading 0 makes an integer octal,
// so 017 is 1 * 8 + 7 = 15, while 08.5 is a float and stays decimal. One block gives a Map and its
// repetition a List, but an attribute of that name in between discards what came before: a { x = 1
// }, a = 2, a { y = 3 } leaves only y.
const std::vector<ReadCase> kReadCases = {
    {"EmptyDocument", "", {}},
    {"CommentsOnly", "# hash\n// slashes\n/* block\n   over lines */\n", {}},
    {"ScalarKinds",
     "s = \"text\"\ni = 42\nn = -7\nhex = 0x1F\nf = 2.5\ne = 1e3\nneg = -0.5E-1\nyes = true\n"
     "no = false\n",
     {{"s", "text"}, {"i", 42}, {"n", -7}, {"hex", 31}, {"f", 2.5}, {"e", 1000.0},
      {"neg", -0.05}, {"yes", true}, {"no", false}}},
    {"IntegerLimits", "max = 9223372036854775807\nmin = -9223372036854775808\n",
     {{"max", Value(std::int64_t{9223372036854775807})},
      {"min", Value(std::int64_t{-9223372036854775807 - 1})}}},
    {"StringEscapes", R"(s = "q\" b\\ n\n t\t u\u00e9 U\U0001F600")",
     {{"s", "q\" b\\ n\n t\t u\xC3\xA9 U\xF0\x9F\x98\x80"}}},
    {"InterpolationKeptAsWritten", R"(s = "${lookup(var.m, "k")}-${x}")",
     {{"s", R"(${lookup(var.m, "k")}-${x})"}}},
    {"ColonAndQuotedKey", "a: 1\n\"my key\" = 2\n", {{"a", 1}, {"my key", 2}}},
    {"DottedIdentifierStaysWhole", "a.b-c = 1\n", {{"a.b-c", 1}}},
    {"CommasBetweenItems", "a = 1, b = 2,\n", {{"a", 1}, {"b", 2}}},
    {"Lists", "l = [1, \"two\", true, [3],]\nempty = []\nlines = [\n  1,\n  2\n]\n",
     {{"l", List{1, "two", true, List{3}}}, {"empty", List{}}, {"lines", List{1, 2}}}},
    {"Objects", "o = {\n  a = 1, b: \"x\"\n  c { d = 2 }\n  e = { f = [] }\n}\n",
     {{"o", Map{{"a", 1}, {"b", "x"}, {"c", Map{{"d", 2}}}, {"e", Map{{"f", List{}}}}}}}},
    {"ListOfObjects", "l = [{ a = 1 }, { b = 2 }]\n", {{"l", List{Map{{"a", 1}}, Map{{"b", 2}}}}}},
    {"Block", "server {\n  port = 80\n}\n", {{"server", Map{{"port", 80}}}}},
    {"LabelledBlock", "service \"web\" \"blue\" {\n  x = 1\n}\n",
     {{"service", Map{{"web", Map{{"blue", Map{{"x", 1}}}}}}}}},
    {"UnquotedLabel", "resource kind name { a = 1 }\n",
     {{"resource", Map{{"kind", Map{{"name", Map{{"a", 1}}}}}}}}},
    {"BlocksWithDifferentLabelsShareTheirName", "svc \"a\" { x = 1 }\nsvc \"b\" { y = 2 }\n",
     {{"svc", Map{{"a", Map{{"x", 1}}}, {"b", Map{{"y", 2}}}}}}},
    {"RepeatedBlockBecomesList", "rule { port = 80 }\nrule { port = 443 }\nrule {}\n",
     {{"rule", List{Map{{"port", 80}}, Map{{"port", 443}}, Map{}}}}},
    {"RepeatedLabelledBlockBecomesList", "svc \"a\" { x = 1 }\nsvc \"a\" { x = 2 }\n",
     {{"svc", Map{{"a", List{Map{{"x", 1}}, Map{{"x", 2}}}}}}}},
    {"RepeatedBlocksInsideABlock", "outer {\n  in { a = 1 }\n  in { a = 2 }\n}\n",
     {{"outer", Map{{"in", List{Map{{"a", 1}}, Map{{"a", 2}}}}}}}},
    {"AttributeRedefinedLaterWins", "a = 1\na = \"two\"\n", {{"a", "two"}}},
    {"AttributeAfterBlockWins", "a { x = 1 }\na = 2\na { y = 3 }\n", {{"a", Map{{"y", 3}}}}},
    {"BlockAfterAttributeWins", "a = [1]\na { x = 1 }\n", {{"a", Map{{"x", 1}}}}},
    {"BlocksWithLabelsOfDifferentCountApart", "svc \"a\" \"b\" { x = 1 }\nsvc \"c\" { y = 2 }\n",
     {{"svc", Map{{"a", Map{{"b", Map{{"x", 1}}}}}, {"c", Map{{"y", 2}}}}}}},
    {"AttributeBetweenBlocksOfAnotherShape", "a \"x\" { b = 1 }\na = 2\na { c = 3 }\n", {{"a", Map{{"c", 3}}}}},
    {"Heredoc", "h = <<EOF\n  keeps\nindent\nEOF\nnext = 1\n",
     {{"h", "  keeps\nindent\n"}, {"next", 1}}},
    // <<- removes the closing line's indentation from every line, only when
    // every line (a blank one too) starts with it; else the text stays.
    {"IndentedHeredoc", "h = <<-EOT\n    one\n      two\n    EOT\n", {{"h", "one\n  two\n"}}},
    {"IndentedHeredocByTheClosingLine", "h = <<-EOF\n    a\n      b\n  EOF\n", {{"h", "  a\n    b\n"}}},
    {"IndentedHeredocWithBlankLineStays", "h = <<-EOT\n    one\n\n    two\n    EOT\n",
     {{"h", "    one\n\n    two\n"}}},
    {"IndentedHeredocWithLessIndentedLineStays", "h = <<-EOT\n    a\n  b\n    EOT\n", {{"h", "    a\n  b\n"}}},
    {"HeredocKeepsIndentOfClosingLine", "h = <<EOF\nx\n  EOF\n", {{"h", "x\n  "}}},
    {"EmptyHeredoc", "h = <<EOF\nEOF\n", {{"h", ""}}},
    {"HeredocMarkerMustBeWholeLine", "h = <<EOF\nEOF x\nEOFX\nEOF \nEOF\n", {{"h", "EOF x\nEOFX\nEOF \n"}}},
    {"HeredocInList", "l = [<<EOF\nx\nEOF\n, 2]\n", {{"l", List{"x\n", 2}}}},
    {"WindowsLineEndingsAndByteOrderMark", "\xEF\xBB\xBFh = <<EOF\r\nx\r\nEOF\r\na = 1\r\n",
     {{"h", "x\n"}, {"a", 1}}},
    {"CommentsBetweenTokens", "a /* c */ = # c\n 1 // c\n", {{"a", 1}}},
    // Not UTF-8: the file is ISO-8859-1.
    {"NotUtf8IsLatin1", "s = \"caf\xE9\"\n", {{"s", "caf\xC3\xA9"}}},
    {"OctalAfterLeadingZero", "a = 017\nb = -017\nc = 0\nd = 00\n", {{"a", 15}, {"b", -15}, {"c", 0}, {"d", 0}}},
    {"FloatsWithoutDigitsOnOneSide", "a = .5\nb = 1.\nc = 1.e2\nd = 08.5\n",
     {{"a", 0.5}, {"b", 1.0}, {"c", 100.0}, {"d", 8.5}}},
    {"OctalAndHexEscapes", R"(s = "\101\x41\x7a")", {{"s", "AAz"}}},
    {"ByteEscapesGiveBytes", R"(s = "caf\351 caf\xe9")", {{"s", "caf\xE9 caf\xE9"}}},
    {"SurrogateEscapeGivesReplacementCharacter", R"(s = "\ud800")", {{"s", "\xEF\xBF\xBD"}}},
    {"LineBreakInsideInterpolation", "s = \"${a(\n1)}\"\n", {{"s", "${a(\n1)}"}}},
    {"EscapedQuoteInsideInterpolationKept", R"(s = "${a(\"x\")}")", {{"s", R"(${a(\"x\")})"}}},
    {"ListCommas", "a = [1,,2]\nb = [,1]\nc = [[1] [2]]\n",
     {{"a", List{1, 2}}, {"b", List{1}}, {"c", List{List{1}, List{2}}}}},
    {"LoneCarriageReturnIsNoLineEnd", "# c\rb = 2\ns = \"a\rb\"\n", {{"s", "a\rb"}}},
};

// Needs no members, since a row carries all its test uses. A gtest suite has one parameter type,
// which is why rows with an expected tree and rows with an expected message have separate classes.
class HclReadTest : public ::testing::TestWithParam<ReadCase> {};

// A refused document ends the test with the reader's message before the tree is touched. The trees
// are then compared as text from showValue, so a mismatch prints both in readable form.
TEST_P(HclReadTest, GivesTree) { expectTree(readHcl, GetParam()); }

// CaseName turns the row's name into the last part of the test's name, as in
// Syntax/HclReadTest.GivesTree/EmptyDocument. gtest therefore needs row names that are unique
// within the table and made of letters, digits and underscores, without blanks.
INSTANTIATE_TEST_SUITE_P(Syntax, HclReadTest, ::testing::ValuesIn(kReadCases), CaseName());

// Repeats a text of several bytes, which the count constructor of std::string cannot do, as it
// takes a single char. The row on long names needs this for a two-byte character: "a" and 20 of
// them make 21 characters, so the number after the blank stands at column 23. The message keeps
// "a" and 19 of them, 39 whole bytes, so its cut does not split a character.
std::string repeat(std::string_view text, std::size_t times) {
  std::string repeated;
  for (std::size_t i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// Something left open is reported where it opens, not where the input ends: "a = [1,\n" names
// column 5, the bracket. The NUL row passes its length, 5, because a string made from the bare
// literal would stop before the zero byte. Clashing blocks are reported at the later one, and the
// message also names the place of the earlier one; where several earlier blocks clash, as with s
// "a" twice and s "b", it is the first. A block's name and at most three labels are shown, then
// dots.
const std::vector<ErrorCase> kErrorCases = {
    {"MissingValue", "a = ", "line 1, column 5: expected a value, found the end of the input"},
    {"MissingEquals", "a 1", "line 1, column 3: expected '=' or '{' after 'a', found a number"},
    {"EqualsAfterLabels", "a \"b\" = 1",
     "line 1, column 7: expected '{' after the block labels, found '='"},
    {"StrayClosingBrace", "a = 1\n}", "line 2, column 1: expected a key, found '}'"},
    {"BareWordValue", "a = yes", "line 1, column 5: expected a value, found identifier 'yes'"},
    {"UnexpectedCharacter", "a = @", "line 1, column 5: unexpected '@'"},
    {"NulByte", std::string("a = \0", 5), "line 1, column 5: unexpected byte 0x00"},
    {"UnclosedString", "a = \"abc\nb = 1", "line 1, column 5: string is not closed on its line"},
    {"UnclosedInterpolation", "a = \"${x(\"y\")\"", "line 1, column 5: string is not closed on its line"},
    {"UnknownEscape", R"(a = "x\q")", "line 1, column 7: unknown escape sequence: backslash before 'q'"},
    {"ShortUnicodeEscape", R"(a = "\u12")", "line 1, column 6: expected 4 hex digits after \\u"},
    {"OctalEscapeAboveByte", R"(a = "\777")", "line 1, column 6: octal escape is above \\377"},
    {"ShortOctalEscape", R"(a = "\18")", "line 1, column 6: expected 3 octal digits after \\"},
    {"ShortHexEscape", R"(a = "\x4")", "line 1, column 6: expected 2 hex digits after \\x"},
    {"BadEscapeInsideInterpolation", R"(a = "${f(\q)}")", "line 1, column 10: unknown escape sequence: backslash before 'q'"},
    {"OctalDigit8", "service = 08", "line 1, column 11: invalid octal number: a leading 0 makes the digits octal"},
    {"MinusBeforePoint", "a = -.5", "line 1, column 5: expected a digit after '-'"},
    {"EscapeBeyondUnicode", R"(a = "\U00110000")", "line 1, column 6: escape does not name a Unicode character"},
    {"ListWithoutComma", "a = [1 2]",
     "line 1, column 8: expected ',' or ']' after a list element, found a number"},
    {"UnclosedList", "a = [1,\n", "line 1, column 5: '[' is not closed"},
    {"UnclosedBlock", "x {\n  a = 1\n", "line 1, column 3: '{' is not closed"},
    {"UnclosedComment", "a = 1\n  /* never", "line 2, column 3: comment is not closed"},
    {"UnclosedHeredoc", "a = <<EOF\ntext\n", "line 1, column 5: heredoc has no closing line 'EOF'"},
    {"HeredocWithoutMarker", "a = << EOF\n", "line 1, column 7: expected a marker name after '<<'"},
    {"HeredocMarkerNotAlone", "a = <<EOF x\nEOF\n",
     "line 1, column 10: expected a line break after the heredoc marker"},
    {"LettersAfterNumber", "a = 12ab", "line 1, column 5: invalid number: 'a' follows its digits"},
    {"MinusWithoutDigits", "a = -x", "line 1, column 5: expected a digit after '-'"},
    {"IntegerTooLarge", "a = 9223372036854775808", "line 1, column 5: number out of range"},
    {"FloatTooLarge", "a = 1e999", "line 1, column 5: number out of range"},
    {"ColumnsCountCharacters", "\"\xC3\xA9\xC3\xA9\" 1", "line 1, column 6: expected '=' or '{' after '\xC3\xA9\xC3\xA9', found a number"},
    {"LongNameCutShortAtACharacter", "a" + repeat("\xC3\xA9", 20) + " 1",
     "line 1, column 23: expected '=' or '{' after 'a" + repeat("\xC3\xA9", 19) +
         "...', found a number"},
    {"ErrorOnLaterLine", "a = 1\nb {\n  c = [1, =]\n}\n",
     "line 3, column 11: expected a value, found '='"},
    // A block whose labels begin another's of the same name would hide it
    // or be hidden; both places are named.
    {"PlainBlockAfterLabelledOne", "foo \"baz\" {\n  a = 1\n}\nfoo {\n  b = 2\n}\n",
     "line 4, column 1: block 'foo' clashes with block 'foo' 'baz' at line 1, column 1: of two blocks of one "
     "name, neither may have all the other's labels and more"},
    {"LabelledBlockAfterPlainOne", "foo {\n  b = 2\n}\n  foo \"baz\" {\n  a = 1\n}\n",
     "line 4, column 3: block 'foo' 'baz' clashes with block 'foo' at line 1, column 1: of two blocks of one "
     "name, neither may have all the other's labels and more"},
    {"FewerLabelsAfterMore", "svc \"a\" \"b\" { x = 1 }\nsvc \"a\" { y = 2 }\n",
     "line 2, column 1: block 'svc' 'a' clashes with block 'svc' 'a' 'b' at line 1, column 1: of two blocks of "
     "one name, neither may have all the other's labels and more"},
    {"PlainBlockAfterRepeatedLabelledOnes", "s \"a\" {}\ns \"a\" {}\ns \"b\" {}\ns {}\n",
     "line 4, column 1: block 's' clashes with block 's' 'a' at line 1, column 1: of two blocks of one name, "
     "neither may have all the other's labels and more"},
    {"BlocksOfAnotherShapeInsideABlock", "outer {\n  inner \"x\" { a = 1 }\n  inner { b = 2 }\n}\n",
     "line 3, column 3: block 'inner' clashes with block 'inner' 'x' at line 2, column 3: of two blocks of one "
     "name, neither may have all the other's labels and more"},
    {"LongLabelsShownInPart", "b \"1\" \"2\" \"3\" \"4\" \"5\" {}\nb \"1\" {}\n",
     "line 2, column 1: block 'b' '1' clashes with block 'b' '1' '2' '3' ... at line 1, column 1: of two blocks "
     "of one name, neither may have all the other's labels and more"},
};

class HclErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// The message must match in full, place and wording, so rewording an error in the reader means
// changing its rows here too. A document that is read after all fails the test and prints the tree
// it gave.
TEST_P(HclErrorTest, NamesLineAndColumn) { expectError(readHcl, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Syntax, HclErrorTest, ::testing::ValuesIn(kErrorCases), CaseName());

// Nesting is bounded so that no file can exhaust the stack, whether it
// nests values, blocks or block labels.
class HclNestingTest : public ::testing::Test {
 protected:
  // Gives "a = " and then depth lists, one inside the other. The prefix is four characters long,
  // so the list numbered n opens at column n + 4, which is how the expected column below comes
  // about.
  static std::string nestedLists(std::size_t depth) {
    return "a = " + std::string(depth, '[') + std::string(depth, ']');
  }
  // Gives one empty block with count labels, such as "b l l {}" for 2. The tree gets a Map for the
  // block's name and one more for each label, so labels alone can make it deep although the text
  // holds a single pair of braces.
  static std::string labels(std::size_t count) {
    std::string text = "b";
    for (std::size_t i = 0; i < count; ++i) text += " l";
    return text + " {}";
  }
};

TEST_F(HclNestingTest, AcceptsTheDeepestAllowedTree) {
  // The document is level 1, so 99 lists reach level 100.
  EXPECT_TRUE(read(nestedLists(99)).has_value());
  // The document is level 1, the Map under b is level 2 and each label adds one: 2 + 98 = 100.
  EXPECT_TRUE(read(labels(98)).has_value());
}

// The inputs are one step longer than the accepted ones, so the two tests together pin the limit
// exactly. ASSERT_FALSE comes before each use of error(), which has a message to give only when
// reading failed.
TEST_F(HclNestingTest, RejectsOneLevelMore) {
  const auto lists = read(nestedLists(100));
  ASSERT_FALSE(lists.has_value());
  // The hundredth list would be level 101, and its bracket stands at 4 + 100 = 104.
  EXPECT_EQ(lists.error(), "line 1, column 104: nesting deeper than 100 levels");
  const auto blockLabels = read(labels(99));
  ASSERT_FALSE(blockLabels.has_value());
  // The place is that of the opening brace, not of the label that is one too many: "b" takes 1
  // column, 99 labels with their blanks take 198, and after one more blank the brace is at 201.
  EXPECT_EQ(blockLabels.error(), "line 1, column 201: nesting deeper than 100 levels");
}

// Each input goes far past the limit, so a reader that recursed without a bound would run out of
// stack and take the whole test program down. Just the refusal is checked, not its message, since
// these texts break other rules as well: the second begins with a brace where a key belongs, and
// the last two are never closed.
TEST_F(HclNestingTest, HostileDepthIsAnErrorNotACrash) {
  EXPECT_FALSE(read(nestedLists(1'000'000)).has_value());
  EXPECT_FALSE(read(std::string(1'000'000, '{')).has_value());
  std::string objects = "a = ";
  for (int i = 0; i < 100'000; ++i) objects += "{ b = ";
  EXPECT_FALSE(read(objects).has_value());
  // Each step opens an interpolation and a new string inside it, so strings and interpolations
  // nest in turn within what began as one value. This depth comes from scanning a string, not from
  // the levels of the tree.
  std::string interpolations = "a = \"";
  for (int i = 0; i < 100'000; ++i) interpolations += "${\"";
  EXPECT_FALSE(read(interpolations).has_value());
}

}  // namespace
}  // namespace trellium::config::formats
