#include "diagnostics/ascii_case.h"

#include <algorithm>

namespace trellium::diagnostics {

char lowerCaseAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerCaseAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lowerCaseAscii(c);
  return out;
}

std::string upperCaseAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return lowerCaseAscii(x) == lowerCaseAscii(y); });
}

}  // namespace trellium::diagnostics
