// What reading JSON leaves behind on a thread once every result is gone. The
// app runs for weeks; a thread that read one large document must not hold
// buffers sized for it for the rest of its life.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>

#include "TracemarkCore/json/Json.h"
#include "platform/HeapTestSupport.h"

namespace tracemark {
namespace {

using testing::heapInUse;

// An array of small records, `size` bytes or a little more.
std::string records(size_t size) {
  std::string text = "[";
  for (int i = 0; text.size() < size; ++i) {
    if (i > 0) text += ",";
    text += R"({"id":)" + std::to_string(i) + R"(,"name":"record )" + std::to_string(i) +
            R"(","frame":[1.5,2.5],"on":true})";
  }
  return text + "]";
}

size_t elementsRead(const std::string& text) {
  Outcome<Json::Value> value = Json::parse(text);
  return value.ok() ? value->size() : 0;
}

TEST(JsonMemoryTest, ALargeDocumentLeavesNoBuffersOnTheThread) {
  constexpr int64_t kMB = 1 << 20;
  // A parser holds about fifteen bytes per byte of its largest document, so
  // one kept for this document would hold some 45 MB.
  const std::string large = records(3 << 20);
  const size_t largeCount = static_cast<size_t>(std::count(large.begin(), large.end(), '{'));
  const std::string small = records(100 << 10);
  struct Case {
    const char* name;
    bool smallFirst;  // the thread read an everyday document before
  };
  const Case cases[] = {
      {"a thread's first read", false},
      {"after a small document", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t before = 0;
    int64_t after = 0;
    size_t count = 0;
    // A thread of its own, so that what it holds is measured while it lives.
    std::thread([&] {
      if (c.smallFirst) {
        EXPECT_GT(elementsRead(small), 0u);
      }
      before = heapInUse();
      count = elementsRead(large);
      after = heapInUse();
    }).join();
    EXPECT_EQ(count, largeCount);
    EXPECT_LT(after - before, 2 * kMB);
  }
}

}  // namespace
}  // namespace tracemark
