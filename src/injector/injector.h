#pragma once

#include <expected>

#include "diagnostics/error.h"
#include "gateway/app.h"

namespace trellium::injector {

// Builds the application: the configuration, the service definition, then the
// application object, which lives until the process ends. The first failure
// is returned as it came.
[[gnu::noinline]] diagnostics::Result<gateway::App*> InitializeTrelliumApp();

}  // namespace trellium::injector
