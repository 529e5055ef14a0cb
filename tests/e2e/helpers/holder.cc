// Keeps Wine, and so its service manager, alive until standard input closes.
#include <windows.h>

int wmain() {
  char buffer[64];
  DWORD read = 0;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  while (ReadFile(in, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
  }
  return 0;
}
