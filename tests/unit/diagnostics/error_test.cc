#include "diagnostics/error.h"

#include <gtest/gtest.h>

#include <regex>

namespace trellium::diagnostics {
namespace {

// Counts the frames of every stack text in a full form: each frame is a name
// line followed by a line with a tab, a path, ":" and a line number.
std::size_t countFrames(const std::string& fullForm) {
  static const std::regex frame(R"(\n[^\n\t]+\n\t[^\n]*:[0-9]+)");
  return static_cast<std::size_t>(
      std::distance(std::sregex_iterator(fullForm.begin(), fullForm.end(), frame), std::sregex_iterator()));
}

TEST(ErrorValue, NoCauseGivesNoError) {
  EXPECT_FALSE(wrapMessage(Error(), "context"));
  EXPECT_FALSE(addStack(Error()));
  EXPECT_EQ(Error().plainText(), "");
  EXPECT_EQ(Error().fullForm(), "");
}

TEST(ErrorValue, ForeignErrorIsItsOwnText) {
  Error error = Error::foreign("access is denied");
  EXPECT_TRUE(error);
  EXPECT_EQ(error.plainText(), "access is denied");
  EXPECT_EQ(error.fullForm(), "access is denied");
}

TEST(ErrorValue, PlainTextReadsOutermostFirstAndFullFormInnermostFirst) {
  Error inner = Error::foreign("While parsing config: line 2: bad");
  Error stacked = addStack(inner);
  Error wrapped = wrapMessage(stacked, "unable to load configs");

  EXPECT_EQ(stacked.plainText(), inner.plainText());
  EXPECT_EQ(wrapped.plainText(), "unable to load configs: While parsing config: line 2: bad");

  std::string full = wrapped.fullForm();
  ASSERT_TRUE(full.starts_with("While parsing config: line 2: bad\n"));
  std::size_t message = full.find("\nunable to load configs\n");
  ASSERT_NE(message, std::string::npos);
  // One stack before the message (from addStack), one after it (from wrapMessage).
  EXPECT_GT(countFrames(full.substr(0, message)), 0u);
  EXPECT_GT(countFrames(full.substr(message)), 0u);
  EXPECT_FALSE(full.ends_with("\n"));
  EXPECT_EQ(wrapped.plainText().find('\n'), std::string::npos);
}

[[gnu::noinline]] Error errorAtDepth(int depth) {
  if (depth == 0) return addStack(Error::foreign("deep"));
  Error error = errorAtDepth(depth - 1);
  asm volatile("");  // keeps the recursion from becoming a loop
  return error;
}

TEST(ErrorValue, DeepStackKeepsThirtyTwoFrames) {
  Error error = errorAtDepth(60);
  EXPECT_EQ(countFrames(error.fullForm()), CallStack::kMaxFrames);
}

TEST(CallStack, UnresolvedFramesReadUnknown) {
  CallStack stack({reinterpret_cast<void*>(0x10)});
  EXPECT_EQ(stack.text(), "\nunknown\n\tunknown:0");
}

}  // namespace
}  // namespace trellium::diagnostics
