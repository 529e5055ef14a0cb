#include <windows.h>

#include "diagnostics/output_stream.h"
#include "winapi/utf16.h"

namespace trellium::diagnostics {

namespace {

class StandardHandleStream final : public OutputStream {
 public:
  explicit StandardHandleStream(DWORD which) : which_(which) {}

  void write(std::string_view bytes) override {
    HANDLE handle = GetStdHandle(which_);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
      std::wstring wide = winapi::toUtf16(bytes);
      DWORD written = 0;
      WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
      return;
    }
    while (!bytes.empty()) {
      DWORD written = 0;
      if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0) {
        return;
      }
      bytes.remove_prefix(written);
    }
  }

 private:
  DWORD which_;
};

}  // namespace

OutputStream& standardError() {
  static StandardHandleStream stream(STD_ERROR_HANDLE);
  return stream;
}

OutputStream& standardOutput() {
  static StandardHandleStream stream(STD_OUTPUT_HANDLE);
  return stream;
}

}  // namespace trellium::diagnostics
