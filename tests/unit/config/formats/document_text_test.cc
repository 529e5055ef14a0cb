// The one rule for bytes that are not UTF-8, the same in every format: a
// document that is not valid UTF-8 is read as ISO-8859-1.
#include <gtest/gtest.h>

#include <string>

#include "config/formats/document_text.h"
#include "diagnostics/utf8.h"
#include "reader_cases.h"

namespace trellium::config::formats {
namespace {

using namespace formats::testing;
using diagnostics::isValidUtf8;

std::string documentText(const std::string& bytes) {
  return std::string(DocumentText(bytes).view());
}

TEST(DocumentTextTest, Utf8StaysAsItIs) {
  EXPECT_EQ(documentText("caf\xC3\xA9 \xF0\x9F\x98\x80"), "caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(documentText("\xEF\xBB\xBF" "a"), "\xEF\xBB\xBF" "a");
  EXPECT_EQ(documentText(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(DocumentTextTest, AnythingElseIsLatin1) {
  EXPECT_EQ(documentText("caf\xE9"), "caf\xC3\xA9");
  // One stray byte makes the whole document Latin-1, UTF-8 look-alikes too.
  EXPECT_EQ(documentText("\xC3\xA9 \xFF"), "\xC3\x83\xC2\xA9 \xC3\xBF");
  // The byte-order mark stays one, for the readers to skip.
  EXPECT_EQ(documentText("\xEF\xBB\xBF" "\xE9"), "\xEF\xBB\xBF" "\xC3\xA9");
}

TEST(DocumentTextTest, ValidUtf8IsStrict) {
  EXPECT_TRUE(isValidUtf8(""));
  EXPECT_TRUE(isValidUtf8("\x7F \xC2\x80 \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF"));
  EXPECT_FALSE(isValidUtf8("\x80"));              // continuation byte alone
  EXPECT_FALSE(isValidUtf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(isValidUtf8("\xE0\x9F\xBF"));      // overlong
  EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
  EXPECT_FALSE(isValidUtf8("\xF5\x80\x80\x80"));
  EXPECT_FALSE(isValidUtf8("\xE2\x82"));          // cut short
  EXPECT_FALSE(isValidUtf8("\xE2\x28\xA1"));
}

TEST(DocumentTextTest, EveryReaderFollowsTheRule) {
  const Map expected{{"a", "caf\xC3\xA9"}};
  expectTree(readJson, {"json", "{\"a\": \"caf\xE9\"}", expected});
  expectTree(readToml, {"toml", "a = \"caf\xE9\"", expected});
  expectTree(readYaml, {"yaml", "a: caf\xE9", expected});
  expectTree(readHcl, {"hcl", "a = \"caf\xE9\"", expected});
  expectTree(readJavaProperties, {"properties", "a=caf\xE9", expected});
  expectTree(readIni, {"ini", "[s]\na = caf\xE9", {{"s", expected}}});
  expectTree(readDotenv, {"dotenv", "a=caf\xE9", expected});
}

}  // namespace
}  // namespace trellium::config::formats
