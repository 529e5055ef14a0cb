#include <windows.h>

#include "diagnostics/system_error.h"
#include "winapi/utf16.h"

namespace trellium::diagnostics {

namespace {

constexpr DWORD kUsEnglish = 0x0409;
constexpr DWORD kMessageCapacity = 300;

// The message in one language, or empty when the system has none that fits.
std::wstring messageIn(DWORD code, DWORD language) {
  wchar_t buffer[kMessageCapacity];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                language, buffer, kMessageCapacity, nullptr);
  std::wstring text(buffer, length);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
  return text;
}

}  // namespace

std::string systemErrorText(std::uint32_t code) {
  std::wstring text = messageIn(code, kUsEnglish);
  if (text.empty()) text = messageIn(code, 0);
  if (text.empty()) return "winapi error #" + std::to_string(code);
  return winapi::toUtf8(text);
}

ErrorKind systemErrorKind(std::uint32_t code) {
  switch (code) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
    case ERROR_SERVICE_EXISTS: return ErrorKind::kAlreadyExists;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_SERVICE_DOES_NOT_EXIST: return ErrorKind::kNotFound;
    case WAIT_TIMEOUT:
    case ERROR_TIMEOUT:
    case ERROR_SERVICE_REQUEST_TIMEOUT: return ErrorKind::kTimedOut;
    default: return ErrorKind::kOther;
  }
}

std::uint32_t lastSystemErrorCode() { return GetLastError(); }

std::uint32_t outOfMemoryErrorCode() { return ERROR_NOT_ENOUGH_MEMORY; }

}  // namespace trellium::diagnostics
