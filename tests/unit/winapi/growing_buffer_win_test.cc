#include "winapi/growing_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace trellium::winapi {
namespace {

// A call that answers as GetCurrentDirectoryW does, from a script: each step
// is the text it writes when it fits, and the call records the capacities it
// was given.
struct ScriptedCall {
  std::vector<std::wstring> texts;
  std::vector<std::size_t> capacities;

  std::expected<std::size_t, DWORD> operator()(wchar_t* buffer, std::size_t capacity) {
    const std::wstring& current = texts.at(std::min(capacities.size(), texts.size() - 1));
    capacities.push_back(capacity);
    if (current.size() + 1 > capacity) return current.size() + 1;
    std::copy(current.begin(), current.end(), buffer);
    buffer[current.size()] = L'\0';
    return current.size();
  }
};

struct GrowCase {
  std::string name;
  std::vector<std::wstring> texts;
  std::vector<std::size_t> capacities;
};

TEST(FillGrowingBuffer, AsksAgainWithTheReportedSizeUntilTheTextFits) {
  const std::wstring fits(299, L'f');
  const std::wstring justTooLong(300, L'j');
  const std::wstring longer(500, L'l');
  const std::wstring longest(800, L'x');
  const std::vector<GrowCase> cases = {
      {"fits the first buffer", {fits}, {300}},
      {"needs the terminator's unit too", {justTooLong}, {300, 301}},
      {"grows between the calls", {longer, longest}, {300, 501, 801}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedCall call{c.texts, {}};
    auto text = fillGrowingBuffer<std::wstring>(300, std::ref(call));
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text, c.texts.back());
    EXPECT_EQ(call.capacities, c.capacities);
  }
}

// GetModuleFileNameW's way: a result cut short fills the buffer and tells no size.
TEST(FillGrowingBuffer, DoublesWhenTheCallCannotTellTheSize) {
  const std::wstring path(700, L'p');
  std::vector<std::size_t> capacities;
  auto text = fillGrowingBuffer<std::wstring>(256, [&](wchar_t* buffer, std::size_t capacity)
                                                       -> std::expected<std::size_t, DWORD> {
    capacities.push_back(capacity);
    std::size_t written = std::min(capacity, path.size());
    std::copy_n(path.begin(), written, buffer);
    return written;
  });
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, path);
  EXPECT_EQ(capacities, (std::vector<std::size_t>{256, 512, 1024}));
}

// A byte buffer that is not cleared first grows like any other, to the size
// the call reports, and holds what the call wrote.
TEST(FillGrowingBuffer, FillsUnclearedBytesToTheReportedSize) {
  constexpr std::size_t kWritten = 70'000;
  std::vector<std::size_t> capacities;
  auto bytes = fillGrowingBuffer<UnclearedBytes>(4096, [&](unsigned char* data, std::size_t capacity)
                                                           -> std::expected<std::size_t, DWORD> {
    capacities.push_back(capacity);
    if (capacity <= kWritten) return kWritten + 1;
    for (std::size_t i = 0; i < kWritten; ++i) data[i] = static_cast<unsigned char>(i % 251);
    return kWritten;
  });
  ASSERT_TRUE(bytes);
  EXPECT_EQ(capacities, (std::vector<std::size_t>{4096, kWritten + 1}));
  ASSERT_EQ(bytes->size(), kWritten);
  for (std::size_t i = 0; i < kWritten; ++i) ASSERT_EQ((*bytes)[i], i % 251) << "byte " << i;
}

TEST(FillGrowingBuffer, FailureIsTheCallsErrorCode) {
  auto text = fillGrowingBuffer<std::wstring>(
      300, [](wchar_t*, std::size_t) -> std::expected<std::size_t, DWORD> { return std::unexpected(5); });
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), 5u);
}

}  // namespace
}  // namespace trellium::winapi
