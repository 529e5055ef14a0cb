#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <memory>
#include <vector>

#include "os/environment.h"
#include "winapi/handles.h"
#include "winapi/utf16.h"

namespace trellium::os {

namespace {

struct Variable {
  std::wstring name;
  std::string value;
};

// Names compare without regard to case by the system's upper-case table,
// which maps one UTF-16 unit to one, so only names of one length can match.
// Each length keeps its names in the block's order, as the system answers
// with the first.
using VariablesByLength = std::map<std::size_t, std::vector<Variable>>;

}  // namespace

EnvironmentLookup environmentSnapshot() {
  auto variables = std::make_shared<VariablesByLength>();
  std::size_t longest = 0;
  const winapi::UniqueEnvironmentBlock block(GetEnvironmentStringsW());
  for (const wchar_t* entry = block.get(); entry != nullptr && *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring_view text(entry);
    // The hidden per-drive folders have names that start with "=".
    const std::size_t equals = text.find(L'=', 1);
    if (equals == std::wstring_view::npos) continue;
    (*variables)[equals].push_back({std::wstring(text.substr(0, equals)), winapi::toUtf8(text.substr(equals + 1))});
    longest = std::max(longest, equals);
  }
  // No UTF-16 unit comes from more than four UTF-8 bytes, valid or not, so a
  // longer name can match none held and is not converted.
  const std::size_t longestBytes = 4 * longest;
  return [variables, longestBytes](std::string_view name) -> std::optional<std::string> {
    // The system reads the name up to its first NUL.
    const std::size_t nul = name.substr(0, longestBytes + 1).find('\0');
    if (nul != std::string_view::npos) name = name.substr(0, nul);
    if (name.size() > longestBytes) return std::nullopt;
    const std::wstring wideName = winapi::toUtf16(name);
    auto sameLength = variables->find(wideName.size());
    if (wideName.empty() || sameLength == variables->end()) return std::nullopt;
    for (const Variable& variable : sameLength->second) {
      if (CompareStringOrdinal(variable.name.data(), static_cast<int>(variable.name.size()), wideName.data(),
                               static_cast<int>(wideName.size()), TRUE) == CSTR_EQUAL) {
        return variable.value;
      }
    }
    return std::nullopt;
  };
}

}  // namespace trellium::os
