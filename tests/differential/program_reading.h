#pragma once

// The program's reading of a file in the differential corpus's rendering
// (tests/differential/README.md), as the reference programs write theirs:
// shared by the corpus test and the sweep over real files.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "config/formats/format_reader.h"

namespace trellium::config::formats::differential {

// The length of the UTF-8 sequence at `i` (overlong forms, surrogates and
// values past U+10FFFF refused), or 0 when the byte there starts none.
inline std::size_t utf8SequenceAt(std::string_view text, std::size_t i, char32_t& codePoint) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, min = 0x80, codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, min = 0x800, codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, min = 0x10000, codePoint = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (byte(k) & 0x3F);
  }
  if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
  return length;
}

// The corpus's rendering of text (README.md there), the same as the
// reference programs write.
inline std::string renderString(std::string_view text) {
  std::string out = "\"";
  char escaped[16];
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const std::size_t length = utf8SequenceAt(text, i, c);
    if (length == 0) {
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[i]));
      out += escaped;
      ++i;
      continue;
    }
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F || c == 0xFEFF) {
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out + "\"";
}

inline std::string render(const Value& value);

inline std::vector<std::string> renderEntries(const Map& map) {
  std::vector<std::string> entries;
  for (const auto& [key, element] : map) entries.push_back(renderString(key) + ": " + render(element));
  std::sort(entries.begin(), entries.end());
  return entries;
}

inline std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += separator;
    joined += parts[i];
  }
  return joined;
}

inline std::string render(const Value& value) {
  if (value.is<std::string>()) return renderString(value.as<std::string>());
  if (value.is<bool>()) return value.as<bool>() ? "true" : "false";
  if (value.is<std::int64_t>()) return std::to_string(value.as<std::int64_t>());
  if (value.is<double>()) {
    char digits[64];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, value.as<double>(), std::chars_format::scientific).ptr;
    return std::string(digits, end);
  }
  if (value.is<List>()) {
    std::vector<std::string> parts;
    for (const Value& element : value.as<List>()) parts.push_back(render(element));
    return "[" + join(parts, ", ") + "]";
  }
  if (value.is<Map>()) return "{" + join(renderEntries(value.as<Map>()), ", ") + "}";
  if (value.is<DateTime>()) return "datetime " + renderString(value.as<DateTime>().text);
  return "null";
}

// The leaves of the tree under their keys joined by ".", as the program looks them up.
inline void flatten(const Map& map, const std::string& prefix, Map& flat) {
  for (const auto& [key, value] : map) {
    const std::string path = prefix + key;
    if (value.is<Map>()) {
      flatten(value.as<Map>(), path + ".", flat);
    } else {
      flat.insert_or_assign(path, value);
    }
  }
}

// The program's reading in the corpus's rendering; a refusal is "error: "
// and the program's message. `flat` lists the leaves under their joined keys.
inline std::string programReading(FormatReader reader, bool flat, const std::string& input) {
  const ReadResult result = reader(input, {});
  if (!result) return "error: " + result.error().message + "\n";
  Map shown;
  if (flat) {
    flatten(*result, "", shown);
  } else {
    shown = *result;
  }
  const std::vector<std::string> entries = renderEntries(shown);
  return entries.empty() ? "{}\n" : join(entries, "\n") + "\n";
}

}  // namespace trellium::config::formats::differential
