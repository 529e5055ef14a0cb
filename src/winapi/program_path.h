#pragma once

#include <windows.h>

#include <expected>
#include <string>

namespace trellium::winapi {

// The full path of this process's program file, however long. Fails with the
// system's error code.
[[nodiscard]] std::expected<std::wstring, DWORD> programPath();

}  // namespace trellium::winapi
