#include "diagnostics/symbol_reader_win.h"

#include <expected>
#include <string>

#include "winapi/program_path.h"

namespace trellium::diagnostics {

namespace {

template <typename Function>
Function* symbolFunction(HMODULE module, const char* name) {
  return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The folder holding the program, where its PDB lies wherever the two were
// copied together; the linker records the PDB's bare name only.
[[nodiscard]] std::expected<std::wstring, DWORD> programFolder() {
  auto path = winapi::programPath();
  if (path) path->resize(path->find_last_of(L'\\') + 1);
  return path;
}

SymbolReader loadSymbolReader() {
  // From System32 alone: a dbghelp.dll in the program's or the current folder
  // would otherwise run inside a service of LocalSystem. It stays loaded for
  // the life of the process.
  HMODULE module = LoadLibraryExW(L"dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) return {};
  auto setOptions = symbolFunction<decltype(SymSetOptions)>(module, "SymSetOptions");
  auto initialize = symbolFunction<decltype(SymInitializeW)>(module, "SymInitializeW");
  auto folder = programFolder();
  if (setOptions == nullptr || initialize == nullptr || !folder) return {};
  setOptions(SYMOPT_LOAD_LINES | SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS);
  if (!initialize(GetCurrentProcess(), folder->c_str(), TRUE)) return {};
  return {
      .fromAddress = symbolFunction<decltype(SymFromAddrW)>(module, "SymFromAddrW"),
      .lineFromAddress = symbolFunction<decltype(SymGetLineFromAddrW64)>(module, "SymGetLineFromAddrW64"),
      .addrIncludeInlineTrace = symbolFunction<AddrIncludeInlineTraceCall>(module, "SymAddrIncludeInlineTrace"),
      .queryInlineTrace = symbolFunction<QueryInlineTraceCall>(module, "SymQueryInlineTrace"),
      .fromInlineContext = symbolFunction<FromInlineContextCall>(module, "SymFromInlineContextW"),
      .lineFromInlineContext = symbolFunction<LineFromInlineContextCall>(module, "SymGetLineFromInlineContextW"),
  };
}

}  // namespace

std::mutex& symbolLock() {
  static std::mutex lock;
  return lock;
}

const SymbolReader& symbolReader() {
  static const SymbolReader reader = loadSymbolReader();
  return reader;
}

}  // namespace trellium::diagnostics
