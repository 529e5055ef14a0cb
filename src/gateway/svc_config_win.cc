#include <windows.h>

#include "diagnostics/system_error.h"
#include "gateway/svc_config.h"
#include "winapi/utf16.h"

namespace trellium::gateway {

namespace {

constexpr std::uint32_t kFirstCapacity = 300;

}  // namespace

std::expected<std::string, diagnostics::Error> readCurrentDirectory(const DirectoryQuery& query) {
  std::wstring buffer(kFirstCapacity, L'\0');
  for (;;) {
    std::uint32_t length = query(static_cast<std::uint32_t>(buffer.size()), buffer.data());
    if (length == 0) return std::unexpected(diagnostics::systemError(diagnostics::lastSystemErrorCode()));
    // A result below the capacity is the length; otherwise it is the size
    // needed, terminator included, and the directory may have changed between
    // the calls, so ask again until it fits.
    if (length < buffer.size()) {
      buffer.resize(length);
      return winapi::toUtf8(buffer);
    }
    buffer.assign(length, L'\0');
  }
}

std::expected<std::string, diagnostics::Error> currentDirectory() {
  return readCurrentDirectory([](std::uint32_t capacity, wchar_t* buffer) -> std::uint32_t {
    return GetCurrentDirectoryW(capacity, buffer);
  });
}

}  // namespace trellium::gateway
