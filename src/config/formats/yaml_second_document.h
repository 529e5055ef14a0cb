#pragma once

#include <yaml-cpp/mark.h>

#include <optional>
#include <string>

namespace trellium::config::formats {

// Where the text's second YAML document starts ("---", or its first token),
// when the first document parses and another follows, whatever that one
// holds, broken or not; nothing otherwise.
std::optional<YAML::Mark> secondDocumentStart(const std::string& text);

}  // namespace trellium::config::formats
