#pragma once

#include <string>
#include <string_view>

namespace trellium::winapi {

// Text is UTF-8 inside the program and UTF-16 at every Windows call. Invalid
// sequences become U+FFFD rather than failing, since these texts are shown or
// stored, never compared against the system's.
std::wstring toUtf16(std::string_view text);
std::string toUtf8(std::wstring_view text);

}  // namespace trellium::winapi
