#include <windows.h>

#include <string>
#include <tuple>

#include "cmd/trellium/fault_reporting.h"
#include "diagnostics/fault_handler.h"
#include "diagnostics/process_log.h"
#include "gateway/svc_config.h"
#include "servicemanager/error_event.h"
#include "servicemanager/process_origin.h"
#include "servicemanager/registry_key_win.h"
#include "servicemanager/service_runner.h"
#include "winapi/utf16.h"

namespace trellium {

namespace {

// `%<variable>%\Trellium\Dumps`; empty when the variable is not set.
std::string dumpFolderUnder(const wchar_t* variable) {
  std::wstring value(MAX_PATH, L'\0');
  DWORD length = GetEnvironmentVariableW(variable, value.data(), static_cast<DWORD>(value.size()));
  if (length >= value.size()) {
    value.resize(length);
    length = GetEnvironmentVariableW(variable, value.data(), static_cast<DWORD>(value.size()));
  }
  if (length == 0 || length >= value.size()) return {};
  value.resize(length);
  if (value.back() == L'\\') value.pop_back();
  return winapi::toUtf8(value) + "\\Trellium\\Dumps";
}

// Whether Windows' error reporting is asked to write dumps of crashes
// (LocalDumps, for every program or this one): it then gets each fault after
// the program's own report.
bool localDumpsAsked() {
  return servicemanager::openRegistryKey(
             HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\Windows Error Reporting\\LocalDumps", KEY_READ)
      .has_value();
}

// On standard error too, as every fatal report of a service is.
void writeServiceReport(std::string_view report) {
  diagnostics::processLog().write(report);
  std::ignore = servicemanager::writeErrorEvent(gateway::kServiceName, report);  // one try; nowhere else to go
}

diagnostics::FaultReporting serviceReporting() {
  diagnostics::FaultReporting how;
  how.dumpFolder = dumpFolderUnder(L"ProgramData");
  how.dumpFolderPrivate = true;
  how.writeReport = &writeServiceReport;
  how.beforeEnd = &servicemanager::reportStoppedByFault;
  return how;
}

diagnostics::FaultReporting consoleReporting() {
  diagnostics::FaultReporting how;
  how.dumpFolder = dumpFolderUnder(L"LOCALAPPDATA");
  how.writeReport = [](std::string_view report) { diagnostics::processLog().write(report); };
  return how;
}

}  // namespace

void installFaultReporting() {
  auto how = servicemanager::isInteractive() ? consoleReporting() : serviceReporting();
  how.passToWindows = localDumpsAsked();
  if (auto installed = diagnostics::installFaultReporting(std::move(how)); !installed) {
    diagnostics::fatalFormat("%+v", diagnostics::wrapMessage(installed.error(), "unable to set up fault reporting"));
  }
}

}  // namespace trellium
