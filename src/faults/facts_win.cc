#include "faults/facts_win.h"

#include <psapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "winapi/utf16.h"

namespace trellium::faults {

namespace {

// More than any real stack holds, so a stack overflow's outermost frames are
// reached, but a bound on a stack that loops.
constexpr std::size_t kMaxWalkedFrames = 200'000;
constexpr std::size_t kShownFrames = diagnostics::CallStack::kMaxFrames;

// The committed, readable memory around `address`; empty when there is none.
struct ReadableRange {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  bool holds(std::uint64_t address, std::uint64_t size) const {
    return address >= begin && address <= end && end - address >= size;
  }
};

ReadableRange readableAround(std::uint64_t address) {
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof info) == 0 || info.State != MEM_COMMIT ||
      (info.Protect & (PAGE_READWRITE | PAGE_READONLY | PAGE_EXECUTE_READWRITE)) == 0 ||
      (info.Protect & PAGE_GUARD) != 0) {
    return {};
  }
  auto begin = reinterpret_cast<std::uint64_t>(info.BaseAddress);
  return {begin, begin + info.RegionSize};
}

// The return addresses of the stack, innermost first, starting with the
// faulting instruction. Each step unwinds by the module's unwind data, or,
// for a function without any (a leaf, or a call through a bad pointer), takes
// the return address at the stack pointer.
std::vector<std::uint64_t> walkStack(CONTEXT context) {
  std::vector<std::uint64_t> addresses;
  // The unwinding reads saved registers at and above the stack pointer only,
  // and the stack pointer only grows outwards.
  const ReadableRange stack = readableAround(context.Rsp);
  while (context.Rip != 0 && addresses.size() < kMaxWalkedFrames) {
    addresses.push_back(context.Rip);
    if (!stack.holds(context.Rsp, 8)) break;
    DWORD64 imageBase = 0;
    PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr);
    const DWORD64 before = context.Rsp;
    if (function == nullptr) {
      context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
      context.Rsp += 8;
    } else {
      // Enough room for the largest frame a prologue saves registers into.
      if (!stack.holds(context.Rsp, 512)) break;
      void* handlerData = nullptr;
      DWORD64 establisher = 0;
      RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context.Rip, function, &context, &handlerData, &establisher,
                       nullptr);
    }
    if (context.Rsp <= before) break;
  }
  return addresses;
}

// The file name of the module that holds `address`, and its base; found from
// the mapping, without the loader's lock, which the faulting thread may hold.
struct ModuleAt {
  std::string name;
  std::uint64_t base = 0;
};

ModuleAt moduleAt(std::uint64_t address) {
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof info) == 0 || info.Type != MEM_IMAGE) return {};
  wchar_t path[MAX_PATH * 2];
  DWORD length = GetMappedFileNameW(GetCurrentProcess(), info.AllocationBase, path, std::size(path));
  if (length == 0) return {};
  std::wstring_view name(path, length);
  name.remove_prefix(name.find_last_of(L'\\') + 1);
  return {winapi::toUtf8(name), reinterpret_cast<std::uint64_t>(info.AllocationBase)};
}

// `innermost` is the faulting instruction, not a return address: the
// symbols are asked about the address itself.
Frame describeFrame(const RepeatedAddress& frame, bool innermost) {
  ModuleAt module = moduleAt(frame.address);
  Frame described{.module = module.name,
                  .address = frame.address,
                  .offset = frame.address - module.base,
                  .times = frame.times,
                  .names = {}};
  if (!module.name.empty()) {
    described.names = diagnostics::resolveFrame(reinterpret_cast<void*>(frame.address + (innermost ? 1 : 0)));
  }
  return described;
}

std::vector<Frame> describeFrames(const std::vector<RepeatedAddress>& frames, bool startsAtFault) {
  std::vector<Frame> described;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    described.push_back(describeFrame(frames[i], startsAtFault && i == 0));
  }
  return described;
}

bool inModule(std::uint64_t address, HMODULE module) {
  MEMORY_BASIC_INFORMATION info{};
  return VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof info) != 0 && info.Type == MEM_IMAGE &&
         info.AllocationBase == module;
}

// The first frame past the first run of frames in `modules`: the caller of
// abort past the runtime (and the handler of its signal before it), or the
// caller of RaiseException. 0 when there is no such frame.
std::size_t callerPast(std::span<const std::uint64_t> addresses, std::span<const HMODULE> modules) {
  auto inPassed = [&](std::uint64_t address) {
    return std::ranges::any_of(modules, [&](HMODULE module) { return inModule(address, module); });
  };
  auto passed = std::ranges::find_if(addresses, inPassed);
  auto caller = std::find_if_not(passed, addresses.end(), inPassed);
  return caller == addresses.end() ? 0 : static_cast<std::size_t>(caller - addresses.begin());
}

constexpr std::uint32_t kMsvcException = 0xE06D7363;

}  // namespace

Facts factsOf(const EXCEPTION_RECORD& record, const CONTEXT& context, DWORD threadId, const PassedModules& passed) {
  Facts facts;
  facts.code = record.ExceptionCode;
  facts.threadId = threadId;
  if ((record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION || record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR) &&
      record.NumberParameters >= 2) {
    ULONG_PTR kind = record.ExceptionInformation[0];
    facts.access = kind == 1 ? MemoryAccess::kWrite : kind == 8 ? MemoryAccess::kExecute : MemoryAccess::kRead;
    facts.accessAddress = record.ExceptionInformation[1];
  }
  std::vector<std::uint64_t> addresses = walkStack(context);
  const bool aborted = isRuntimeEnd(record.ExceptionCode);
  const bool raised = record.ExceptionCode == kMsvcException || record.ExceptionCode == kGccExceptionCode ||
                      record.ExceptionCode == kHeapCorruptionCode;
  std::size_t first = aborted ? callerPast(addresses, passed.runtimes)
                      : raised ? callerPast(addresses, passed.raisers)
                               : 0;
  std::span<const std::uint64_t> shown = std::span(addresses).subspan(std::min(first, addresses.size()));
  ShownFrames frames = framesToShow(shown, kShownFrames);
  facts.inner = describeFrames(frames.inner, !aborted && !raised);
  facts.outer = describeFrames(frames.outer, false);
  facts.framesLeftOut = frames.leftOut;
  if (!facts.inner.empty()) {
    facts.where = facts.inner.front();
  } else {
    facts.where = describeFrame({reinterpret_cast<std::uint64_t>(record.ExceptionAddress), 1}, true);
  }
  return facts;
}

}  // namespace trellium::faults
