#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "diagnostics/error.h"
#include "servicemanager/service.h"

namespace trellium::gateway {

using servicemanager::SVCConfig;

// The service's name, and so its event source's.
inline constexpr std::string_view kServiceName = "gateway";

// The definition for a service run from `directory` under the service platform
// named `platform`: the Windows service manager gets "-workdir" and the
// directory as arguments, any other platform the network dependencies.
SVCConfig makeSVCConfig(std::string directory, std::string_view platform);

// The definition for the process's current directory and detected platform.
// Fails with the system's error, with this call's stack, when the current
// directory cannot be read.
diagnostics::Result<SVCConfig> NewSVCConfig();

}  // namespace trellium::gateway
