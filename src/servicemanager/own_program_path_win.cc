#include "servicemanager/own_program_path.h"

#include "diagnostics/system_error.h"
#include "winapi/program_path.h"

namespace trellium::servicemanager {

std::expected<std::wstring, diagnostics::Error> ownProgramPath() {
  auto path = winapi::programPath();
  if (!path) return std::unexpected(diagnostics::systemError(path.error()));
  return *std::move(path);
}

}  // namespace trellium::servicemanager
