#pragma once

#include <windows.h>

#include "servicemanager/service_status.h"

namespace trellium::servicemanager {

// The record that SetServiceStatus gets for one report: an own-process
// service that accepts stop and shutdown only while running, with check point
// and wait hint 0. An exit code of 0 is NO_ERROR; a service-specific one is
// ERROR_SERVICE_SPECIFIC_ERROR with the code beside it; any other is the
// system's code itself.
SERVICE_STATUS serviceStatusRecord(const StatusReport& report);

}  // namespace trellium::servicemanager
