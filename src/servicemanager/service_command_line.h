#pragma once

#include <span>
#include <string>
#include <string_view>

namespace trellium::servicemanager {

// One command-line piece, quoted so that the C run-time's argument parser
// gives it back unchanged: enclosed in double quotes only when it is empty or
// holds a space or tab; quotes escaped, and backslashes doubled where they
// would otherwise escape a quote.
std::wstring quoteArgument(std::wstring_view piece);

// The command line that the service control manager runs: the program and
// then each argument, every piece quoted, one space between pieces.
std::wstring serviceCommandLine(std::wstring_view program, std::span<const std::wstring> arguments);

}  // namespace trellium::servicemanager
