// For tests/soak/fatal_report.py: a process that starts a thread, writes a
// line and ends, with none of trellium's code in it, to tell Wine's part in a
// lost report from the program's. The thread only waits, as the error drain
// does; the line goes to standard error with one WriteFile, and the process
// ends with status 7, which nothing else here uses.
#include <windows.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

int wmain() {
  std::thread([] {
    std::mutex lock;
    std::condition_variable never;
    std::unique_lock guard(lock);
    for (;;) never.wait(guard);
  }).detach();
  const char line[] = "the whole report\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, sizeof line - 1, &written, nullptr);
  std::_Exit(7);
}
