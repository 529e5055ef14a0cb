#pragma once

#include <windows.h>

#include <string>

#include "driver/outcome.h"

namespace trellium::bench {

// Reads the state of one registered service, as often as a measurement needs.
class ServiceWatch {
 public:
  static Outcome<ServiceWatch> open(const std::wstring& name);

  Outcome<SERVICE_STATUS_PROCESS> status() const;
  // Queries every millisecond until the service is in `state`; the time it
  // was first seen there, or an error when `timeoutMs` passes first.
  Outcome<double> waitForState(DWORD state, DWORD timeoutMs) const;

 private:
  ServiceWatch(UniqueServiceHandle manager, UniqueServiceHandle service)
      : manager_(std::move(manager)), service_(std::move(service)) {}

  UniqueServiceHandle manager_;
  UniqueServiceHandle service_;
};

}  // namespace trellium::bench
