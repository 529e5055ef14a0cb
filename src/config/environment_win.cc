#include <windows.h>

#include "config/environment.h"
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

}  // namespace trellium::config
