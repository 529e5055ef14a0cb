#include "servicemanager/stop_timeout.h"

#include <windows.h>

#include <string>

#include "servicemanager/registry_key_win.h"
#include "winapi/growing_buffer.h"
#include "winapi/utf16.h"

namespace trellium::servicemanager {

namespace {

constexpr wchar_t kControlKey[] = L"SYSTEM\\CurrentControlSet\\Control";
constexpr wchar_t kTimeoutValue[] = L"WaitToKillServiceTimeout";
// Room for the longest decimal count and its sign; longer text is asked for.
constexpr std::size_t kFirstCapacity = 32;

}  // namespace

std::chrono::milliseconds readStopTimeout() {
  auto key = openRegistryKey(HKEY_LOCAL_MACHINE, kControlKey, KEY_READ);
  if (!key) return kDefaultStopTimeout;
  DWORD type = REG_NONE;
  auto data = winapi::fillGrowingBuffer<std::wstring>(kFirstCapacity, [&](wchar_t* buffer, std::size_t capacity)
                                                                           -> std::expected<std::size_t, DWORD> {
    DWORD size = static_cast<DWORD>(capacity * sizeof(wchar_t));
    LSTATUS status =
        RegQueryValueExW(key->get(), kTimeoutValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    // Units needed, one more for a terminator the stored value may lack.
    if (status == ERROR_MORE_DATA) return size / sizeof(wchar_t) + 1;
    if (status != ERROR_SUCCESS) return std::unexpected(static_cast<DWORD>(status));
    return size / sizeof(wchar_t);
  });
  if (!data || (type != REG_SZ && type != REG_EXPAND_SZ)) return kDefaultStopTimeout;
  // The stored text ends at its first NUL, normally the terminating one.
  std::wstring_view text(data->c_str());
  return parseStopTimeout(winapi::toUtf8(text));
}

}  // namespace trellium::servicemanager
