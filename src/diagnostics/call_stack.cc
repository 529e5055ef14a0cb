#include "diagnostics/call_stack.h"

namespace trellium::diagnostics {

CallStack CallStack::capture(std::size_t extraSkip) {
  // Skip this function and the constructor that called it.
  return CallStack(captureStackFrames(2 + extraSkip, kMaxFrames));
}

namespace {

void appendFrame(std::string& out, const FrameLocation& where) {
  bool known = !where.function.empty();
  out += '\n';
  out += known ? where.function : "unknown";
  out += "\n\t";
  out += known && !where.file.empty() ? where.file : "unknown";
  out += ':';
  out += std::to_string(known ? where.line : 0);
}

}  // namespace

std::string CallStack::text() const {
  std::string out;
  for (void* frame : frames_) {
    std::vector<FrameLocation> found = resolveFrame(frame);
    if (found.empty()) found.emplace_back();
    for (const FrameLocation& where : found) appendFrame(out, where);
  }
  return out;
}

}  // namespace trellium::diagnostics
