#pragma once

#include <windows.h>

#include <cstddef>
#include <expected>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace trellium::winapi {

// Gives out its elements as they come, not cleared: a buffer that a system
// call fills need not be cleared first, and clearing a large one touches
// every page of it (0.7 ms for 264 KiB under Wine, one fault a page).
template <typename T>
struct UnclearedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnclearedAllocator<U>;
  };
  UnclearedAllocator() = default;
  template <typename U>
  UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}

  template <typename U>
  void construct(U* place) {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};

// Bytes for a system call to fill.
using UnclearedBytes = std::vector<unsigned char, UnclearedAllocator<unsigned char>>;

// For Win32 calls that fill a caller's buffer and report the size they need
// when it is too small. `call(data, capacity)` gives the units it wrote when
// they fit (less than the capacity), the units it needs otherwise (the
// capacity itself when the call cannot tell: the buffer is then doubled), or
// the system's error code. The data may grow between two calls, so it asks
// again until the result fits. Returns the buffer cut to the units written.
template <typename Buffer, typename Call>
[[nodiscard]] std::expected<Buffer, DWORD> fillGrowingBuffer(std::size_t firstCapacity, Call&& call) {
  Buffer buffer;
  buffer.resize(firstCapacity);
  for (;;) {
    std::expected<std::size_t, DWORD> reported = call(buffer.data(), buffer.size());
    if (!reported) return std::unexpected(reported.error());
    if (*reported < buffer.size()) {
      buffer.resize(*reported);
      return buffer;
    }
    std::size_t next = *reported > buffer.size() ? *reported : buffer.size() * 2;
    buffer.clear();
    buffer.resize(next);
  }
}

}  // namespace trellium::winapi
