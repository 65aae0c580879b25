// Heap use of one run of a piece of code, for the benchmarks that report
// memory beside time. The benchmark binary replaces the global allocation
// functions; they count only while a measurement is open, so timed loops run
// at full speed.
#pragma once

#include <cstdint>

namespace tracemark::BenchMemory {

// Heap bytes in use at the highest point while `run` ran, above what was in
// use when it began (allocator block sizes, so a little above what was asked
// for; untouched pages of a large block count too), and the bytes still held
// when it returned.
struct Use {
  int64_t peak = 0;
  int64_t kept = 0;
};

template <class Run>
Use measure(Run run);

namespace detail {
void start();
Use stop();
}  // namespace detail

template <class Run>
Use measure(Run run) {
  detail::start();
  run();
  return detail::stop();
}

}  // namespace tracemark::BenchMemory
