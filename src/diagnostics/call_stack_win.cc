#include <windows.h>
// dbghelp.h needs windows.h first.
#include <dbghelp.h>

#include <mutex>

#include "diagnostics/call_stack.h"

namespace trellium::diagnostics {

namespace {

// dbghelp is single-threaded; every call goes through this lock.
std::mutex& symbolLock() {
  static std::mutex lock;
  return lock;
}

HANDLE symbolProcess() {
  static HANDLE process = [] {
    HANDLE self = GetCurrentProcess();
    SymSetOptions(SYMOPT_LOAD_LINES | SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS);
    SymInitialize(self, nullptr, TRUE);
    return self;
  }();
  return process;
}

}  // namespace

std::vector<void*> captureStackFrames(std::size_t skip, std::size_t maxFrames) {
  std::vector<void*> frames(maxFrames);
  // One more to skip: this function itself.
  USHORT count = RtlCaptureStackBackTrace(static_cast<DWORD>(skip + 1), static_cast<DWORD>(maxFrames),
                                          frames.data(), nullptr);
  frames.resize(count);
  return frames;
}

FrameLocation resolveFrame(void* returnAddress) {
  std::lock_guard guard(symbolLock());
  HANDLE process = symbolProcess();
  // A return address points after the call; one byte back lies in the call.
  DWORD64 address = reinterpret_cast<DWORD64>(returnAddress) - 1;

  alignas(SYMBOL_INFO) char storage[sizeof(SYMBOL_INFO) + MAX_SYM_NAME];
  auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
  symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
  symbol->MaxNameLen = MAX_SYM_NAME;
  DWORD64 symbolOffset = 0;
  FrameLocation where;
  if (!SymFromAddr(process, address, &symbolOffset, symbol)) return where;
  where.function.assign(symbol->Name, symbol->NameLen);

  IMAGEHLP_LINE64 line{};
  line.SizeOfStruct = sizeof(line);
  DWORD lineOffset = 0;
  if (SymGetLineFromAddr64(process, address, &lineOffset, &line)) {
    where.file = line.FileName;
    where.line = line.LineNumber;
  }
  return where;
}

}  // namespace trellium::diagnostics
