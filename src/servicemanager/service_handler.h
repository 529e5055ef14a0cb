#pragma once

#include "diagnostics/error.h"

namespace trellium::servicemanager {

class Service;

// What the service runner drives: Start when the service starts, Stop when it
// is told to stop or the machine shuts down. Each gets the service handle.
class ServiceHandler {
 public:
  virtual ~ServiceHandler() = default;
  virtual diagnostics::Status Start(Service& service) = 0;
  virtual diagnostics::Status Stop(Service& service) = 0;
};

}  // namespace trellium::servicemanager
