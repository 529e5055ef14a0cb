#include <windows.h>

#include "os/environment.h"
#include "winapi/growing_buffer.h"
#include "winapi/utf16.h"

namespace trellium::os {

std::optional<std::string> environmentVariable(const std::string& name) {
  std::wstring wideName = winapi::toUtf16(name);
  auto value = winapi::fillGrowingBuffer<std::wstring>(256, [&](wchar_t* data, std::size_t capacity)
                                                               -> std::expected<std::size_t, DWORD> {
    // A set but empty variable also gives 0; only the error code tells them apart.
    SetLastError(ERROR_SUCCESS);
    DWORD length = GetEnvironmentVariableW(wideName.c_str(), data, static_cast<DWORD>(capacity));
    if (length == 0) return std::unexpected(GetLastError());
    return length;
  });
  if (value) return winapi::toUtf8(*value);
  if (value.error() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  return std::string();
}

}  // namespace trellium::os
