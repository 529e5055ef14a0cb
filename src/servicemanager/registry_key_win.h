#pragma once

#include <windows.h>

#include <expected>

#include "diagnostics/error.h"
#include "winapi/handles.h"

namespace trellium::servicemanager {

// Opens `path` under `root` with `access`. Fails with the system's error.
diagnostics::Result<winapi::UniqueRegistryKey> openRegistryKey(HKEY root, const wchar_t* path,
                                                               REGSAM access);

struct CreatedRegistryKey {
  winapi::UniqueRegistryKey key;
  bool existed;  // the key was there already and has only been opened
};

// Creates the non-volatile subkey `name` of `parent`, or opens it when it
// exists, with `access` and default security. Fails with the system's error.
diagnostics::Result<CreatedRegistryKey> createRegistryKey(const winapi::UniqueRegistryKey& parent,
                                                          const wchar_t* name, REGSAM access);

}  // namespace trellium::servicemanager
