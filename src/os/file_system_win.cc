#include <windows.h>

#include "os/file_system.h"
#include "diagnostics/system_error.h"
#include "winapi/growing_buffer.h"
#include "winapi/handles.h"
#include "winapi/utf16.h"

namespace trellium::os {

PathKind pathKind(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(winapi::toUtf16(path).c_str(), GetFileExInfoStandard, &data)) {
    return PathKind::kMissing;
  }
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kDirectory : PathKind::kFile;
}

diagnostics::Result<std::string> readWholeFile(const std::string& path) {
  winapi::UniqueFile file(CreateFileW(winapi::toUtf16(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::unexpected(diagnostics::pathError("open", path, GetLastError()));
  std::string content;
  // One allocation for the whole file; one too big to hold fails here, not
  // after gigabytes have been read.
  if (LARGE_INTEGER size{}; GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
    content.reserve(static_cast<std::size_t>(size.QuadPart));
  }
  char buffer[64 * 1024];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) {
      return std::unexpected(diagnostics::pathError("read", path, GetLastError()));
    }
    if (read == 0) return content;
    content.append(buffer, read);
  }
}

diagnostics::Status changeDirectory(const std::string& path) {
  if (!SetCurrentDirectoryW(winapi::toUtf16(path).c_str())) {
    return std::unexpected(diagnostics::pathError("chdir", path, GetLastError()));
  }
  return {};
}

diagnostics::Result<std::string> currentDirectory() {
  auto directory = winapi::fillGrowingBuffer<std::wstring>(MAX_PATH, [](wchar_t* data, std::size_t capacity)
                                                                         -> std::expected<std::size_t, DWORD> {
    DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(capacity), data);
    if (length == 0) return std::unexpected(GetLastError());
    return length;
  });
  if (!directory) return std::unexpected(diagnostics::systemError(directory.error()));
  return winapi::toUtf8(*directory);
}

std::string absolutePath(const std::string& path) {
  std::wstring wide = winapi::toUtf16(path);
  auto full = winapi::fillGrowingBuffer<std::wstring>(MAX_PATH, [&](wchar_t* data, std::size_t capacity)
                                                                    -> std::expected<std::size_t, DWORD> {
    DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(capacity), data, nullptr);
    if (length == 0) return std::unexpected(GetLastError());
    return length;
  });
  return full ? winapi::toUtf8(*full) : path;
}

std::string joinPath(std::string_view directory, std::string_view name) {
  std::string joined(directory);
  if (!joined.empty() && joined.back() != '\\' && joined.back() != '/') joined += '\\';
  joined += name;
  return joined;
}

}  // namespace trellium::os
