#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "config/formats/format_reader.h"
#include "config/formats/key_levels.h"
#include "config/formats/tree_builder.h"
#include "config/key_tree.h"
#include "config/value_plain_form.h"

// What the format readers' harnesses share; each harness names its reader.
namespace trellium::config::formats::fuzzing {

using Reader = FormatReader;

inline ReadResult readBytes(Reader reader, const uint8_t* data, size_t size) {
  return reader(std::string_view(reinterpret_cast<const char*>(data), size), {});
}

// Any bytes must give a tree or a message (beginning with `messageStart`,
// unless the tree grew too large, which no place names), without throwing; a
// tree must hold no more than its document's size allows and survive what the
// configuration does with it next.
inline void checkReadAndUse(Reader reader, const uint8_t* data, size_t size,
                            std::string_view messageStart = {}) {
  const auto result = readBytes(reader, data, size);
  if (!result) {
    const std::string& message = result.error().message;
    if (message.empty()) std::abort();
    if (!message.starts_with(messageStart) && result.error().kind != diagnostics::ErrorKind::kTooLarge) std::abort();
    return;
  }
  if (treeBytes(*result) > ExpansionLimit{}.forDocument(size)) std::abort();
  Map lowered = lowerCaseKeys(*result);
  // No key splits into more levels than the tree may have, however the
  // document made them.
  walkKeys(lowered, [](const KeyNode& node) {
    if (node.levels.size() > kMaxNestingDepth || countKeyLevels(node.key) != node.levels.size()) std::abort();
  });
  // Shown for the faults the walk may meet; the text itself is not checked.
  plainForm(Value(std::move(lowered)));
}

}  // namespace trellium::config::formats::fuzzing
