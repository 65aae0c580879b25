// The stack that public calls take on documents at the JSON reader's nesting
// cap. The library starts no threads, and its callers' threads commonly have
// 512 KB of stack: every call must fit in half of that, however deep the
// documents it meets within the cap. A call that does not ends the test
// process with a fault on the thread's guard area.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "json/DeepDocuments.h"
#include "platform/StackTestSupport.h"

namespace tracemark {
namespace {

using namespace testing::DeepDocuments;
using testing::stackUsed;

constexpr size_t kKiB = 1024;

// Half of a caller's 512 KB thread.
constexpr size_t kBudget = 256 * kKiB;

#if defined(TRACEMARK_STACK_TEST_ASAN)
// AddressSanitizer puts red zones around the locals of every frame, and the
// sanitize preset's -O1 inlines less, so each level of a recursion takes
// several times its stack: up to 13.3 times in the calls below (reading 511
// levels through simdjson takes 2.2 MB against 166 KB). The budget scales by
// a round factor above that, so that every call within it in the default
// build fits here too; the exact budget is the default build's to hold.
constexpr size_t kSanitizerFactor = 16;
#else
constexpr size_t kSanitizerFactor = 1;
#endif

// Building the documents and checking the answers recurse as deep as the
// calls do, with no budget: they get a thread of this size whatever the main
// thread's is.
constexpr size_t kRoomy = 64 * 1024 * kKiB;

// Puts `depth` frames of a little over 1 KiB each on the stack, each written
// at its deep end. The buffer is read again after the call below it, so the
// frames cannot be folded into one.
[[gnu::noinline]] size_t descend(size_t depth) {
  volatile char frame[kKiB];
  frame[0] = static_cast<char>(depth);
  const size_t below = depth == 0 ? 0 : descend(depth - 1);
  return below + static_cast<size_t>(frame[0]);
}

// The measure itself, on bodies whose stack is known by construction. A
// measure that saw nothing, or everything, would make every figure the
// stack test is read by meaningless.
TEST(DeepDocumentStackTest, TheMeasureSeesTheFramesABodyPutsOnTheStack) {
  struct Case {
    const char* name;
    size_t frames;  // of descend(), at least 1 KiB each
  } cases[] = {
      {"one frame", 1},
      {"sixteen frames", 16},
      {"two hundred frames, near the budget", 200},
  };
  const size_t empty = stackUsed(kBudget, [] {});
  // The thread's own record and thread-local storage sit at the top of its
  // stack, then the frames that start it: some KB, never a tenth of the
  // budget.
  EXPECT_GT(empty, 0u);
  EXPECT_LT(empty, kBudget / 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t used = stackUsed(kBudget * kSanitizerFactor, [&] { descend(c.frames); });
    EXPECT_GE(used, empty + c.frames * kKiB);
    // A frame of descend() is its buffer, a return address, a saved
    // register or two and, under AddressSanitizer, red zones: well under
    // twice the buffer.
    EXPECT_LT(used, empty + (c.frames + 2) * 2 * kKiB);
  }
}

// A body that needs more than its thread's stack ends the process instead
// of writing past the stack, the guarantee the stack test stands on, and the
// report names what ran.
TEST(DeepDocumentStackTest, ABodyPastTheStackEndsTheProcessNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
#if defined(TRACEMARK_STACK_TEST_ASAN)
  const char* report = "stack-overflow";
#else
  const char* report = "stack of 262144 bytes, running: a deep descent";
#endif
  EXPECT_DEATH(stackUsed(
                   kBudget, [] { descend(kBudget / kKiB); }, "a deep descent"),
               report);
}

// Each recursive public call, on each shape of document it takes, at the
// cap and one level under it (the deepest text simdjson reads); the
// documents and calls are listed in json/DeepDocuments.h. Each call must
// also answer as only a walk to the innermost level can, so that none fits
// its budget by stopping short.
TEST(DeepDocumentStackTest, EveryRecursiveCallFitsTheBudgetAtTheCap) {
  stackUsed(kRoomy, [] {
    for (const int levels : kLevels) {
      for (const Shape shape : kShapes) {
        const Inputs inputs(shape, levels);
        for (const Path& path : paths()) {
          if (!path.appliesTo(inputs)) continue;
          const std::string row = std::string(path.name) + ", " + nameOf(shape) + ", " +
                                  std::to_string(levels) + " levels";
          SCOPED_TRACE(row);
          const Trial trial = path.make(inputs);
          const size_t used = stackUsed(kBudget * kSanitizerFactor, trial.call, row.c_str());
          EXPECT_TRUE(trial.answered()) << "stack used: " << used << " bytes";
        }
      }
    }
  });
}

}  // namespace
}  // namespace tracemark
