#include "servicemanager/process_origin.h"

#include <windows.h>
// winternl.h needs windows.h first.
#include <winternl.h>

#include <algorithm>
#include <vector>

#include "diagnostics/system_error.h"
#include "winapi/growing_buffer.h"
#include "winapi/utf16.h"

namespace trellium::servicemanager {

namespace {

constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);
constexpr ULONG kFirstListBufferSize = 270336;

// PROCESS_BASIC_INFORMATION with its real field names: 48 bytes on x64.
struct BasicProcessInformation {
  NTSTATUS exitStatus;
  void* pebBaseAddress;
  ULONG_PTR affinityMask;
  LONG basePriority;
  ULONG_PTR uniqueProcessId;
  ULONG_PTR inheritedFromUniqueProcessId;
};
static_assert(sizeof(BasicProcessInformation) == 48);

diagnostics::Error queryFailure(DWORD code) {
  return diagnostics::Error::fromSystem(code, diagnostics::systemErrorKind(code),
                                        "cannot tell how the process was started: " +
                                            diagnostics::systemErrorText(code));
}

diagnostics::Result<std::uint64_t> parentProcessId() {
  BasicProcessInformation information{};
  ULONG length = 0;
  NTSTATUS status = NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &information,
                                              sizeof(information), &length);
  if (!NT_SUCCESS(status)) return std::unexpected(queryFailure(RtlNtStatusToDosError(status)));
  return information.inheritedFromUniqueProcessId;
}

diagnostics::Result<std::vector<ProcessEntry>> processList() {
  auto list = winapi::fillGrowingBuffer<winapi::UnclearedBytes>(
      kFirstListBufferSize, [](unsigned char* data, std::size_t capacity) -> std::expected<std::size_t, DWORD> {
        ULONG needed = 0;
        NTSTATUS status =
            NtQuerySystemInformation(SystemProcessInformation, data, static_cast<ULONG>(capacity), &needed);
        if (status == kInfoLengthMismatch) return std::max<std::size_t>(needed, capacity);
        if (!NT_SUCCESS(status)) return std::unexpected(RtlNtStatusToDosError(status));
        return needed;
      });
  if (!list) return std::unexpected(queryFailure(list.error()));
  const winapi::UnclearedBytes& buffer = *list;
  std::vector<ProcessEntry> processes;
  if (buffer.size() < sizeof(SYSTEM_PROCESS_INFORMATION)) return processes;
  for (std::size_t offset = 0;;) {
    auto* entry = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(buffer.data() + offset);
    std::wstring_view image(entry->ImageName.Buffer ? entry->ImageName.Buffer : L"",
                            entry->ImageName.Length / sizeof(wchar_t));
    processes.push_back({reinterpret_cast<std::uint64_t>(entry->UniqueProcessId), entry->SessionId,
                         winapi::toUtf8(image)});
    if (entry->NextEntryOffset == 0) break;
    offset += entry->NextEntryOffset;
  }
  return processes;
}

bool runsUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

diagnostics::Result<bool> decideInteractive() {
  auto parent = parentProcessId();
  if (!parent) return std::unexpected(parent.error());
  auto processes = processList();
  if (!processes) return std::unexpected(processes.error());
  return !startedByServiceManager(*processes, *parent, runsUnderWine());
}

// Namespace-scope, so it is decided while the program loads, before main. A
// failure is kept for main to act on: a static initializer has no business
// ending the process.
const diagnostics::Result<bool> kInteractive = decideInteractive();

}  // namespace

diagnostics::Status processOriginKnown() {
  if (!kInteractive) return std::unexpected(kInteractive.error());
  return {};
}

bool isInteractive() { return kInteractive.value_or(true); }

}  // namespace trellium::servicemanager
