#include "driver/private_memory.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <cstring>
#include <memory>
#include <vector>

namespace trellium::bench {

Outcome<std::size_t> privateBytes(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(process, &counters, sizeof(counters))) return lastErrorOf("GetProcessMemoryInfo");
  return counters.PagefileUsage;
}

Outcome<std::size_t> privateGrowthForWriting(std::size_t bytes) {
  auto before = privateBytes(GetCurrentProcess());
  if (!before) return before;
  auto block = std::make_unique_for_overwrite<char[]>(bytes);
  std::memset(block.get(), 0x5A, bytes);
  auto after = privateBytes(GetCurrentProcess());
  if (!after) return after;
  // Keeps the writes from being dropped as unused.
  volatile char last = block[bytes - 1];
  (void)last;
  return *after > *before ? *after - *before : 0;
}

Outcome<std::size_t> privateGrowthPerThread() {
  constexpr std::size_t kThreads = 4;
  UniqueKernelHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!release) return lastErrorOf("CreateEventW");
  auto before = privateBytes(GetCurrentProcess());
  if (!before) return before;
  std::vector<UniqueKernelHandle> threads;
  for (std::size_t i = 0; i < kThreads; ++i) {
    HANDLE thread = CreateThread(
        nullptr, 0, [](void* event) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(event), INFINITE); },
        release.get(), 0, nullptr);
    if (thread == nullptr) return lastErrorOf("CreateThread");
    threads.emplace_back(thread);
  }
  Sleep(100);  // lets each thread reach its wait
  auto after = privateBytes(GetCurrentProcess());
  SetEvent(release.get());
  for (const UniqueKernelHandle& thread : threads) WaitForSingleObject(thread.get(), INFINITE);
  if (!after) return after;
  return *after > *before ? (*after - *before) / kThreads : 0;
}

Outcome<std::size_t> threadCount(DWORD processId) {
  UniqueSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot) return lastErrorOf("CreateToolhelp32Snapshot");
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  std::size_t count = 0;
  for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
    if (entry.th32OwnerProcessID == processId) ++count;
  }
  return count;
}

}  // namespace trellium::bench
