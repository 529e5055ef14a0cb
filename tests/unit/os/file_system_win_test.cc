#include <windows.h>

#include <gtest/gtest.h>

#include "diagnostics/system_error.h"
#include "os/environment.h"
#include "os/file_system.h"
#include "unit/os/system_environment_win.h"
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
  EXPECT_EQ(environmentSnapshot()("TRELLIUM_TEST_ÄÖ"), "wert ü 設定");
  std::wstring longValue(5000, L'x');
  SetEnvironmentVariableW(name.c_str(), longValue.c_str());
  EXPECT_EQ(environmentSnapshot()("TRELLIUM_TEST_ÄÖ"), std::string(5000, 'x'));
  SetEnvironmentVariableW(name.c_str(), L"");
  EXPECT_EQ(environmentSnapshot()("TRELLIUM_TEST_ÄÖ"), "");
  SetEnvironmentVariableW(name.c_str(), nullptr);
  EXPECT_EQ(environmentSnapshot()("TRELLIUM_TEST_ÄÖ"), std::nullopt);
}

// The snapshot answers every name as the system does at the moment it is
// taken, whatever case the name is asked in, and later changes do not reach it.
TEST(EnvironmentWindows, SnapshotAnswersAsTheSystem) {
  const std::vector<std::pair<std::string, std::string>> variables = {
      {"TRELLIUM_SNAP_Mixed", "mixed"},
      {"TRELLIUM_SNAP_ÄÖ", "wert ü 設定"},
      {"TRELLIUM_SNAP_EMPTY", ""},
      {"TRELLIUM_SNAP_LONG", std::string(5000, 'x')},
  };
  for (const auto& [name, value] : variables) {
    ASSERT_TRUE(SetEnvironmentVariableW(winapi::toUtf16(name).c_str(), winapi::toUtf16(value).c_str()));
  }
  const EnvironmentLookup snapshot = environmentSnapshot();
  const std::vector<std::string> names = {
      "TRELLIUM_SNAP_Mixed", "trellium_snap_mixed", "TRELLIUM_SNAP_MIXED", "TRELLIUM_SNAP_ÄÖ", "trellium_snap_äö",
      "TRELLIUM_SNAP_EMPTY", "TRELLIUM_SNAP_LONG",  "TRELLIUM_SNAP_MIXEDX", "TRELLIUM_SNAP_MIXE", "TRELLIUM_SNAP_",
      std::string("TRELLIUM_SNAP_MIXED\0X", 21), "PATH", "path", "TRELLIUM_SNAP_NOT_SET",
      // Longer than any name held: none, unless a NUL cuts it short first.
      "TRELLIUM_SNAP_LONG" + std::string(100'000, 'X'), std::string("PATH\0", 5) + std::string(100'000, 'X')};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(snapshot(name), testing::systemEnvironmentVariable(name));
  }
  EXPECT_EQ(snapshot("trellium_snap_mixed"), "mixed");
  EXPECT_EQ(snapshot("trellium_snap_äö"), "wert ü 設定");
  EXPECT_EQ(snapshot("TRELLIUM_SNAP_EMPTY"), "");
  EXPECT_EQ(snapshot("TRELLIUM_SNAP_NOT_SET"), std::nullopt);

  SetEnvironmentVariableW(L"TRELLIUM_SNAP_NOT_SET", L"later");
  for (const auto& [name, value] : variables) SetEnvironmentVariableW(winapi::toUtf16(name).c_str(), nullptr);
  EXPECT_EQ(snapshot("TRELLIUM_SNAP_NOT_SET"), std::nullopt);
  EXPECT_EQ(snapshot("TRELLIUM_SNAP_MIXED"), "mixed");
  SetEnvironmentVariableW(L"TRELLIUM_SNAP_NOT_SET", nullptr);
}

}  // namespace
}  // namespace trellium::os
