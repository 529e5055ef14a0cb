#pragma once

#include <windows.h>

#include <string>

#include "driver/outcome.h"

namespace trellium::bench {

// One started program whose standard streams go to NUL, so that no program
// measured pays for console output.
class ChildProcess {
 public:
  // Starts `commandLine` (the program's quoted path first) in `directory`.
  static Outcome<ChildProcess> start(const std::wstring& commandLine, const std::wstring& directory);

  // Its exit code once it has ended; an error when it runs on past `timeoutMs`.
  Outcome<DWORD> wait(DWORD timeoutMs) const;
  // Ends it, as a blocked engine host that nothing else would end.
  Outcome<> terminate() const;

  HANDLE handle() const { return process_.get(); }

 private:
  explicit ChildProcess(HANDLE process) : process_(process) {}

  UniqueKernelHandle process_;
};

// `path` in double quotes, for a command line (the paths used hold no quote).
std::wstring quoted(const std::wstring& path);

}  // namespace trellium::bench
