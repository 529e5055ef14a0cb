#include "diagnostics/process_log.h"
#include "injector/injector.h"

int wmain() {
  using namespace trellium;
  auto app = injector::InitializeTrelliumApp();
  if (!app) diagnostics::fatalFormat("%+v", app.error());
  (*app)->Exec();
  // Other threads may still run here: the engine worker, a lifecycle handler
  // inside the engine's Stop, the error drain. Returning from main would call
  // exit(), which destroys static objects (the process log, the standard
  // streams) while they may use them, and ends them only afterwards, in
  // ExitProcess. exitProcess goes to ExitProcess at once (after a fatal
  // report another thread may be writing), which ends the other threads
  // before any DLL is told that the process detaches.
  diagnostics::exitProcess(0);
}
