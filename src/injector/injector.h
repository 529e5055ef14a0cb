#pragma once

#include <expected>
#include <memory>

#include "diagnostics/error.h"
#include "gateway/app.h"

namespace trellium::injector {

// Builds the application: the configuration, the service definition, then the
// application object. The first failure is returned as it came.
[[gnu::noinline]] std::expected<std::unique_ptr<gateway::App>, diagnostics::Error> InitializeTrelliumApp();

}  // namespace trellium::injector
