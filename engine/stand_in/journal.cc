#include "journal.h"

#include <windows.h>

#include "winapi/utf16.h"

namespace stand_in {

namespace {

std::wstring currentDirectory() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.assign(length, L'\0');
  }
}

}  // namespace

Journal::Journal() : directory_(currentDirectory()) {
  path_ = directory_;
  if (!path_.empty() && path_.back() != L'\\') path_ += L'\\';
  path_ += L"tolvane-stand-in.log";
}

void Journal::enter(std::string_view event) {
  std::string line(event);
  line += " pid=" + std::to_string(GetCurrentProcessId());
  line += " tid=" + std::to_string(GetCurrentThreadId());
  line += " cwd=" + trellium::winapi::toUtf8(directory_);
  append(line);
}

void Journal::append(std::string_view text) {
  // Opened, written with one call and closed for each line, so that lines of
  // concurrent calls never mix and a reader sees every finished line.
  std::string line(text);
  line += '\n';
  HANDLE file = CreateFileW(path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  FlushFileBuffers(file);
  CloseHandle(file);
}

}  // namespace stand_in
