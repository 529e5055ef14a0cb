#include <windows.h>

#include <gtest/gtest.h>

#include <regex>

#include "diagnostics/error.h"
#include "diagnostics/system_error.h"
#include "winapi/utf16.h"

namespace trellium::diagnostics::report_test {

constexpr char kMissingDirectory[] = "C:\\no\\such\\trellium-directory";

// A path failure as the program's own change of directory makes it.
[[gnu::noinline]] Error changeDirectory(const std::string& path) {
  if (SetCurrentDirectoryW(winapi::toUtf16(path).c_str())) return {};
  return pathError("chdir", path, GetLastError());
}

struct Loader {
  static constexpr unsigned kWrapLine = __LINE__ + 2;
  [[gnu::noinline]] Error load() {
    Error error = wrapMessage(changeDirectory(kMissingDirectory), "unable to change directory");
    asm volatile("");
    return error;
  }
};

// A function the compiler merges into its caller (always_inline holds at -O0
// too), so the caller's return address stands for two frames.
struct InlinedStack {
  static constexpr unsigned kStackLine = __LINE__ + 1;
  [[gnu::always_inline]] static inline Error stacked() { return addStack(Error::foreign("inlined")); }

  static constexpr unsigned kCallLine = __LINE__ + 2;
  [[gnu::noinline]] static Error caller() {
    Error error = stacked();
    asm volatile("");
    return error;
  }
};

namespace {

TEST(ErrorReport, InlinedFunctionIsAFrameOfItsOwnBeforeItsCaller) {
  std::string full = InlinedStack::caller().fullForm();
  std::smatch frames;
  ASSERT_TRUE(std::regex_search(
      full, frames, std::regex(R"(^inlined\n([^\n]+)\n\t([^\n]+):([0-9]+)\n([^\n]+)\n\t([^\n]+):([0-9]+)\n)")))
      << full;
  // Wine's dbghelp names an inlined function without its namespace and class.
  EXPECT_TRUE(std::string(frames[1]).ends_with("stacked")) << full;
  EXPECT_TRUE(std::string(frames[2]).ends_with("error_report_win_test.cc")) << full;
  EXPECT_EQ(std::stoul(frames[3]), InlinedStack::kStackLine) << full;
  EXPECT_EQ(frames[4], "trellium::diagnostics::report_test::InlinedStack::caller") << full;
  EXPECT_EQ(std::stoul(frames[6]), InlinedStack::kCallLine) << full;
}

TEST(ErrorReport, TwoLayerChangeOfDirectoryError) {
  Error error = Loader().load();
  ASSERT_TRUE(error);
  const std::string cause = std::string("chdir ") + kMissingDirectory + ": " + systemErrorText(ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(error.plainText(), "unable to change directory: " + cause);

  std::string full = error.fullForm();
  ASSERT_TRUE(full.starts_with(cause + "\nunable to change directory\n")) << full;
  // The stack starts at the function that wrapped the error, with the line of
  // the wrapping call, then its callers outward, each name fully qualified.
  std::smatch first;
  std::string stack = full.substr(cause.size() + std::string("\nunable to change directory").size());
  ASSERT_TRUE(std::regex_search(stack, first, std::regex(R"(^\n([^\n]+)\n\t([^\n]+):([0-9]+)\n([^\n]+)\n)")))
      << stack;
  EXPECT_EQ(first[1], "trellium::diagnostics::report_test::Loader::load");
  EXPECT_TRUE(std::string(first[2]).ends_with("error_report_win_test.cc")) << first[2];
  EXPECT_EQ(std::stoul(first[3]), Loader::kWrapLine);
  EXPECT_NE(std::string(first[4]).find("TwoLayerChangeOfDirectoryError"), std::string::npos) << first[4];
}

struct SystemTextCase {
  std::uint32_t code;
  std::vector<std::string> texts;  // as Windows words it, and as Wine does
};

TEST(SystemErrorText, UsesTheSystemsEnglishMessage) {
  const std::vector<SystemTextCase> cases = {
      {ERROR_FILE_NOT_FOUND, {"The system cannot find the file specified.", "File not found."}},
      {ERROR_ACCESS_DENIED, {"Access is denied.", "Access denied."}},
      {ERROR_SERVICE_DOES_NOT_EXIST,
       {"The specified service does not exist as an installed service.", "Service does not exist."}},
      {0x2FFFFFFF, {"winapi error #805306367"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    std::string text = systemErrorText(c.code);
    EXPECT_NE(std::find(c.texts.begin(), c.texts.end(), text), c.texts.end()) << text;
  }
  EXPECT_EQ(pathError("open", "C:\\x\\config.json", ERROR_ACCESS_DENIED).plainText(),
            "open C:\\x\\config.json: " + systemErrorText(ERROR_ACCESS_DENIED));
}

}  // namespace
}  // namespace trellium::diagnostics::report_test
