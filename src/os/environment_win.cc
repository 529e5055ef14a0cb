#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <unordered_map>

#include "os/environment.h"
#include "winapi/handles.h"
#include "winapi/utf16.h"

// The system's own upper-case table, the one by which it compares variable
// names (CompareStringOrdinal ignoring case upper-cases each UTF-16 unit by it).
extern "C" __declspec(dllimport) WCHAR NTAPI RtlUpcaseUnicodeChar(WCHAR character);

namespace trellium::os {

namespace {

// Two names are the same variable when they are the same once each unit is
// upper-cased, so each variable is held under that form, and a lookup costs
// its name's length however many variables there are.
std::wstring upperCased(std::wstring_view name) {
  std::wstring upper(name);
  for (wchar_t& unit : upper) unit = RtlUpcaseUnicodeChar(unit);
  return upper;
}

}  // namespace

EnvironmentLookup environmentSnapshot() {
  auto variables = std::make_shared<std::unordered_map<std::wstring, std::string>>();
  std::size_t longest = 0;
  const winapi::UniqueEnvironmentBlock block(GetEnvironmentStringsW());
  for (const wchar_t* entry = block.get(); entry != nullptr && *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring_view text(entry);
    // The hidden per-drive folders have names that start with "=".
    const std::size_t equals = text.find(L'=', 1);
    if (equals == std::wstring_view::npos) continue;
    // The system answers with the first of names that differ only in case.
    variables->try_emplace(upperCased(text.substr(0, equals)), winapi::toUtf8(text.substr(equals + 1)));
    longest = std::max(longest, equals);
  }
  // No UTF-16 unit comes from more than four UTF-8 bytes, valid or not, so a
  // longer name can match none held and is not converted.
  const std::size_t longestBytes = 4 * longest;
  return [variables, longestBytes](std::string_view name) -> std::optional<std::string> {
    // The system reads the name up to its first NUL.
    const std::size_t nul = name.substr(0, longestBytes + 1).find('\0');
    if (nul != std::string_view::npos) name = name.substr(0, nul);
    if (name.empty() || name.size() > longestBytes) return std::nullopt;
    auto found = variables->find(upperCased(winapi::toUtf16(name)));
    if (found == variables->end()) return std::nullopt;
    return found->second;
  };
}

}  // namespace trellium::os
