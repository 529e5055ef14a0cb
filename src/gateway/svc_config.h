#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/error.h"
#include "servicemanager/service.h"

namespace trellium::gateway {

using servicemanager::SVCConfig;

// The definition for a service run from `directory` under the service platform
// named `platform`: the Windows service manager gets "-workdir" and the
// directory as arguments, any other platform the network dependencies.
SVCConfig makeSVCConfig(std::string directory, std::string_view platform);

// The definition for the process's current directory and detected platform.
// Fails with the system's error, with this call's stack, when the current
// directory cannot be read.
std::expected<SVCConfig, diagnostics::Error> NewSVCConfig();

// Fills `buffer` (room for `capacity` UTF-16 units) with the current directory
// and returns GetCurrentDirectoryW's result: the length on success, the size
// needed when the buffer is too small, 0 on failure.
using DirectoryQuery = std::function<std::uint32_t(std::uint32_t capacity, wchar_t* buffer)>;

// The current directory in full, however long, asking again with the size the
// query reports until it fits. Failure: the system's error, unwrapped.
std::expected<std::string, diagnostics::Error> readCurrentDirectory(const DirectoryQuery& query);
std::expected<std::string, diagnostics::Error> currentDirectory();

}  // namespace trellium::gateway
