#include "servicemanager/service_lifecycle.h"

namespace trellium::servicemanager {

void runServiceLifecycle(ServiceLoop& loop, ServiceHandler& handler, Service& service,
                         const std::function<void(diagnostics::Error)>& storeError) {
  loop.reportStatus(ServiceState::kStartPending);
  if (diagnostics::Status started = handler.Start(service); !started) {
    storeError(started.error());
    loop.finish(ExitCode{1, true});
    return;
  }
  loop.reportStatus(ServiceState::kRunning);

  for (;;) {
    std::optional<ServiceLoop::HandedControl> handed = loop.takeControl();
    if (!handed) return;  // the loop has ended: a report was refused
    switch (handed->request.code) {
      case control::kInterrogate:
        loop.reportStatus(handed->current.state);
        continue;
      case control::kStop:
      case control::kShutdown: {
        loop.reportStatus(ServiceState::kStopPending);
        diagnostics::Status stopped = handler.Stop(service);
        if (!stopped) storeError(stopped.error());
        loop.finish(ExitCode{stopped ? 0u : 2u, true});
        return;
      }
      default:
        continue;  // not accepted, so ignored
    }
  }
}

}  // namespace trellium::servicemanager
