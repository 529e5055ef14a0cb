#include "allocation_counter.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace trellium::bench {

namespace {

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> atStart{0};
std::atomic<std::size_t> peak{0};

void* counted(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  const std::size_t now = held += malloc_usable_size(block);
  std::size_t seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  return block;
}

void released(void* block) noexcept {
  if (block == nullptr) return;
  held -= malloc_usable_size(block);
  std::free(block);
}

}  // namespace

void startPeak() {
  atStart = held.load();
  peak = held.load();
}

std::size_t peakBytes() { return peak.load() - atStart.load(); }

}  // namespace trellium::bench

void* operator new(std::size_t size) { return trellium::bench::counted(size); }
void* operator new[](std::size_t size) { return trellium::bench::counted(size); }
void operator delete(void* block) noexcept { trellium::bench::released(block); }
void operator delete[](void* block) noexcept { trellium::bench::released(block); }
void operator delete(void* block, std::size_t) noexcept { trellium::bench::released(block); }
void operator delete[](void* block, std::size_t) noexcept { trellium::bench::released(block); }
