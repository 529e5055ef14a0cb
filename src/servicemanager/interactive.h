#pragma once

namespace trellium::servicemanager {

// True unless the service control manager started this process. Decided once,
// while the program is loaded and before main runs; a process whose origin
// cannot be queried ends there with status 2 and the system's text.
bool isInteractive();

}  // namespace trellium::servicemanager
