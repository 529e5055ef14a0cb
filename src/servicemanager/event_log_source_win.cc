#include "servicemanager/event_log_source.h"

#include <windows.h>

#include <string>

#include "diagnostics/format.h"
#include "diagnostics/system_error.h"
#include "servicemanager/registry_key_win.h"
#include "winapi/utf16.h"

namespace trellium::servicemanager {

namespace {

using diagnostics::Error;

constexpr DWORD kCustomSource = 1;
constexpr wchar_t kEventMessageFile[] = L"%SystemRoot%\\System32\\EventCreate.exe";
constexpr DWORD kTypesSupported = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;

diagnostics::Status setValue(const winapi::UniqueRegistryKey& key, const wchar_t* name, DWORD type,
                             const void* data, DWORD size) {
  LSTATUS status = RegSetValueExW(key.get(), name, 0, type, static_cast<const BYTE*>(data), size);
  if (status != ERROR_SUCCESS) return std::unexpected(diagnostics::systemError(status));
  return {};
}

}  // namespace

diagnostics::Status setupEventLogSource(std::string_view name) {
  auto log = openRegistryKey(HKEY_LOCAL_MACHINE, kApplicationLogKey, KEY_CREATE_SUB_KEY);
  if (!log) return std::unexpected(log.error());
  auto source = createRegistryKey(*log, winapi::toUtf16(name).c_str(), KEY_SET_VALUE);
  if (!source) return std::unexpected(source.error());
  if (source->existed) {
    return std::unexpected(Error::foreign(
        diagnostics::sprintf("%s\\%s registry key already exists", winapi::toUtf8(kApplicationLogKey), name),
        diagnostics::ErrorKind::kAlreadyExists));
  }
  const winapi::UniqueRegistryKey& key = source->key;
  if (auto set = setValue(key, L"CustomSource", REG_DWORD, &kCustomSource, sizeof(kCustomSource)); !set) return set;
  if (auto set = setValue(key, L"EventMessageFile", REG_EXPAND_SZ, kEventMessageFile, sizeof(kEventMessageFile));
      !set) {
    return set;
  }
  return setValue(key, L"TypesSupported", REG_DWORD, &kTypesSupported, sizeof(kTypesSupported));
}

diagnostics::Status removeEventLogSource(std::string_view name) {
  auto log = openRegistryKey(HKEY_LOCAL_MACHINE, kApplicationLogKey, KEY_SET_VALUE);
  if (!log) return std::unexpected(log.error());
  LSTATUS status = RegDeleteKeyW(log->get(), winapi::toUtf16(name).c_str());
  if (status != ERROR_SUCCESS) return std::unexpected(diagnostics::systemError(status));
  return {};
}

}  // namespace trellium::servicemanager
