#include "faults/minidump_win.h"

// dbghelp.h needs windows.h first.
#include <dbghelp.h>
#include <sddl.h>

#include <mutex>
#include <string_view>
#include <vector>

#include "diagnostics/format.h"
#include "diagnostics/symbol_reader_win.h"
#include "diagnostics/system_error.h"
#include "faults/dump_files.h"
#include "winapi/handles.h"
#include "winapi/utf16.h"

namespace trellium::faults {

namespace {

// The thread and module lists and every thread's stack, with the unloaded
// modules and the threads' times; not the heap, which would make a dump as
// large as the process. A full-memory dump comes from Windows' own crash
// reporting (LocalDumps), for those who ask for it.
constexpr auto kDumpType =
    static_cast<MINIDUMP_TYPE>(MiniDumpNormal | MiniDumpWithThreadInfo | MiniDumpWithUnloadedModules);

// Full control for the local system account and administrators, nobody
// else; not inherited from the parent folder.
constexpr wchar_t kPrivateFolderSecurity[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

std::string failure(std::string_view what, DWORD code) {
  return diagnostics::sprintf("no dump: %s: %s", what, diagnostics::systemError(code).plainText());
}

// Makes the folder and the ones above it that are missing; only the last
// gets `security`.
bool makeFolder(const std::wstring& folder, SECURITY_ATTRIBUTES* security) {
  for (std::size_t slash = folder.find(L'\\', 3); slash != std::wstring::npos; slash = folder.find(L'\\', slash + 1)) {
    CreateDirectoryW(folder.substr(0, slash).c_str(), nullptr);
  }
  return CreateDirectoryW(folder.c_str(), security) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// Whether `path` is a link of any kind (a junction, a symbolic link, a
// mount point): seen on the path itself, not on what it leads to.
bool isReparsePoint(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The folder and the one above it, which the program makes, must be real
// folders: a link there would send the dump, and the deletion of old ones,
// wherever its maker chose. "" when they are; else the one that is not.
std::wstring linkOnTheWay(const std::wstring& folder) {
  if (isReparsePoint(folder)) return folder;
  std::wstring parent = folder.substr(0, folder.find_last_of(L'\\'));
  if (isReparsePoint(parent)) return parent;
  return {};
}

// Deletes an old dump through a handle to the name itself, and only when
// that is a plain file with no other name (a hard link could be a name for
// a file anywhere on the volume): never what a link named like a dump leads
// to.
void deleteOldDump(const std::wstring& path) {
  winapi::UniqueFile file(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !GetFileInformationByHandle(file.get(), &info)) return;
  if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
      info.nNumberOfLinks != 1) {
    return;
  }
  FILE_DISPOSITION_INFO disposition{TRUE};
  SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition);  // kept if refused
}

std::vector<std::string> fileNames(const std::wstring& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  winapi::UniqueFileSearch search(FindFirstFileW((folder + L"\\trellium-*.dmp").c_str(), &found));
  if (!search) return names;
  do {
    names.push_back(winapi::toUtf8(found.cFileName));
  } while (FindNextFileW(search.get(), &found));
  return names;
}

std::wstring newDumpPath(const std::wstring& folder) {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  UtcSecond time{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
  return folder + L"\\" + winapi::toUtf16(dumpFileName(time, GetCurrentProcessId()));
}

// Wine's MiniDumpWriteDump, given a process that dbghelp has no session for,
// opens one that loads every module of the process with its debug
// information: seconds at the moment of a fault, for a dump that needs none
// of it. A session opened ahead, loading nothing, spares that; Windows'
// writer needs none, and there it costs next to nothing. The call stacks'
// reader keeps a session of its own.
void openDumpSession(HMODULE dbghelp) {
  using InitializeCall = BOOL WINAPI(HANDLE process, PCWSTR searchPath, BOOL invadeProcess);
  auto initialize =
      reinterpret_cast<InitializeCall*>(reinterpret_cast<void*>(GetProcAddress(dbghelp, "SymInitializeW")));
  if (initialize == nullptr) return;
  std::lock_guard guard(diagnostics::symbolLock());  // dbghelp serves one thread at a time
  (void)initialize(GetCurrentProcess(), nullptr, FALSE);  // without it the dump is only slower
}

}  // namespace

MinidumpWriter::MinidumpWriter(std::wstring folder, bool privateFolder)
    : folder_(std::move(folder)), privateFolder_(privateFolder) {}

void MinidumpWriter::prepare() {
  // From System32 alone, as for the call stacks; kept to the end.
  dbghelp_ = LoadLibraryExW(L"dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (dbghelp_ != nullptr) openDumpSession(dbghelp_);
}

std::string MinidumpWriter::write(EXCEPTION_POINTERS* exception, DWORD threadId) const {
  auto writeDump = dbghelp_ == nullptr ? nullptr
                                       : reinterpret_cast<decltype(MiniDumpWriteDump)*>(
                                             reinterpret_cast<void*>(GetProcAddress(dbghelp_, "MiniDumpWriteDump")));
  if (writeDump == nullptr) return "no dump: dbghelp.dll has no MiniDumpWriteDump";
  if (folder_.empty()) return "no dump: no folder for dumps";

  winapi::UniqueLocalMemory descriptor;
  if (privateFolder_ &&
      !ConvertStringSecurityDescriptorToSecurityDescriptorW(kPrivateFolderSecurity, SDDL_REVISION_1, descriptor.put(),
                                                            nullptr)) {
    return failure("cannot make the dump folder's security", GetLastError());
  }
  SECURITY_ATTRIBUTES security{sizeof(security), descriptor.get(), FALSE};
  if (!makeFolder(folder_, privateFolder_ ? &security : nullptr)) {
    return failure("cannot make " + winapi::toUtf8(folder_), GetLastError());
  }
  if (std::wstring link = linkOnTheWay(folder_); !link.empty()) {
    return "no dump: " + winapi::toUtf8(link) + " is a link (a reparse point), not a folder of its own";
  }
  for (const std::string& old : dumpsToDelete(fileNames(folder_))) {
    deleteOldDump(folder_ + L"\\" + winapi::toUtf16(old));
  }

  const std::wstring path = newDumpPath(folder_);
  const std::string shownPath = winapi::toUtf8(path);
  // The file gets the private security of its own: a folder made before the
  // first dump keeps whatever security its maker gave it.
  winapi::UniqueFile file(
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, privateFolder_ ? &security : nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return failure("cannot create " + shownPath, GetLastError());
  MINIDUMP_EXCEPTION_INFORMATION where{threadId, exception, FALSE};
  if (!writeDump(GetCurrentProcess(), GetCurrentProcessId(), file.get(), kDumpType, &where, nullptr, nullptr)) {
    DWORD code = GetLastError();
    file.reset();
    DeleteFileW(path.c_str());
    return failure("cannot write " + shownPath, code);
  }
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.get(), &size) && static_cast<std::uint64_t>(size.QuadPart) > kDumpSizeLimit) {
    file.reset();
    DeleteFileW(path.c_str());
    return diagnostics::sprintf("no dump: %s took %d bytes, over the limit of %d, and was deleted", shownPath,
                   static_cast<std::uint64_t>(size.QuadPart), kDumpSizeLimit);
  }
  return "dump: " + shownPath;
}

}  // namespace trellium::faults
