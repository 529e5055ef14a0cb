// The bare engine host plus what every run of trellium.exe has by design: the
// service API's library bound at load time. What trellium.exe costs beyond
// this host is what its own code costs.
//
//   floor_host.exe [IDLE_THREADS]   (threads made before Start that only wait)
#include <windows.h>

#include <cstdint>

#include "idle_threads.h"

extern "C" __declspec(dllimport) std::int32_t Start();

int wmain(int argc, wchar_t** argv) {
  // Taken, never called: the reference is what binds advapi32 at load time.
  volatile auto bindServiceApi = &OpenSCManagerW;
  (void)bindServiceApi;
  if (argc > 1) makeIdleThreads(argv[1]);
  Start();
  return 0;
}
