#pragma once

#include "diagnostics/error.h"
#include "servicemanager/service_handler.h"

namespace trellium::servicemanager {

class Service;

// Lends the calling thread to the service control manager's dispatcher and
// runs the service under it until it has stopped. Returns the error that the
// handler's Start or Stop returned, else the dispatcher's own failure (for
// instance when the process was not started as a service), else none.
diagnostics::Status runService(Service& service, ServiceHandler& handler);

// Waits until this process's service has reported SERVICE_RUNNING, or its run
// has ended. Returns at once when no service run has begun.
void waitUntilServiceRunning();

}  // namespace trellium::servicemanager
