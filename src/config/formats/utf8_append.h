#pragma once

#include <string>

namespace trellium::config::formats {

// Appends `codePoint` encoded as UTF-8. Surrogates and values past U+10FFFF
// are not characters: gives false and appends nothing.
bool appendUtf8(std::string& out, char32_t codePoint);

}  // namespace trellium::config::formats
