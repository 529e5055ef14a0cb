#include "faults/report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace trellium::faults {

namespace {

constexpr std::array<std::pair<std::uint32_t, std::string_view>, 30> kFaultNames{{
    {0x80000002, "datatype misalignment"},
    {0x80000003, "breakpoint"},
    {0x80000004, "single step"},
    {0xC0000005, "access violation"},
    {0xC0000006, "in-page error"},
    {0xC000001D, "illegal instruction"},
    {0xC0000025, "noncontinuable exception"},
    {0xC0000026, "invalid disposition"},
    {0xC000008C, "array bounds exceeded"},
    {0xC000008D, "floating-point denormal operand"},
    {0xC000008E, "floating-point division by zero"},
    {0xC000008F, "floating-point inexact result"},
    {0xC0000090, "floating-point invalid operation"},
    {0xC0000091, "floating-point overflow"},
    {0xC0000092, "floating-point stack check"},
    {0xC0000093, "floating-point underflow"},
    {0xC0000094, "integer division by zero"},
    {0xC0000095, "integer overflow"},
    {0xC0000096, "privileged instruction"},
    {0xC00000FD, "stack overflow"},
    {0xC0000194, "possible deadlock"},
    {kHeapCorruptionCode, "heap corruption"},
    {0xC0000409, "fast fail (stack buffer overrun)"},
    {kInvalidParameterCode, "invalid parameter passed to a C runtime function"},
    {0xC0000420, "assertion failure"},
    {0xE06D7363, "C++ exception (MSVC)"},
    {kGccExceptionCode, "C++ exception (GCC)"},
    {kAbortCode, "abort"},
    {kPureCallCode, "pure virtual function call"},
    {0xC0000008, "invalid handle"},
}};

std::string hex(std::uint64_t value, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, static_cast<unsigned long long>(value));
  return text;
}

std::string fullAddress(std::uint64_t address) { return hex(address, "0x%016llX"); }

std::string accessText(MemoryAccess access) {
  switch (access) {
    case MemoryAccess::kRead: return "reading";
    case MemoryAccess::kWrite: return "writing";
    case MemoryAccess::kExecute: return "executing";
  }
  return "reading";
}

void appendFrame(std::string& out, const Frame& frame) {
  std::vector<diagnostics::FrameLocation> names = frame.names;
  if (names.empty()) names.emplace_back();
  for (const diagnostics::FrameLocation& where : names) {
    bool known = !where.function.empty();
    out += '\n';
    out += known ? where.function : "unknown";
    out += " (" + moduleOffset(frame) + ")\n\t";
    out += known && !where.file.empty() ? where.file : "unknown";
    out += ':';
    out += std::to_string(known ? where.line : 0);
  }
  if (frame.times > 1) out += "\n\t(" + std::to_string(frame.times) + " frames in a row at this address)";
}

}  // namespace

bool isRuntimeEnd(std::uint32_t code) {
  return code == kAbortCode || code == kInvalidParameterCode || code == kPureCallCode;
}

std::string_view exceptionName(std::uint32_t code) {
  auto found = std::ranges::find(kFaultNames, code, &std::pair<std::uint32_t, std::string_view>::first);
  return found == kFaultNames.end() ? "unknown exception" : found->second;
}

ShownFrames framesToShow(std::span<const std::uint64_t> addresses, std::size_t limit) {
  std::vector<RepeatedAddress> folded;
  for (std::uint64_t address : addresses) {
    if (!folded.empty() && folded.back().address == address) {
      ++folded.back().times;
    } else {
      folded.push_back({address, 1});
    }
  }
  ShownFrames shown;
  if (folded.size() <= limit) {
    shown.inner = std::move(folded);
    return shown;
  }
  // Most of what a report can show goes to where it happened; the outermost
  // frames say which thread it was and who called into the failing code.
  std::size_t outerCount = limit / 4;
  std::size_t innerCount = limit - outerCount;
  shown.inner.assign(folded.begin(), folded.begin() + static_cast<std::ptrdiff_t>(innerCount));
  shown.outer.assign(folded.end() - static_cast<std::ptrdiff_t>(outerCount), folded.end());
  shown.leftOut = folded.size() - innerCount - outerCount;
  return shown;
}

std::string moduleOffset(const Frame& frame) {
  if (frame.module.empty()) return fullAddress(frame.address);
  return frame.module + hex(frame.offset, "+0x%llx");
}

std::string reportText(const Facts& facts) {
  std::string out =
      "unhandled exception " + hex(facts.code, "0x%08llX") + " (" + std::string(exceptionName(facts.code));
  if (facts.access) out += ", " + accessText(*facts.access) + " address " + fullAddress(facts.accessAddress);
  if (!facts.detail.empty()) {
    // On the report's first line, whatever the text holds.
    std::string detail = facts.detail;
    std::ranges::replace_if(detail, [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    out += ", what(): " + detail;
  }
  out += ") at " + moduleOffset(facts.where) + " in thread " + std::to_string(facts.threadId);
  out += '\n';
  out += facts.dumpLine;
  for (const Frame& frame : facts.inner) appendFrame(out, frame);
  if (facts.framesLeftOut > 0) out += "\n(" + std::to_string(facts.framesLeftOut) + " frames left out)";
  for (const Frame& frame : facts.outer) appendFrame(out, frame);
  return out;
}

}  // namespace trellium::faults
