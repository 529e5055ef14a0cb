#pragma once

#include <cstdint>

// The engine library, bound when the program is loaded: a missing library or
// function keeps the program from starting at all.
namespace trellium::gateway::engine {

// What the engine's Start returns when the engine failed to start.
inline constexpr std::int32_t kFailedToStart = 1;

// Runs the engine on the calling thread; returns its result once the engine
// has finished.
[[nodiscard]] std::int32_t start();

// Asks the engine to end; returns once it has done what it must before the
// process goes. May be called before, during or after start().
void stop();

}  // namespace trellium::gateway::engine
