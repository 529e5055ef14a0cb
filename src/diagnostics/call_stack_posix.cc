#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

#include "diagnostics/call_stack.h"

namespace trellium::diagnostics {

std::vector<void*> captureStackFrames(std::size_t skip, std::size_t maxFrames) {
  // One more to skip: this function itself.
  std::vector<void*> all(maxFrames + skip + 1);
  int count = backtrace(all.data(), static_cast<int>(all.size()));
  std::size_t first = std::min<std::size_t>(skip + 1, static_cast<std::size_t>(count));
  return std::vector<void*>(all.begin() + static_cast<std::ptrdiff_t>(first), all.begin() + count);
}

// The native build only serves tests of the portable core: names come from the
// dynamic symbol table, and source lines are not looked up.
std::vector<FrameLocation> resolveFrame(void* returnAddress) {
  Dl_info info{};
  if (dladdr(static_cast<char*>(returnAddress) - 1, &info) == 0 || info.dli_sname == nullptr) return {};
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), &std::free);
  FrameLocation where;
  where.function = status == 0 ? demangled.get() : info.dli_sname;
  return {where};
}

}  // namespace trellium::diagnostics
