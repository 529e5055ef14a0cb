#pragma once

namespace trellium::diagnostics {

// Ends the process at once with `status`, every thread with it: no clean-up,
// no static destructors, no DLL told that the process detaches. Whatever was
// written with WriteFile before stays written.
[[noreturn]] void endProcessNow(int status);

}  // namespace trellium::diagnostics
