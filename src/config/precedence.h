#pragma once

#include <optional>

namespace trellium::config {

// Where a setting's value can come from.
enum class SettingSource { kCommandLine, kEnvironment, kFile };

// The precedence of the sources, decided here alone: an option given on the
// command line, then a non-empty GATEWAY_ variable for a key that the file
// holds, then the file. A setting that none of them fills keeps its field's
// zero value. Gives the first source, highest first, for which `holds` is
// true, asking nothing further; nothing when none holds a value.
template <typename Holds>
std::optional<SettingSource> winningSource(const Holds& holds) {
  for (SettingSource source : {SettingSource::kCommandLine, SettingSource::kEnvironment, SettingSource::kFile}) {
    if (holds(source)) return source;
  }
  return std::nullopt;
}

}  // namespace trellium::config
