#pragma once

#include <string_view>

namespace trellium::servicemanager {

// The name of the Windows service control manager as a service platform.
inline constexpr std::string_view kWindowsServicePlatform = "windows-service";

// The service platform that this process runs under: the Windows service
// control manager, the only one this program serves.
std::string_view platformName();

}  // namespace trellium::servicemanager
