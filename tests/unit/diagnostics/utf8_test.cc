#include "diagnostics/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trellium::diagnostics {
namespace {

// What is encoded decodes back, at each boundary of the sequence lengths.
TEST(Utf8, EncodesAndDecodesEveryLength) {
  const std::vector<std::pair<char32_t, std::string>> cases = {
      {0x0, std::string(1, '\0')}, {0x7F, "\x7F"},         {0x80, "\xC2\x80"},          {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},     {0xD7FF, "\xED\x9F\xBF"}, {0xE000, "\xEE\x80\x80"},   {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& [codePoint, bytes] : cases) {
    SCOPED_TRACE(static_cast<unsigned>(codePoint));
    std::string encoded;
    ASSERT_TRUE(appendUtf8(encoded, codePoint));
    EXPECT_EQ(encoded, bytes);
    auto decoded = decodeUtf8(encoded + "tail");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->codePoint, codePoint);
    EXPECT_EQ(decoded->length, bytes.size());
  }
}

TEST(Utf8, RefusesWhatIsNoCharacter) {
  for (char32_t codePoint : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
    std::string out = "kept";
    EXPECT_FALSE(appendUtf8(out, codePoint));
    EXPECT_EQ(out, "kept");
  }
  for (const char* bytes : {"\x80", "\xC1\xBF", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80",
                            "\xE2\x82", "\xE2\x28\xA1"}) {
    SCOPED_TRACE(bytes);
    EXPECT_FALSE(decodeUtf8(bytes).has_value());
    EXPECT_FALSE(isValidUtf8(std::string("ok ") + bytes));
  }
}

TEST(HexDigit, ReadsBothCases) {
  const std::string digits = "0123456789abcdefABCDEF";
  const std::vector<int> values = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
  for (std::size_t i = 0; i < digits.size(); ++i) EXPECT_EQ(hexDigitValue(digits[i]), values[i]) << digits[i];
  for (char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0'}) EXPECT_EQ(hexDigitValue(c), -1) << int(c);
}

}  // namespace
}  // namespace trellium::diagnostics
