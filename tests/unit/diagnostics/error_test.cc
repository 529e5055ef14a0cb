/*
 * Checks how Error values carry a text, a system code, a kind and call stacks through layers of
 * wrapping. Roots are made with Error::foreign or Error::fromSystem, and addStack and wrapMessage
 * put layers on top. The tests then compare the one-line plain text with the full form, which also
 * holds the stacks. Since names and paths in a stack depend on the build, most checks count frames
 * with countFrames and do not compare their text.
 */
#include "diagnostics/error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trellium::diagnostics {
namespace {

// Counts the frames of every stack text in a full form: each frame is a name
// line (after a line break, no tab in it) followed by a line with a tab, a
// path, ":" and a line number.
std::size_t countFrames(const std::string& fullForm) {
  // The pieces are views into fullForm, so no text is copied. The last piece has no line break
  // after it and is stored before the loop ends, so even an empty text gives one line.
  std::vector<std::string_view> lines;
  for (std::string_view rest = fullForm;;) {
    std::size_t end = rest.find('\n');
    lines.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  auto isName = [](std::string_view line) { return !line.empty() && line.find('\t') == std::string_view::npos; };
  auto isPlace = [](std::string_view line) {
    if (!line.starts_with('\t')) return false;
    // Tries each colon in turn, because a path may hold one itself: in C:\a.cc:12 the first is
    // followed by a backslash and the second by a digit. An unresolved frame, unknown:0, counts as
    // a place too.
    for (std::size_t colon = line.find(':'); colon != std::string_view::npos; colon = line.find(':', colon + 1)) {
      if (colon + 1 < line.size() && line[colon + 1] >= '0' && line[colon + 1] <= '9') return true;
    }
    return false;
  };
  std::size_t frames = 0;
  // Starts at 1 because a frame's name follows a line break, and stops one short of the end
  // because each name is checked with the line after it. For "deep", "f" and "\ta.cc:7" the count
  // is 1.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    if (isName(lines[i]) && isPlace(lines[i + 1])) ++frames;
  }
  return frames;
}

// Wrapping an empty error gives an empty error, so a caller can wrap a result without first
// testing whether it failed.
TEST(ErrorValue, NoCauseGivesNoError) {
  EXPECT_FALSE(wrapMessage(Error(), "context"));
  EXPECT_FALSE(addStack(Error()));
  EXPECT_EQ(Error().plainText(), "");
  EXPECT_EQ(Error().fullForm(), "");
  EXPECT_EQ(Error().systemCode(), 0u);
  EXPECT_EQ(Error().kind(), ErrorKind::kOther);
}

// Whatever layers an error passes through, callers see the code and the kind
// of its root, and its text is what it was.
TEST(ErrorValue, CodeAndKindTravelThroughEveryLayer) {
  struct Root {
    std::string name;
    Error error;
    std::uint32_t code;
    ErrorKind kind;
  };
  // Errors that did not come from the system have code 0. The code 0xC0000005 has its top bit set,
  // so it would be changed by a trip through a narrower or signed field.
  const std::vector<Root> roots = {
      {"plain foreign", Error::foreign("bad"), 0, ErrorKind::kOther},
      {"foreign with a kind", Error::foreign("line 3: too deep", ErrorKind::kTooDeep), 0, ErrorKind::kTooDeep},
      {"system", Error::fromSystem(5, ErrorKind::kOther, "access is denied"), 5, ErrorKind::kOther},
      {"system with a kind", Error::fromSystem(183, ErrorKind::kAlreadyExists, "exists"), 183,
       ErrorKind::kAlreadyExists},
      {"code beyond 31 bits", Error::fromSystem(0xC0000005u, ErrorKind::kTimedOut, "x"), 0xC0000005u,
       ErrorKind::kTimedOut},
  };
  struct Layering {
    std::string name;
    Error (*apply)(Error);
  };
  const std::vector<Layering> layerings = {
      {"none", [](Error e) { return e; }},
      {"stack", [](Error e) { return addStack(std::move(e)); }},
      {"message", [](Error e) { return wrapMessage(std::move(e), "unable to go on"); }},
      {"message over stack over message",
       [](Error e) { return wrapMessage(addStack(wrapMessage(std::move(e), "inner")), "outer"); }},
  };
  for (const Root& root : roots) {
    for (const Layering& layering : layerings) {
      SCOPED_TRACE(root.name + ", layers: " + layering.name);
      // The root is passed by value, so each layering starts from an untouched copy.
      Error layered = layering.apply(root.error);
      EXPECT_EQ(layered.systemCode(), root.code);
      EXPECT_EQ(layered.kind(), root.kind);
      // Messages are put in front, so the root's text stays at the end.
      EXPECT_TRUE(layered.plainText().ends_with(root.error.plainText())) << layered.plainText();
    }
  }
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
  // The line breaks on both sides make this match the message as a line of its own.
  std::size_t message = full.find("\nunable to load configs\n");
  ASSERT_NE(message, std::string::npos);
  // One stack before the message (from addStack), one after it (from wrapMessage).
  EXPECT_GT(countFrames(full.substr(0, message)), 0u);
  // This part starts with the message's line break, so the message is its second line. It is not
  // counted as a frame, because the line after it is a function name and not a place.
  EXPECT_GT(countFrames(full.substr(message)), 0u);
  EXPECT_FALSE(full.ends_with("\n"));
  EXPECT_EQ(wrapped.plainText().find('\n'), std::string::npos);
}

// Adds the stack at the innermost call, when depth + 1 calls of this function are active. They
// must remain real calls for the stack to be as deep as the test needs.
[[gnu::noinline]] Error errorAtDepth(int depth) {
  if (depth == 0) return addStack(Error::foreign("deep"));
  Error error = errorAtDepth(depth - 1);
  asm volatile("");  // keeps the recursion from becoming a loop
  return error;
}

TEST(ErrorValue, DeepStackKeepsThirtyTwoFrames) {
  // 61 nested calls, from depth 60 down to 0, are well over the limit, so the stack has to be cut
  // off.
  Error error = errorAtDepth(60);
  EXPECT_EQ(countFrames(error.fullForm()), CallStack::kMaxFrames);
}

TEST(CallStack, UnresolvedFramesReadUnknown) {
  // No code is loaded at so low an address, so it resolves to no function or file. The text begins
  // with a line break and ends without one, which lets it follow a message directly.
  CallStack stack({reinterpret_cast<void*>(0x10)});
  EXPECT_EQ(stack.text(), "\nunknown\n\tunknown:0");
}

}  // namespace
}  // namespace trellium::diagnostics
