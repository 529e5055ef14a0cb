#include "servicemanager/stop_timeout.h"

#include <windows.h>

#include <string>

#include "servicemanager/registry_key.h"
#include "winapi/utf16.h"

namespace trellium::servicemanager {

namespace {

constexpr wchar_t kControlKey[] = L"SYSTEM\\CurrentControlSet\\Control";
constexpr wchar_t kTimeoutValue[] = L"WaitToKillServiceTimeout";

}  // namespace

std::chrono::milliseconds readStopTimeout() {
  auto key = openRegistryKey(HKEY_LOCAL_MACHINE, kControlKey, KEY_READ);
  if (!key) return kDefaultStopTimeout;
  DWORD type = REG_NONE;
  DWORD size = 0;
  std::wstring data;
  LSTATUS status = RegQueryValueExW(key->get(), kTimeoutValue, nullptr, &type, nullptr, &size);
  if (status != ERROR_SUCCESS) return kDefaultStopTimeout;
  // The value may grow between two calls; ask again with the size reported.
  do {
    data.assign(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    status = RegQueryValueExW(key->get(), kTimeoutValue, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                              &size);
  } while (status == ERROR_MORE_DATA);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return kDefaultStopTimeout;
  data.resize(size / sizeof(wchar_t));
  // The stored text ends at its first NUL, normally the terminating one.
  std::wstring_view text(data.c_str());
  return parseStopTimeout(winapi::toUtf8(text));
}

}  // namespace trellium::servicemanager
