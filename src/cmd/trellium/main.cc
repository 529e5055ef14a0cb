#include "cmd/trellium/fault_reporting.h"
#include "diagnostics/output_stream.h"
#include "diagnostics/process_log.h"
#include "injector/injector.h"
#include "servicemanager/process_origin.h"

namespace {

using namespace trellium;

// `text` on standard error alone, then the end of the process with `status`.
[[noreturn]] void exitWithMessage(const std::string& text, int status) {
  diagnostics::standardError().write(text);
  diagnostics::exitProcess(status);
}

// A command line that asks for help or cannot be parsed ends the process with
// its text and status 0 or 2; every other failure with a fatal report.
[[noreturn]] void exitAfterFailedStart(const diagnostics::Error& error) {
  switch (error.kind()) {
    case diagnostics::ErrorKind::kUsageRequested:
      exitWithMessage(error.plainText(), 0);
    case diagnostics::ErrorKind::kBadCommandLine:
      exitWithMessage(error.plainText(), 2);
    default:
      diagnostics::fatalFormat("%+v", error);
  }
}

}  // namespace

int wmain() {
  if (auto origin = servicemanager::processOriginKnown(); !origin) {
    exitWithMessage(origin.error().plainText() + "\n", 2);
  }
  installFaultReporting();
  auto app = injector::InitializeTrelliumApp();
  if (!app) exitAfterFailedStart(app.error());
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
