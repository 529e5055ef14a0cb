#pragma once

#include <cstdint>
#include <istream>

namespace stand_in {

enum class StartMode { Return, Block, Hang };

// How the stand-in behaves in one call, from "tolvane-stand-in.txt".
struct Settings {
  StartMode start = StartMode::Return;
  std::int32_t startResult = 0;
  std::uint32_t startDelayMs = 0;
  std::uint32_t startAfterStopMs = 0;
  std::uint32_t stopDelayMs = 0;
  bool stopHangs = false;
};

// Reads "key=value" lines; unknown keys and values that do not parse keep the
// default.
Settings parseSettings(std::istream& in);

// The settings in the current directory; the defaults when there is no file.
Settings currentSettings();

}  // namespace stand_in
