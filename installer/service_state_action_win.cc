// The installer package's one custom action of its own: before an upgrade
// stops the service, it notes whether the service runs, so the upgrade starts
// it again only then. Windows Installer has no standard action that reads a
// service's state into a property.
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <expected>
#include <string>

#include "winapi/handles.h"
#include "winapi/unique_handle.h"

namespace {

using trellium::winapi::UniqueHandle;
using UniqueMsiHandle = UniqueHandle<MSIHANDLE, &MsiCloseHandle>;

// The property that names the service; the package sets it.
constexpr wchar_t kServiceNameProperty[] = L"ServiceName";
// Set to 1 when the service runs or is starting; left unset otherwise.
constexpr wchar_t kRunningProperty[] = L"SERVICE_WAS_RUNNING";

std::wstring property(MSIHANDLE session, const wchar_t* name) {
  wchar_t empty[1] = L"";
  DWORD length = 0;
  if (MsiGetPropertyW(session, name, empty, &length) != ERROR_MORE_DATA) return {};
  std::wstring value(length, L'\0');
  ++length;
  if (MsiGetPropertyW(session, name, value.data(), &length) != ERROR_SUCCESS) return {};
  value.resize(length);
  return value;
}

// The service's current state, or the system's error code.
std::expected<DWORD, DWORD> serviceState(const std::wstring& name) {
  trellium::winapi::UniqueServiceManager manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return std::unexpected(GetLastError());
  trellium::winapi::UniqueService service(OpenServiceW(manager.get(), name.c_str(), SERVICE_QUERY_STATUS));
  if (!service) return std::unexpected(GetLastError());
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(service.get(), &status)) return std::unexpected(GetLastError());
  return status.dwCurrentState;
}

void log(MSIHANDLE session, const std::wstring& text) {
  UniqueMsiHandle record(MsiCreateRecord(0));
  if (!record || MsiRecordSetStringW(record.get(), 0, text.c_str()) != ERROR_SUCCESS) return;
  MsiProcessMessage(session, INSTALLMESSAGE_INFO, record.get());
}

}  // namespace

// Never fails the install: a service that cannot be queried counts as not
// running, and the upgrade then leaves it stopped; the log says why.
extern "C" __declspec(dllexport) UINT __stdcall RememberServiceState(MSIHANDLE session) {
  const std::wstring name = property(session, kServiceNameProperty);
  const auto state = serviceState(name);
  if (!state) {
    log(session, L"RememberServiceState: service " + name + L" cannot be queried, error " +
                     std::to_wstring(state.error()));
    return ERROR_SUCCESS;
  }
  const bool running = *state != SERVICE_STOPPED && *state != SERVICE_STOP_PENDING;
  log(session, L"RememberServiceState: service " + name + (running ? L" runs" : L" does not run"));
  if (running) MsiSetPropertyW(session, kRunningProperty, L"1");
  return ERROR_SUCCESS;
}
