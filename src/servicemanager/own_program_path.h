#pragma once

#include <expected>
#include <string>

#include "diagnostics/error.h"

namespace trellium::servicemanager {

// The full path of this process's program file, however long. Fails with the
// system's error.
std::expected<std::wstring, diagnostics::Error> ownProgramPath();

}  // namespace trellium::servicemanager
