#pragma once

#include <windows.h>

#include <string>

namespace trellium::diagnostics {

// Writes minidumps of this process. Made ahead of any fault: dbghelp is
// loaded then, not while another thread may hold the loader's lock.
class MinidumpWriter {
 public:
  // `folder` is where the dumps go, made on the first dump; `privateFolder`
  // makes it for the local system account and administrators alone.
  MinidumpWriter(std::wstring folder, bool privateFolder);

  // Writes a dump of the process with the thread and module lists, every
  // thread's stack and `exception` on thread `threadId`, after deleting the
  // oldest dumps beyond the number kept. Returns the report's line for it:
  // "dump: <path>", or "no dump: <reason>". A dump over the size limit is
  // deleted again.
  std::string write(EXCEPTION_POINTERS* exception, DWORD threadId) const;

 private:
  std::wstring folder_;
  bool privateFolder_;
  HMODULE dbghelp_ = nullptr;
};

}  // namespace trellium::diagnostics
