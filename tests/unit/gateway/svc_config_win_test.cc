#include <windows.h>

#include <gtest/gtest.h>

#include "diagnostics/system_error.h"
#include "scratch_directory.h"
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

// A query that answers from a script: each step is the text it writes when it
// fits, and the call records the capacities it was given.
struct ScriptedQuery {
  std::vector<std::wstring> directories;
  std::vector<std::uint32_t> capacities;

  std::uint32_t operator()(std::uint32_t capacity, wchar_t* buffer) {
    const std::wstring& current = directories.at(std::min(capacities.size(), directories.size() - 1));
    capacities.push_back(capacity);
    if (current.size() + 1 > capacity) return static_cast<std::uint32_t>(current.size() + 1);
    std::copy(current.begin(), current.end(), buffer);
    buffer[current.size()] = L'\0';
    return static_cast<std::uint32_t>(current.size());
  }
};

struct QueryCase {
  std::string name;
  std::vector<std::wstring> directories;
  std::vector<std::uint32_t> capacities;
};

TEST(ReadCurrentDirectory, AsksAgainUntilTheDirectoryFits) {
  const std::wstring fits(299, L'f');
  const std::wstring justTooLong(300, L'j');
  const std::wstring longer(500, L'l');
  const std::wstring longest(800, L'x');
  const std::vector<QueryCase> cases = {
      {"fits the first buffer", {fits}, {300}},
      {"needs the terminator's unit too", {justTooLong}, {300, 301}},
      {"grows between the calls", {longer, longest}, {300, 501, 801}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedQuery query{c.directories, {}};
    auto directory = readCurrentDirectory(std::ref(query));
    ASSERT_TRUE(directory) << directory.error().plainText();
    EXPECT_EQ(*directory, winapi::toUtf8(c.directories.back()));
    EXPECT_EQ(query.capacities, c.capacities);
  }
}

TEST(ReadCurrentDirectory, FailureIsTheSystemsError) {
  auto directory = readCurrentDirectory([](std::uint32_t, wchar_t*) -> std::uint32_t {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  });
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().plainText(), diagnostics::systemErrorText(ERROR_ACCESS_DENIED));
  EXPECT_EQ(directory.error().fullForm(), directory.error().plainText());
}

}  // namespace
}  // namespace trellium::gateway
