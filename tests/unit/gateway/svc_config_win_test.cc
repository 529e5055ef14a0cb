#include <windows.h>

#include <gtest/gtest.h>

#include "unit/support/scratch_directory_win.h"
#include "gateway/svc_config.h"

namespace trellium::gateway {
namespace {

using testing::ScratchDirectory;

struct DirectoryCase {
  std::string name;
  std::wstring leaf;
};

TEST(NewSVCConfig, RecordsTheCurrentDirectoryInFull) {
  // Nine levels of 40 characters: far past the first 300-unit buffer.
  std::wstring deep = L"deep";
  for (int level = 0; level < 9; ++level) deep += L"\\" + std::wstring(40, static_cast<wchar_t>(L'a' + level));
  const std::vector<DirectoryCase> cases = {
      {"plain", L"svc"},
      {"space and non-ASCII", L"Program Files\\gw \u00e9\u4e2d"},
      {"longer than 300 units", deep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir(c.leaf);
    auto config = NewSVCConfig();
    ASSERT_TRUE(config) << config.error().fullForm();
    EXPECT_EQ(config->WorkingDirectory, dir.path());
    EXPECT_EQ(config->Arguments, (std::vector<std::string>{"-workdir", dir.path()}));
    EXPECT_TRUE(config->Dependencies.empty());
    EXPECT_EQ(config->Name, "gateway");
  }
}

TEST(NewSVCConfig, RecordsARelativeChangeOfDirectoryAsAbsolute) {
  ScratchDirectory dir(L"install\\bin");
  std::filesystem::create_directory(std::filesystem::path(dir.widePath()) / L".." / L"data");
  ScratchDirectory::enter(L"..\\data");
  auto config = NewSVCConfig();
  ASSERT_TRUE(config) << config.error().fullForm();
  std::string expected = dir.path().substr(0, dir.path().size() - std::string("bin").size()) + "data";
  EXPECT_EQ(config->WorkingDirectory, expected);
  EXPECT_EQ(config->Arguments.at(1), expected);
}

}  // namespace
}  // namespace trellium::gateway
