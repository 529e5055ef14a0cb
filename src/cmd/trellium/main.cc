#include "diagnostics/process_log.h"
#include "injector/injector.h"

int wmain() {
  using namespace trellium;
  auto app = injector::InitializeTrelliumApp();
  if (!app) diagnostics::fatalFormat("%+v", app.error());
  (*app)->Exec();
  return 0;
}
