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

template <typename Function>
Function* symbolFunction(HMODULE module, const char* name) {
  return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// dbghelp, loaded when the first frame is resolved rather than with the
// program: only error reports need it, and loading it costs every start.
struct SymbolReader {
  decltype(SymFromAddr)* fromAddress = nullptr;
  decltype(SymGetLineFromAddr64)* lineFromAddress = nullptr;

  bool usable() const { return fromAddress != nullptr && lineFromAddress != nullptr; }
};

// Loads dbghelp and initialises it for this process; an unusable reader,
// which leaves every frame unknown, when the library or a function is missing.
SymbolReader loadSymbolReader() {
  HMODULE module = LoadLibraryW(L"dbghelp.dll");
  if (module == nullptr) return {};
  auto setOptions = symbolFunction<decltype(SymSetOptions)>(module, "SymSetOptions");
  auto initialize = symbolFunction<decltype(SymInitialize)>(module, "SymInitialize");
  if (setOptions == nullptr || initialize == nullptr) return {};
  setOptions(SYMOPT_LOAD_LINES | SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS);
  initialize(GetCurrentProcess(), nullptr, TRUE);
  return {symbolFunction<decltype(SymFromAddr)>(module, "SymFromAddr"),
          symbolFunction<decltype(SymGetLineFromAddr64)>(module, "SymGetLineFromAddr64")};
}

const SymbolReader& symbolReader() {
  static const SymbolReader reader = loadSymbolReader();
  return reader;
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
  FrameLocation where;
  const SymbolReader& reader = symbolReader();
  if (!reader.usable()) return where;
  HANDLE process = GetCurrentProcess();
  // A return address points after the call; one byte back lies in the call.
  DWORD64 address = reinterpret_cast<DWORD64>(returnAddress) - 1;

  alignas(SYMBOL_INFO) char storage[sizeof(SYMBOL_INFO) + MAX_SYM_NAME];
  auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
  symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
  symbol->MaxNameLen = MAX_SYM_NAME;
  DWORD64 symbolOffset = 0;
  if (!reader.fromAddress(process, address, &symbolOffset, symbol)) return where;
  where.function.assign(symbol->Name, symbol->NameLen);

  IMAGEHLP_LINE64 line{};
  line.SizeOfStruct = sizeof(line);
  DWORD lineOffset = 0;
  if (reader.lineFromAddress(process, address, &lineOffset, &line)) {
    where.file = line.FileName;
    where.line = line.LineNumber;
  }
  return where;
}

}  // namespace trellium::diagnostics
