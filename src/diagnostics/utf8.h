#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// UTF-8, decoded and encoded in one place for every reader and printer.
namespace trellium::diagnostics {

// The UTF-8 byte-order mark, which a document may begin with.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// One character decoded from the start of a text.
struct DecodedCharacter {
  char32_t codePoint;
  std::size_t length;  // in bytes
};

// Decodes the character that `text` (not empty) begins with; nothing for a
// stray continuation byte, an overlong form, a surrogate, a value past
// U+10FFFF or a sequence cut short.
std::optional<DecodedCharacter> decodeUtf8(std::string_view text);

// Whether all of `text` decodes, character by character.
bool isValidUtf8(std::string_view text);

// Appends `codePoint` encoded as UTF-8. Surrogates and values past U+10FFFF
// are not characters: gives false and appends nothing.
bool appendUtf8(std::string& out, char32_t codePoint);

// The value of a hexadecimal digit in either case; -1 for any other byte.
constexpr int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace trellium::diagnostics
