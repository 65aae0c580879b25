// What every fuzz target asserts with: a broken property aborts, which
// libFuzzer reports as a crash with the input that caused it.
#pragma once

#include <cstdlib>

namespace tracemark::fuzz {

inline void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace tracemark::fuzz
