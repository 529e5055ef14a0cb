#pragma once

#include <windows.h>

#include <cstddef>
#include <expected>

namespace trellium::winapi {

// For Win32 calls that fill a caller's buffer and report the size they need
// when it is too small. `call(data, capacity)` gives the units it wrote when
// they fit (less than the capacity), the units it needs otherwise (the
// capacity itself when the call cannot tell: the buffer is then doubled), or
// the system's error code. The data may grow between two calls, so it asks
// again until the result fits. Returns the buffer cut to the units written.
template <typename Buffer, typename Call>
[[nodiscard]] std::expected<Buffer, DWORD> fillGrowingBuffer(std::size_t firstCapacity, Call&& call) {
  Buffer buffer(firstCapacity, typename Buffer::value_type{});
  for (;;) {
    std::expected<std::size_t, DWORD> reported = call(buffer.data(), buffer.size());
    if (!reported) return std::unexpected(reported.error());
    if (*reported < buffer.size()) {
      buffer.resize(*reported);
      return buffer;
    }
    std::size_t next = *reported > buffer.size() ? *reported : buffer.size() * 2;
    buffer.assign(next, typename Buffer::value_type{});
  }
}

}  // namespace trellium::winapi
