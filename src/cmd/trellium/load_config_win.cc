#include <windows.h>

#include <cstddef>

// The linker points the image's load-configuration directory at this symbol.
// Its one setting that matters here: the loader resolves the program's imports,
// the engine among them, from the program's folder and System32 only, never from
// the current folder or PATH, where anyone could plant a libtolvane.dll that
// would then run as the service's account.
//
// MinGW's header still calls the DependentLoadFlags field Reserved1; the size
// written covers it, so the loader reads it (Windows 10 1607 and later).
static_assert(offsetof(IMAGE_LOAD_CONFIG_DIRECTORY64, Reserved1) == 78);

namespace {

constexpr IMAGE_LOAD_CONFIG_DIRECTORY64 importSearchConfig() {
  IMAGE_LOAD_CONFIG_DIRECTORY64 config{};
  config.Size = sizeof(config);
  config.Reserved1 = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
  return config;
}

}  // namespace

// constinit: the loader reads it before any of the program's code runs.
extern "C" [[gnu::used]] constinit const IMAGE_LOAD_CONFIG_DIRECTORY64 _load_config_used = importSearchConfig();
