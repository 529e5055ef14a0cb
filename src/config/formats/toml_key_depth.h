#pragma once

#include <optional>
#include <string_view>

#include "config/formats/source_cursor.h"

namespace trellium::config::formats {

// The library that parses TOML builds a table for every part of a dotted
// key and walks them recursively, so a few kilobytes of "a.a.a..." exhaust
// the stack before any tree of ours exists. This scan runs first: it finds
// the first key (in a table header, a key/value line or an inline table)
// whose parts, added to the levels of the tables around it, pass
// kMaxNestingDepth, counting "." inside quoted parts too, as decoding splits
// them. It checks nothing else; the parser reports malformed documents.
std::optional<SourcePosition> findTooDeepTomlKey(std::string_view text);

}  // namespace trellium::config::formats
