/*
 * Turns a Value tree into text, so that tests can compare whole trees as strings. A visitor picks
 * the form for the kind held, and lists and maps call showValue again for what they contain, so
 * the recursion follows the tree to its leaves.
 */
#pragma once

#include <charconv>
#include <cstdio>
#include <string>
#include <variant>

#include "config/value.h"

namespace trellium::config::formats::testing {

// A readable, exact rendering of a tree: comparing two renderings compares
// the trees, and a failing comparison shows where they differ. Every kind
// looks different (1 vs 1.0d vs "1").
inline std::string showValue(const Value& value) {
  struct Show {
    std::string operator()(const Null&) const { return "null"; }
    std::string operator()(const std::string& text) const {
      std::string shown = "\"";
      for (const char c : text) {
        // Where char is signed, a byte such as 0xC3 would be negative and print as FFFFFFC3; the
        // cast keeps it at two hex digits.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
          shown += '\\';
          shown += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
          shown += escaped;
        } else {
          shown += c;
        }
      }
      return shown + "\"";
    }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const {
      char digits[64];
      // Gives the shortest digits that read back as the same double. No terminator is written, so
      // the returned end bounds the string.
      const auto end = std::to_chars(digits, digits + sizeof digits, d).ptr;
      return std::string(digits, end) + "d";
    }
    std::string operator()(const DateTime& dt) const { return "datetime(" + dt.text + ")"; }
    std::string operator()(const List& list) const {
      std::string shown = "[";
      for (const Value& element : list) {
        // A size above 1 means an element already follows the opening bracket.
        if (shown.size() > 1) shown += ", ";
        shown += showValue(element);
      }
      return shown + "]";
    }
    std::string operator()(const Map& map) const {
      std::string shown = "{";
      for (const auto& [key, element] : map) {
        if (shown.size() > 1) shown += ", ";
        // Keys take the same quoting and escaping as text values.
        shown += (*this)(key) + ": " + showValue(element);
      }
      return shown + "}";
    }
  };
  return std::visit(Show{}, value.data);
}

inline std::string showValue(const Map& map) { return showValue(Value(map)); }

}  // namespace trellium::config::formats::testing
