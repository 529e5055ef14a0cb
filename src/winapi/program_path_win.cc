#include "winapi/program_path.h"

namespace trellium::winapi {

namespace {

constexpr std::size_t kPathStep = 1024;

}  // namespace

std::expected<std::wstring, DWORD> programPath() {
  std::wstring path(kPathStep, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::unexpected(GetLastError());
    // A result that fills the whole buffer may have been cut short.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() + kPathStep);
  }
}

}  // namespace trellium::winapi
