// Runs code on a thread with a stack of a chosen size and tells how much of
// that stack it used, for tests that hold recursive paths to a stack budget.
// The thread keeps a guard area below its stack, so a path over budget ends
// the process with a fault, naming what ran, instead of passing by chance or
// corrupting memory.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
#define TRACEMARK_STACK_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRACEMARK_STACK_TEST_ASAN 1
#endif
#endif

namespace tracemark::testing {

namespace detail {

// The word the unused stack is painted with before the code runs.
inline constexpr uint64_t kStackPaint = 0x5A17C0DE5A17C0DEull;

// Left unpainted below the painter's frame: its own locals and the 128 bytes
// below the stack pointer that an x86-64 leaf function may use without
// moving it.
inline constexpr size_t kPaintMargin = 1024;

// Inaccessible memory below the stack. A fault needs the first access past
// the stack to land in it, and a frame larger than the guard could step over
// a single page: g++ probes large frames only with -fstack-clash-protection.
inline constexpr size_t kGuardBytes = size_t{1} << 20;

// Where the fault report runs: the faulting thread's own stack is used up.
inline constexpr size_t kSignalStackBytes = 64 * 1024;

struct StackRun {
  void* body = nullptr;
  void (*invoke)(void* body) = nullptr;
  size_t stackBytes = 0;
  const char* label = nullptr;
  size_t used = 0;
  std::exception_ptr error;
};

// What the current thread runs, for the fault report; set only on threads
// that stackUsed() starts.
inline thread_local const StackRun* running = nullptr;

// Writes `text` to standard error with async-signal-safe calls only.
inline void reportText(const char* text) {
  size_t length = std::strlen(text);
  while (length > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

// Names the run that faulted, then returns: the handler is reset on entry,
// so the fault comes again with the default action and ends the process as
// it would have without the report.
inline void reportFault(int) {
  const StackRun* run = running;
  if (run == nullptr) return;
  char digits[24];
  size_t at = sizeof digits;
  digits[--at] = '\0';
  size_t n = run->stackBytes;
  do {
    digits[--at] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  reportText("segmentation fault on a thread with a stack of ");
  reportText(digits + at);
  reportText(" bytes, running: ");
  reportText(run->label != nullptr ? run->label : "(unnamed)");
  reportText("\n");
}

// AddressSanitizer reports stack overflows itself, with the frames that
// overflowed; elsewhere a handler on a stack of its own names the run.
inline void armFaultReport() {
#if !defined(TRACEMARK_STACK_TEST_ASAN)
  static const bool armed = [] {
    struct sigaction action {};
    action.sa_handler = &reportFault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    return sigaction(SIGSEGV, &action, nullptr) == 0;
  }();
  static_cast<void>(armed);
#endif
}

// Paints the stack from `low` up to a little below this function's frame and
// returns where the paint ends. Unchecked by AddressSanitizer, since this
// writes where no frame lives; volatile, so that stores into memory no one
// reads afterwards are kept.
__attribute__((noinline, no_sanitize_address)) inline uintptr_t paintStack(uintptr_t low) {
  const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  const uintptr_t end = (frame - kPaintMargin) & ~uintptr_t{7};
  for (auto* word = reinterpret_cast<volatile uint64_t*>(low);
       reinterpret_cast<uintptr_t>(word) < end; ++word) {
    *word = kStackPaint;
  }
  return end;
}

// The lowest address in [low, end) that no longer holds the paint; `end`
// when all of it does. Unchecked by AddressSanitizer, which may still mark
// the frames that ran there as out of bounds.
__attribute__((noinline, no_sanitize_address)) inline uintptr_t firstTouched(uintptr_t low,
                                                                             uintptr_t end) {
  for (auto* word = reinterpret_cast<const volatile uint64_t*>(low);
       reinterpret_cast<uintptr_t>(word) < end; ++word) {
    const uint64_t value = *word;
    if (value == kStackPaint) continue;
    // Stacks grow down and the machine is little-endian: the low bytes of a
    // word lie first in memory.
    int byte = 0;
    while (((value ^ kStackPaint) >> (8 * byte) & 0xFF) == 0) ++byte;
    return reinterpret_cast<uintptr_t>(word) + static_cast<uintptr_t>(byte);
  }
  return end;
}

inline void* runPainted(void* argument) {
  StackRun& run = *static_cast<StackRun*>(argument);
  pthread_attr_t attributes;
  void* bottom = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstack(&attributes, &bottom, &size);
    pthread_attr_destroy(&attributes);
  }
  if (bottom == nullptr) {
    run.error = std::make_exception_ptr(std::runtime_error("the thread's stack is unknown"));
    return nullptr;
  }
#if !defined(TRACEMARK_STACK_TEST_ASAN)
  const std::unique_ptr<char[]> signalStack(new char[kSignalStackBytes]);
  stack_t alternate{};
  alternate.ss_sp = signalStack.get();
  alternate.ss_size = kSignalStackBytes;
  sigaltstack(&alternate, nullptr);
#endif
  running = &run;
  const auto low = reinterpret_cast<uintptr_t>(bottom);
  const uintptr_t painted = paintStack(low);
  try {
    run.invoke(run.body);
  } catch (...) {
    run.error = std::current_exception();
  }
  run.used = low + size - firstTouched(low, painted);
  running = nullptr;
#if !defined(TRACEMARK_STACK_TEST_ASAN)
  alternate.ss_flags = SS_DISABLE;
  sigaltstack(&alternate, nullptr);
#endif
  return nullptr;
}

}  // namespace detail

// Runs `body` on a new thread whose stack is `stackBytes` (at least
// PTHREAD_STACK_MIN) and returns the most of it in use at any time: the bytes
// from the top of the stack down to the deepest one written. That counts
// what the thread keeps at the top of its stack (its own record and
// thread-local storage, a few KB) and the frames that start it, as a
// caller's thread would. An exception from `body` is thrown again here. A
// body that needs more stack than the thread has ends the process with a
// fault; `label`, when given, is written to standard error first (under
// AddressSanitizer its own stack-overflow report stands instead). Under
// AddressSanitizer, locals that it moves to the heap (when ASAN_OPTIONS turns
// on detect_stack_use_after_return) are not counted.
template <class Body>
size_t stackUsed(size_t stackBytes, Body&& body, const char* label = nullptr) {
  using Callable = std::remove_reference_t<Body>;
  detail::armFaultReport();
  detail::StackRun run;
  run.body = const_cast<void*>(static_cast<const void*>(&body));
  run.invoke = [](void* b) { (*static_cast<Callable*>(b))(); };
  run.stackBytes = stackBytes;
  run.label = label;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int failed = pthread_attr_setstacksize(&attributes, stackBytes);
  if (failed == 0) failed = pthread_attr_setguardsize(&attributes, detail::kGuardBytes);
  pthread_t thread;
  if (failed == 0) failed = pthread_create(&thread, &attributes, &detail::runPainted, &run);
  pthread_attr_destroy(&attributes);
  if (failed != 0) {
    throw std::runtime_error("no thread with a stack of " + std::to_string(stackBytes) +
                             " bytes: error " + std::to_string(failed));
  }
  pthread_join(thread, nullptr);
  if (run.error) std::rethrow_exception(run.error);
  return run.used;
}

}  // namespace tracemark::testing
