#pragma once

#include <windows.h>

#include <cwchar>

// `count` threads that wait for ever, made before the engine's Start as
// trellium makes its own threads ahead. A floor program with them shows what
// threads alone cost a start under Wine, whatever they go on to do.
inline void makeIdleThreads(const wchar_t* count) {
  auto idle = [](void*) -> DWORD {
    Sleep(INFINITE);
    return 0;
  };
  for (long i = std::wcstol(count, nullptr, 10); i > 0; --i) {
    if (HANDLE thread = CreateThread(nullptr, 0, idle, nullptr, 0, nullptr)) CloseHandle(thread);
  }
}
