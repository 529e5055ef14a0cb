#include "driver/service_watch.h"

#include "driver/clock.h"

namespace trellium::bench {

Outcome<ServiceWatch> ServiceWatch::open(const std::wstring& name) {
  winapi::UniqueServiceManager manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return lastErrorOf("OpenSCManagerW");
  winapi::UniqueService service(OpenServiceW(manager.get(), name.c_str(), SERVICE_QUERY_STATUS));
  if (!service) return lastErrorOf("OpenServiceW");
  return ServiceWatch(std::move(manager), std::move(service));
}

Outcome<SERVICE_STATUS_PROCESS> ServiceWatch::status() const {
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  if (!QueryServiceStatusEx(service_.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof(status),
                            &needed)) {
    return lastErrorOf("QueryServiceStatusEx");
  }
  return status;
}

Outcome<double> ServiceWatch::waitForState(DWORD state, DWORD timeoutMs) const {
  const double deadline = nowMs() + timeoutMs;
  for (;;) {
    auto current = status();
    if (!current) return std::unexpected(current.error());
    if (current->dwCurrentState == state) return nowMs();
    if (nowMs() > deadline) {
      return std::unexpected("the service stayed in state " + std::to_string(current->dwCurrentState) +
                             " instead of reaching " + std::to_string(state));
    }
    Sleep(1);
  }
}

}  // namespace trellium::bench
