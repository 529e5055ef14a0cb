#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/call_stack.h"

// The text of a hard-fault report: an exception that nothing handled, an
// abort, a stack overflow. The platform code gathers the facts; this writes
// them the way the program's other fatal reports look.
namespace trellium::faults {

// The pseudo-exception code that stands for a call to the C runtime's abort,
// which raises no exception of its own (Windows' STATUS_FATAL_APP_EXIT).
inline constexpr std::uint32_t kAbortCode = 0x40000015;
// An invalid parameter passed to a C runtime function, which ends the
// process (Windows' STATUS_INVALID_CRUNTIME_PARAMETER).
inline constexpr std::uint32_t kInvalidParameterCode = 0xC0000417;
// A call of a pure virtual function through the C runtime's _purecall. No
// system code stands for it: this one is the program's own (the customer
// bit set), ending in the runtime's own number for the error, R6025.
inline constexpr std::uint32_t kPureCallCode = 0xE0006025;
// What the heap raises when it finds itself corrupted, just before it ends
// the process.
inline constexpr std::uint32_t kHeapCorruptionCode = 0xC0000374;
// A C++ exception of GCC's runtime, as it raises one.
inline constexpr std::uint32_t kGccExceptionCode = 0x20474343;

// Whether `code` stands for one of the C runtimes' ends that raise no
// exception: the report is made on the ending thread, past the runtime.
bool isRuntimeEnd(std::uint32_t code);

// The name of an exception code, as an administrator would search for it;
// "unknown exception" for a code not in the table.
std::string_view exceptionName(std::uint32_t code);

// A code address folded with the frames right outside it that held the same
// address, as a recursion leaves them.
struct RepeatedAddress {
  std::uint64_t address = 0;
  std::uint64_t times = 1;
  bool operator==(const RepeatedAddress&) const = default;
};

// The frames a report shows: consecutive equal addresses folded into one,
// then, when more than `limit` are left, the innermost and the outermost
// frames with the count of those left out between them.
struct ShownFrames {
  std::vector<RepeatedAddress> inner;
  std::vector<RepeatedAddress> outer;
  std::size_t leftOut = 0;
  bool operator==(const ShownFrames&) const = default;
};
ShownFrames framesToShow(std::span<const std::uint64_t> addresses, std::size_t limit);

// Where a code address lies: the module's file name and the offset from its
// base (an empty name when it lies in no module), and what the module's
// symbols say of it (empty when nothing).
struct Frame {
  std::string module;
  std::uint64_t address = 0;
  std::uint64_t offset = 0;
  std::uint64_t times = 1;
  std::vector<diagnostics::FrameLocation> names;
};

enum class MemoryAccess { kRead, kWrite, kExecute };

// What the report says of one fault.
struct Facts {
  std::uint32_t code = 0;
  std::uint32_t threadId = 0;
  // For an access violation or an in-page error: what the instruction did
  // and to which address.
  std::optional<MemoryAccess> access;
  std::uint64_t accessAddress = 0;
  // For a C++ exception: its what(), when it could be read.
  std::string detail;
  Frame where;               // the faulting instruction
  std::vector<Frame> inner;  // the stack, innermost first, from `where` outwards
  std::vector<Frame> outer;  // the outermost frames, when frames were left out between
  std::size_t framesLeftOut = 0;
  std::string dumpLine;  // "dump: <path>" or "no dump: <reason>"
};

// The report: a line naming the exception, its code and where it happened,
// the dump line, then the stack as the program's error reports show one, each
// frame also by module and offset.
std::string reportText(const Facts& facts);

// "libtolvane.dll+0x15b2", or the bare address when it lies in no module.
std::string moduleOffset(const Frame& frame);

}  // namespace trellium::faults
