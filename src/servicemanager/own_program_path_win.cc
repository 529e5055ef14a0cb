#include "servicemanager/own_program_path.h"

#include <windows.h>

#include "diagnostics/system_error.h"

namespace trellium::servicemanager {

namespace {

constexpr std::size_t kPathStep = 1024;

}  // namespace

std::expected<std::wstring, diagnostics::Error> ownProgramPath() {
  std::wstring path(kPathStep, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::unexpected(diagnostics::systemError(GetLastError()));
    // A result that fills the whole buffer may have been cut short.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() + kPathStep);
  }
}

}  // namespace trellium::servicemanager
