#include "diagnostics/format.h"

#include <gtest/gtest.h>

#include "diagnostics/quote.h"

namespace trellium::diagnostics {
namespace {

struct QuoteCase {
  std::string name;
  std::string text;
  std::string quoted;
};

TEST(QuoteText, EscapesWhatCannotBePrinted) {
  const std::vector<QuoteCase> cases = {
      {"empty", "", R"("")"},
      {"plain", "yes", R"("yes")"},
      {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
      {"named controls", "\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {"other controls and DEL", std::string("\x01\x1b\x7f", 3), R"("\x01\x1b\x7f")"},
      {"NUL", std::string("a\0b", 3), R"("a\x00b")"},
      {"printable UTF-8 unchanged", "gr\xc3\xbc\xc3\x9f \xe2\x82\xac", "\"gr\xc3\xbc\xc3\x9f \xe2\x82\xac\""},
      {"invalid byte", "a\xff" "b", R"("a\xffb")"},
      {"truncated sequence", "\xe2\x82", R"("\xe2\x82")"},
      {"overlong form", "\xc0\xaf", R"("\xc0\xaf")"},
      {"encoded surrogate", "\xed\xa0\x80", R"("\xed\xa0\x80")"},
      {"C1 control", "\xc2\x85", R"("\u0085")"},
      {"line separator", "\xe2\x80\xa8", R"("\u2028")"},
      {"byte order mark", "\xef\xbb\xbf", R"("\ufeff")"},
      {"astral non-character", "\xf4\x8f\xbf\xbf", R"("\U0010ffff")"},
      {"astral printable", "\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quoteText(c.text), c.quoted);
  }
}

TEST(FormatText, AppliesDirectives) {
  Error cause = Error::foreign("inner");
  Error wrapped = wrapMessage(cause, "outer");
  EXPECT_EQ(sprintf("flag needs an argument: -%s", "service"), "flag needs an argument: -service");
  EXPECT_EQ(sprintf("invalid boolean value %q for -%s: %v", "y\"es", "debug", "parse error"),
            R"(invalid boolean value "y\"es" for -debug: parse error)");
  EXPECT_EQ(sprintf("%d error(s)", 3), "3 error(s)");
  EXPECT_EQ(sprintf("%d", -42L), "-42");
  EXPECT_EQ(sprintf("100%%"), "100%");
  EXPECT_EQ(sprintf("%v|%s", wrapped, wrapped), "outer: inner|outer: inner");
  EXPECT_EQ(sprintf("%+v", wrapped), wrapped.fullForm());
  EXPECT_EQ(sprintf("%+v", cause), "inner");
  EXPECT_EQ(sprintf("Valid actions: %q\n", FormatArg::TextList{"start", "stop"}),
            "Valid actions: [\"start\" \"stop\"]\n");
  EXPECT_EQ(sprintf("%v", FormatArg::TextList{"a", "b"}), "[a b]");
  EXPECT_EQ(sprintf("%v %v", true, 2.5), "true 2.5");
}

TEST(FormatText, ReportsMissingAndExtraValues) {
  EXPECT_EQ(sprintf("a %s b"), "a %!s(MISSING) b");
  EXPECT_EQ(sprintf("a", "x", 1), "a%!(EXTRA x, 1)");
  EXPECT_EQ(sprintf("trailing %"), "trailing %");
}

TEST(PlainPrint, SpacesOnlyBetweenNonTexts) {
  EXPECT_EQ(sprint("Stopped!"), "Stopped!");
  EXPECT_EQ(sprint("a", "b"), "ab");
  EXPECT_EQ(sprint(1, 2), "1 2");
  EXPECT_EQ(sprint("n=", 1, 2, "x"), "n=1 2x");
  EXPECT_EQ(sprint(Error::foreign("boom")), "boom");
  EXPECT_EQ(sprint(Error()), "<nil>");
}

}  // namespace
}  // namespace trellium::diagnostics
