#pragma once

#include <array>
#include <string_view>

#include "diagnostics/error.h"
#include "servicemanager/service.h"

namespace trellium::servicemanager {

// The actions that control mode accepts, in the order they are tried and listed.
inline constexpr std::array<std::string_view, 5> ControlAction = {"start", "stop", "restart", "install",
                                                                   "uninstall"};

// Runs the operation of `service` whose name is exactly `action` (no case
// folding, no trimming). Fails with "Failed to <action> <service>: <reason>",
// which keeps the reason's system code and kind; the reason is "Unknown
// action <action>" when no name matches. Prints nothing.
diagnostics::Status Control(const Service& service, std::string_view action);

}  // namespace trellium::servicemanager
