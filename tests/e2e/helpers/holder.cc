// Keeps Wine, and so its service manager, alive until standard input closes.
// Says "ready" once running, so a test knows which process started Wine.
#include <windows.h>

int wmain() {
  DWORD count = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "ready\n", 6, &count, nullptr);
  char buffer[64];
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  while (ReadFile(in, buffer, sizeof(buffer), &count, nullptr) && count > 0) {
  }
  return 0;
}
