#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace trellium::diagnostics {

// Code addresses of one thread's stack, innermost first, taken when an error
// value is made.
class CallStack {
 public:
  static constexpr std::size_t kMaxFrames = 32;

  // Takes the stack of the caller's caller: the frame that called the function
  // calling this one comes first. `extraSkip` drops further inner frames.
  [[gnu::noinline]] static CallStack capture(std::size_t extraSkip = 0);

  // For each frame: "\n", the qualified function name, "\n\t", the source path,
  // ":" and the line; a function inlined at a frame's call is a frame of its
  // own before it. Unresolved frames read "unknown", "unknown" and 0.
  std::string text() const;

  const std::vector<void*>& frames() const { return frames_; }
  explicit CallStack(std::vector<void*> frames) : frames_(std::move(frames)) {}

 private:
  std::vector<void*> frames_;
};

// Where a code address lies in the program's source; empty names mean unknown.
struct FrameLocation {
  std::string function;
  std::string file;
  unsigned line = 0;
};

// Platform seams: walk the current stack, and resolve one return address.
std::vector<void*> captureStackFrames(std::size_t skip, std::size_t maxFrames);
// The frames one return address stands for, innermost first: the functions
// the compiler inlined there, where that is known, then the function holding
// them. Empty when nothing is known of the address.
std::vector<FrameLocation> resolveFrame(void* returnAddress);

}  // namespace trellium::diagnostics
