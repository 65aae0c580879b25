/*
 * Replaces the global new and delete with malloc and free plus a running count of block sizes.
 * Between start and stop, allocate adds each block to current and raises highest, while release
 * subtracts it; stop returns both figures as a Use.
 */
#include "bench/BenchMemory.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace tracemark::BenchMemory {
namespace {

// The benchmarks run on one thread; counting is off outside measurements.
bool counting = false;
// Signed, because freeing a block that was allocated before start can take the count below zero.
int64_t current = 0;
int64_t highest = 0;

void* allocate(size_t size) {
  // malloc(0) may return null, which operator new would then report as bad_alloc, so at least one
  // byte is requested.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p != nullptr && counting) {
    current += static_cast<int64_t>(malloc_usable_size(p));
    highest = std::max(highest, current);
  }
  return p;
}

void release(void* p) {
  if (p == nullptr) return;
  // The size has to be read before free, while the block is still valid.
  if (counting) current -= static_cast<int64_t>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

namespace detail {

void start() {
  current = 0;
  highest = 0;
  counting = true;
}

Use stop() {
  counting = false;
  return Use{highest, current};
}

}  // namespace detail
}  // namespace tracemark::BenchMemory

using tracemark::BenchMemory::allocate;
using tracemark::BenchMemory::release;

void* operator new(size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
