#pragma once

#include <string_view>

#include "diagnostics/error.h"

namespace trellium::servicemanager {

// The key under HKEY_LOCAL_MACHINE whose subkeys are the Application log's
// event sources.
inline constexpr wchar_t kApplicationLogKey[] = L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application";

// Registers the event source `name`: CustomSource, EventMessageFile and
// TypesSupported, in this order. When the source's key exists already it is
// left as it is and the error, of kind kAlreadyExists, says "<key> registry
// key already exists".
// Otherwise fails with the system's error; a key made before a failed write
// stays.
diagnostics::Status setupEventLogSource(std::string_view name);

// Deletes the event source `name`. Fails with the system's error, also when
// the source is not registered.
diagnostics::Status removeEventLogSource(std::string_view name);

}  // namespace trellium::servicemanager
