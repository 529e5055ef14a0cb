#pragma once

#include <functional>

#include "servicemanager/service_handler.h"
#include "servicemanager/service_loop.h"

namespace trellium::servicemanager {

// The lifecycle handler, on a thread of its own: START_PENDING, the handler's
// Start, RUNNING accepting stop and shutdown; then controls one at a time until
// stop or shutdown: STOP_PENDING and the handler's Stop. A failing Start ends
// with the service-specific exit code 1, a failing Stop with 2; each failure is
// handed to `storeError`.
void runServiceLifecycle(ServiceLoop& loop, ServiceHandler& handler, Service& service,
                         const std::function<void(diagnostics::Error)>& storeError);

}  // namespace trellium::servicemanager
