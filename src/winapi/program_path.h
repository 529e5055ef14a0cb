#pragma once

#include <windows.h>

#include <expected>
#include <string>

namespace trellium::winapi {

// The full path of a module loaded in this process (the program file when
// null), however long. Fails with the system's error code.
[[nodiscard]] std::expected<std::wstring, DWORD> modulePath(HMODULE module);

// The full path of this process's program file.
[[nodiscard]] inline std::expected<std::wstring, DWORD> programPath() { return modulePath(nullptr); }

}  // namespace trellium::winapi
