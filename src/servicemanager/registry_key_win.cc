#include "servicemanager/registry_key_win.h"

#include "diagnostics/system_error.h"

namespace trellium::servicemanager {

diagnostics::Result<winapi::UniqueRegistryKey> openRegistryKey(HKEY root, const wchar_t* path,
                                                               REGSAM access) {
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(root, path, 0, access, &key);
  if (status != ERROR_SUCCESS) return std::unexpected(diagnostics::systemError(status));
  return winapi::UniqueRegistryKey(key);
}

diagnostics::Result<CreatedRegistryKey> createRegistryKey(const winapi::UniqueRegistryKey& parent,
                                                          const wchar_t* name, REGSAM access) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  LSTATUS status = RegCreateKeyExW(parent.get(), name, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                                   &disposition);
  if (status != ERROR_SUCCESS) return std::unexpected(diagnostics::systemError(status));
  return CreatedRegistryKey{winapi::UniqueRegistryKey(key), disposition == REG_OPENED_EXISTING_KEY};
}

}  // namespace trellium::servicemanager
