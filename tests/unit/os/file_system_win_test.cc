#include <windows.h>

#include <gtest/gtest.h>

#include "diagnostics/system_error.h"
#include "os/environment.h"
#include "os/file_system.h"
#include "unit/support/scratch_dir.h"
#include "winapi/utf16.h"

namespace trellium::os {
namespace {

using testing::ScratchDir;
using testing::toUtf8;

const std::string kNonAscii = "dépôt 設定 ✓";

TEST(FileSystemWindows, SeesNonAsciiPaths) {
  ScratchDir dir;
  std::filesystem::path folder = dir.makeDirectory(kNonAscii);
  std::filesystem::path file = dir.write(kNonAscii + "/config.json", "{\"k\": \"é\"}");
  EXPECT_EQ(pathKind(toUtf8(folder)), PathKind::kDirectory);
  EXPECT_EQ(pathKind(toUtf8(file)), PathKind::kFile);
  EXPECT_EQ(pathKind(toUtf8(folder / "config.yaml")), PathKind::kMissing);
  auto content = readWholeFile(toUtf8(file));
  ASSERT_TRUE(content.has_value()) << content.error().plainText();
  EXPECT_EQ(*content, "{\"k\": \"é\"}");
}

TEST(FileSystemWindows, ChangesIntoNonAsciiFolderAndResolvesIt) {
  ScratchDir dir;
  std::filesystem::path folder = dir.makeDirectory(kNonAscii);
  testing::CurrentDirectoryGuard restore(dir.path());
  ASSERT_TRUE(changeDirectory(kNonAscii).has_value());
  EXPECT_EQ(std::filesystem::current_path(), folder);
  EXPECT_EQ(absolutePath("."), toUtf8(folder));
  EXPECT_EQ(absolutePath(".\\a\\..\\b\\.\\\\c"), toUtf8(folder / "b" / "c"));
}

TEST(FileSystemWindows, JoinsWithBackslashes) {
  EXPECT_EQ(joinPath("C:\\gw", "config.json"), "C:\\gw\\config.json");
  EXPECT_EQ(joinPath("C:\\", "config.json"), "C:\\config.json");
}

TEST(FileSystemWindows, ChdirFailureNamesTheOperationAndThePath) {
  ScratchDir dir;
  std::string missing = toUtf8(dir.path() / "missing" / "deeper");
  auto changed = changeDirectory(missing);
  ASSERT_FALSE(changed.has_value());
  std::string text = changed.error().plainText();
  std::string prefix = "chdir " + missing + ": ";
  ASSERT_TRUE(text.starts_with(prefix)) << text;
  std::string reason = text.substr(prefix.size());
  EXPECT_TRUE(reason == diagnostics::systemErrorText(ERROR_PATH_NOT_FOUND) ||
              reason == diagnostics::systemErrorText(ERROR_FILE_NOT_FOUND))
      << reason;
}

TEST(EnvironmentWindows, ReadsVariablesInUtf16) {
  const std::wstring name = winapi::toUtf16("TRELLIUM_TEST_ÄÖ");
  SetEnvironmentVariableW(name.c_str(), winapi::toUtf16("wert ü 設定").c_str());
  EXPECT_EQ(environmentVariable("TRELLIUM_TEST_ÄÖ"), "wert ü 設定");
  std::wstring longValue(5000, L'x');
  SetEnvironmentVariableW(name.c_str(), longValue.c_str());
  EXPECT_EQ(environmentVariable("TRELLIUM_TEST_ÄÖ"), std::string(5000, 'x'));
  SetEnvironmentVariableW(name.c_str(), L"");
  EXPECT_EQ(environmentVariable("TRELLIUM_TEST_ÄÖ"), "");
  SetEnvironmentVariableW(name.c_str(), nullptr);
  EXPECT_EQ(environmentVariable("TRELLIUM_TEST_ÄÖ"), std::nullopt);
}

}  // namespace
}  // namespace trellium::os
