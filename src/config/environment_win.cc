#include <windows.h>

#include <cwchar>
#include <map>
#include <memory>
#include <vector>

#include "config/environment.h"
#include "winapi/unique_handle.h"
#include "winapi/utf16.h"

namespace trellium::config {

std::optional<std::string> environmentVariable(const std::string& name) {
  std::wstring wideName = winapi::toUtf16(name);
  std::wstring value(256, L'\0');
  for (;;) {
    // A set but empty variable also gives 0; only the error code tells them apart.
    SetLastError(ERROR_SUCCESS);
    DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return winapi::toUtf8(value);
    }
    value.resize(length);  // too small: the length asked for includes the terminator
  }
}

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

BOOL freeEnvironmentBlock(LPWCH block) { return FreeEnvironmentStringsW(block); }
using EnvironmentBlock = winapi::UniqueHandle<LPWCH, freeEnvironmentBlock>;

}  // namespace

EnvironmentLookup environmentSnapshot() {
  auto variables = std::make_shared<VariablesByLength>();
  const EnvironmentBlock block(GetEnvironmentStringsW());
  for (const wchar_t* entry = block.get(); entry != nullptr && *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring_view text(entry);
    // The hidden per-drive folders have names that start with "=".
    const std::size_t equals = text.find(L'=', 1);
    if (equals == std::wstring_view::npos) continue;
    (*variables)[equals].push_back({std::wstring(text.substr(0, equals)), winapi::toUtf8(text.substr(equals + 1))});
  }
  return [variables](const std::string& name) -> std::optional<std::string> {
    std::wstring wideName = winapi::toUtf16(name);
    // The system reads the name up to its first NUL.
    wideName.resize(std::wcslen(wideName.c_str()));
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

}  // namespace trellium::config
