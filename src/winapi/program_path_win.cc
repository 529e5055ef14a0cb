#include "winapi/program_path.h"

#include "winapi/growing_buffer.h"

namespace trellium::winapi {

std::expected<std::wstring, DWORD> modulePath(HMODULE module) {
  return fillGrowingBuffer<std::wstring>(MAX_PATH, [module](wchar_t* data, std::size_t capacity)
                                                      -> std::expected<std::size_t, DWORD> {
    // A path cut short fills the whole buffer, which asks for a larger one.
    DWORD length = GetModuleFileNameW(module, data, static_cast<DWORD>(capacity));
    if (length == 0) return std::unexpected(GetLastError());
    return length;
  });
}

}  // namespace trellium::winapi
