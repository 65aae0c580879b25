// The process's heap in use, for tests that show a read keeps, or never
// makes, a large allocation.
#pragma once

#include <malloc.h>

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer's runtime (its header is not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace tracemark::testing {

// Heap bytes handed out and not yet freed, blocks mapped on their own
// included. Under AddressSanitizer the heap is the sanitizer's own.
inline int64_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 info = mallinfo2();
  return static_cast<int64_t>(info.uordblks + info.hblkhd);
#endif
}

}  // namespace tracemark::testing
