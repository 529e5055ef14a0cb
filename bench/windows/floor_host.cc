// The bare engine host plus the two things every run of trellium.exe has by
// design: the service API's library bound at load time, and one idle helper
// thread (trellium's error drain). What trellium.exe costs beyond this host
// is what its own code costs.
#include <windows.h>

#include <cstdint>
#include <thread>

extern "C" __declspec(dllimport) std::int32_t Start();

int wmain() {
  // Taken, never called: the reference is what binds advapi32 at load time.
  volatile auto bindServiceApi = &OpenSCManagerW;
  (void)bindServiceApi;
  std::thread([] {
    for (;;) Sleep(INFINITE);
  }).detach();
  Start();
  return 0;
}
