#pragma once

#include <string>
#include <string_view>

namespace trellium::diagnostics {

// The text in double quotes, escaped so that it reads back unchanged: a
// backslash before '"' and '\', \a \b \f \n \r \t \v for those controls, \xhh
// for other controls, DEL and bytes that are not valid UTF-8, \uhhhh or
// \Uhhhhhhhh for other characters that cannot be printed.
std::string quoteText(std::string_view text);

}  // namespace trellium::diagnostics
