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
  // ":" and the line. Unresolved frames read "unknown", "unknown" and 0.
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
FrameLocation resolveFrame(void* returnAddress);

}  // namespace trellium::diagnostics
