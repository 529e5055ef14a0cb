#pragma once

#include <string_view>

namespace trellium::diagnostics {

// A second place for the reports that end start-up, for a process whose
// standard error no one reads: a service before its own logger exists. A
// plain function, so that setting one allocates nothing and needs nothing
// made before main. It writes what it can, once, and returns; what it fails
// at is its own affair, and standard error has the report already.
using FatalReportCopy = void (*)(std::string_view report);

// Sets the copy; nullptr, the default, sets none.
void copyFatalReportsTo(FatalReportCopy copy);

// Hands `report` to the copy, if one is set, without its final line feeds:
// an event or a line elsewhere carries its own end.
void copyFatalReport(std::string_view report);

}  // namespace trellium::diagnostics
