#pragma once

#include <string>
#include <string_view>

namespace trellium::diagnostics {

// ASCII case mapping: configuration keys, environment names and process
// image names are compared without regard to the case of their Latin
// letters; other characters stay as written.
char lowerCaseAscii(char c);
std::string lowerCaseAscii(std::string_view text);
std::string upperCaseAscii(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace trellium::diagnostics
