#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "winapi/growing_buffer.h"
#include "winapi/utf16.h"

namespace trellium::testing {

// What the system itself answers for the variable `name` right now, in
// UTF-8; none when it is not set. The oracle the environment copy is held to.
inline std::optional<std::string> systemEnvironmentVariable(const std::string& name) {
  const std::wstring wideName = winapi::toUtf16(name);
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

}  // namespace trellium::testing
