// The least a host of the engine can be: the same load-time import of
// libtolvane.dll, one call of Start, and the end of the process. The benchmark
// measures trellium.exe against it, so that what Wine and the engine cost
// alike drops out of the comparison.
#include <cstdint>

extern "C" __declspec(dllimport) std::int32_t Start();

int wmain() {
  Start();
  return 0;
}
