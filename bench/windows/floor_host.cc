// The bare engine host plus what every run of trellium.exe has by design: the
// service API's library bound at load time. What trellium.exe costs beyond
// this host is what its own code costs.
#include <windows.h>

#include <cstdint>

extern "C" __declspec(dllimport) std::int32_t Start();

int wmain() {
  // Taken, never called: the reference is what binds advapi32 at load time.
  volatile auto bindServiceApi = &OpenSCManagerW;
  (void)bindServiceApi;
  Start();
  return 0;
}
