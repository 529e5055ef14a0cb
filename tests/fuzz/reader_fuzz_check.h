#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "config/formats/format_reader.h"
#include "config/formats/key_levels.h"
#include "config/key_tree.h"
#include "config/plain_form.h"

// What the format readers' harnesses share; each harness names its reader.
namespace trellium::config::formats::fuzzing {

using Reader = ReadResult (*)(std::string_view);

inline ReadResult readBytes(Reader reader, const uint8_t* data, size_t size) {
  return reader(std::string_view(reinterpret_cast<const char*>(data), size));
}

// Any bytes must give a tree or a message (beginning with `messageStart`),
// without throwing; a tree must also survive what the configuration does with
// it next.
inline void checkReadAndUse(Reader reader, const uint8_t* data, size_t size,
                            std::string_view messageStart = {}) {
  const auto result = readBytes(reader, data, size);
  if (!result) {
    const std::string& message = result.error().message;
    if (message.empty() || !message.starts_with(messageStart)) std::abort();
    return;
  }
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
