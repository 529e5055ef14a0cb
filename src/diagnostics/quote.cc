#include "diagnostics/quote.h"

#include <cstdint>
#include <optional>

#include "diagnostics/utf8.h"

namespace trellium::diagnostics {

namespace {

// Characters outside the printable set: controls, invisible format characters,
// separators other than the ASCII space, private use and non-characters.
bool isPrintable(char32_t rune) {
  if (rune < 0x20 || (rune >= 0x7F && rune <= 0x9F)) return false;
  if (rune == 0xA0 || rune == 0xAD || rune == 0x1680) return false;  // no-break space, soft hyphen
  if (rune >= 0x2000 && rune <= 0x200F) return false;                 // spaces and marks
  if (rune >= 0x2028 && rune <= 0x202F) return false;
  if (rune >= 0x205F && rune <= 0x206F) return false;
  if (rune == 0x3000 || rune == 0xFEFF) return false;
  if (rune >= 0xFFF9 && rune <= 0xFFFB) return false;
  if ((rune & 0xFFFE) == 0xFFFE) return false;                        // non-characters
  if (rune >= 0xFDD0 && rune <= 0xFDEF) return false;
  if (rune >= 0xE000 && rune <= 0xF8FF) return false;                 // private use
  if (rune >= 0xF0000) return false;
  return true;
}

void appendHex(std::string& out, std::uint32_t value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

}  // namespace

std::string quoteText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  while (!text.empty()) {
    auto decoded = decodeUtf8(text);
    if (!decoded) {
      out += "\\x";
      appendHex(out, static_cast<unsigned char>(text[0]), 2);
      text.remove_prefix(1);
      continue;
    }
    char32_t rune = decoded->codePoint;
    std::string_view raw = text.substr(0, decoded->length);
    text.remove_prefix(decoded->length);
    switch (rune) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\a': out += "\\a"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\v': out += "\\v"; continue;
      default: break;
    }
    if (isPrintable(rune)) {
      out += raw;
    } else if (rune < 0x20 || rune == 0x7F) {
      out += "\\x";
      appendHex(out, rune, 2);
    } else if (rune <= 0xFFFF) {
      out += "\\u";
      appendHex(out, rune, 4);
    } else {
      out += "\\U";
      appendHex(out, rune, 8);
    }
  }
  out += '"';
  return out;
}

}  // namespace trellium::diagnostics
