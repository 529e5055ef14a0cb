#pragma once

#include <cstddef>

namespace trellium::config::formats {

// How much a document's tree may hold: each node counts kNodeBytes (about
// what a value in a map or list takes) and each byte of a key or a text one;
// together at most `factor` times the document's size plus `floor`. A tree
// that the document spells out stays far below the standard limit (a list of
// one-digit numbers, the densest, holds about 33 times its size); aliases and
// keys repeated into many places are what reach it, the way entity expansion
// does in XML.
struct ExpansionLimit {
  static constexpr std::size_t kNodeBytes = 64;

  std::size_t factor = 64;
  std::size_t floor = std::size_t{8} << 20;

  constexpr std::size_t forDocument(std::size_t documentBytes) const { return factor * documentBytes + floor; }
};

}  // namespace trellium::config::formats
