#include "diagnostics/symbol_reader_win.h"

#include <string>

#include "winapi/program_path.h"

namespace trellium::diagnostics {

namespace {

template <typename Function>
Function* symbolFunction(HMODULE module, const char* name) {
  return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The folder holding the program, where its PDB lies wherever the two were
// copied together; the image names no folder for it. Empty when the program's
// path cannot be read or its folder holds a ';': dbghelp would split the
// folder there into several places to search, a relative one among them.
std::wstring symbolSearchPath() {
  auto path = winapi::programPath();
  if (!path) return {};
  path->resize(path->find_last_of(L'\\') + 1);
  if (path->find(L';') != std::wstring::npos) return {};
  return *std::move(path);
}

// Symbols from the program's folder only: never the folder that the image's
// CodeView record would name relative to the current folder, never the
// _NT_SYMBOL_PATH variables, never a symbol store. Wine's dbghelp ignores
// SYMOPT_IGNORE_CVREC; the name that the image records holds a folder that no
// file system accepts, so the first look fails there too.
constexpr DWORD kSymbolOptions = SYMOPT_LOAD_LINES | SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_IGNORE_CVREC |
                                 SYMOPT_IGNORE_NT_SYMPATH | SYMOPT_DISABLE_SYMSRV_AUTODETECT;

SymbolReader loadSymbolReader() {
  // From System32 alone: a dbghelp.dll in the program's or the current folder
  // would otherwise run inside a service of LocalSystem. It stays loaded for
  // the life of the process.
  HMODULE module = LoadLibraryExW(L"dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) return {};
  auto setOptions = symbolFunction<decltype(SymSetOptions)>(module, "SymSetOptions");
  auto initialize = symbolFunction<decltype(SymInitializeW)>(module, "SymInitializeW");
  const std::wstring searchPath = symbolSearchPath();
  if (setOptions == nullptr || initialize == nullptr || searchPath.empty()) return {};
  setOptions(kSymbolOptions);
  if (!initialize(GetCurrentProcess(), searchPath.c_str(), TRUE)) return {};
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
