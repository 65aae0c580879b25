// Feeds arbitrary sizes, bands and frames to the scroll stitcher, the row-hash
// matcher, the tall-image splitter and the synthetic scene; whatever comes in,
// the stitched image keeps its invariants and nothing reads outside a buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "TracemarkCore/capture/ScrollFixture.h"
#include "TracemarkCore/capture/ScrollStitch.h"
#include "TracemarkCore/capture/TallParts.h"
#include "fuzz/FuzzCheck.h"

using tracemark::fuzz::check;

namespace {

using namespace tracemark;

// Reads the input front to back; past its end every value is 0.
class Input {
 public:
  // The bytes are borrowed, not copied, so an Input must not outlive the buffer it reads.
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool empty() const { return at_ >= size_; }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Big-endian, first byte highest: eight 0xFF bytes give -1, and a lone last byte 0x01 gives 1 <<
  // 56, since the missing low bytes read as 0.
  int64_t number() {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = value << 8 | byte();
    return static_cast<int64_t>(value);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Frames whose rows are named by one input byte each, so that the fuzzer can
// build frames that scroll.
void stitchFrames(Input& in) {
  // Adding 1 after the remainder keeps width in 1 to 12 and height in 1 to 48, so the frame buffer
  // is never empty.
  const int64_t width = in.byte() % 12 + 1;
  const int64_t height = in.byte() % 48 + 1;
  const int64_t maxHeight = in.byte();
  const int64_t ignoreRight = in.number();
  // Up to three spare pixels pad each row: width 5 with padding 2 gives 28 bytes a row, of which
  // 20 are image.
  const int64_t stride = (width + in.byte() % 4) * 4;
  ScrollStitch stitch(
      {.width = width, .height = height, .maxHeight = maxHeight, .ignoreRight = ignoreRight});
  std::vector<uint8_t> frame(static_cast<size_t>(stride * height));
  for (int count = 0; count < 16 && !in.empty(); ++count) {
    // One byte names a whole row, so repeating a name at another y makes rows that agree in their
    // first three channels; the fourth also depends on y and differs.
    for (int64_t y = 0; y < height; ++y) {
      const uint8_t name = in.byte();
      for (int64_t x = 0; x < stride / 4; ++x) {
        uint8_t* p = &frame[static_cast<size_t>(y * stride + x * 4)];
        p[0] = name;
        p[1] = static_cast<uint8_t>(x);
        p[2] = static_cast<uint8_t>(name * 7);
        p[3] = static_cast<uint8_t>(x + y);
      }
    }
    const ScrollStitch::FrameResult outcome = stitch.add(
        Image::View{.pixels = frame.data(), .width = width, .height = height, .rowBytes = stride});
    if (outcome.kind == ScrollStitch::FrameResult::Kind::added) check(outcome.rows > 0);
    check(stitch.stickyTop() <= 2 * height / 5 && stitch.stickyBottom() <= 2 * height / 5);
    // maxHeight can be less than one frame, even 0, so a single frame's height is allowed as well.
    check(stitch.stitchedHeight() <= std::max(maxHeight, height));
    // The stitched image is packed at width * 4 bytes a row, without the frames' padding.
    check(stitch.image().size() == static_cast<size_t>(stitch.stitchedHeight() * width * 4));
    check(stitch.framesAdded() <= stitch.framesSeen());
  }
  // Hashes the last frame drawn, or the zeroed buffer when the input ran out before any frame.
  const std::vector<uint64_t> hashes = ScrollStitch::rowHashes(
      Image::View{.pixels = frame.data(), .width = width, .height = height, .rowBytes = stride},
      ignoreRight);
  check(hashes.size() == static_cast<size_t>(height));
}

void matchHashes(Input& in) {
  const size_t rows = in.byte() % 64;
  std::vector<uint64_t> previous(rows), current(rows);
  // Only 24 distinct values, so equal rows and ambiguous repeats come up often.
  for (uint64_t& hash : previous) hash = in.byte() % 24;
  for (uint64_t& hash : current) hash = in.byte() % 24;
  // One selector byte in four takes any 64-bit value; the others stay within 0 to 31, which can
  // still exceed the row count.
  const int64_t top = in.byte() % 4 == 0 ? in.number() : in.byte() % 32;
  const int64_t bottom = in.byte() % 4 == 0 ? in.number() : in.byte() % 32;
  const std::optional<int64_t> distance = ScrollStitch::shift(previous, current, top, bottom);
  // A shift must leave at least one row overlapping; with zero rows no distance passes, so the
  // result has to be absent.
  if (distance)
    check(*distance < static_cast<int64_t>(rows) && -*distance < static_cast<int64_t>(rows));
}

void splitTall(Input& in) {
  const int64_t viewport = in.number();
  // The remainder keeps its sign, so heights run from -99999 to 99999. For zero or below, the
  // checks together admit only the single part 0 to 0.
  const int64_t height = in.number() % 100000;
  const int64_t maxPart = in.number();
  const int64_t overlap = in.number();
  const std::vector<TallParts::Rows> parts = TallParts::split(
      {.viewport = viewport, .height = height, .maxPart = maxPart, .overlap = overlap});
  check(!parts.empty() && parts.front().lower == 0 &&
        parts.back().upper == std::max<int64_t>(height, 0));
  for (size_t i = 0; i < parts.size(); ++i) {
    check(parts[i].lower <= parts[i].upper);
    // Each part starts later than the one before but no later than its end, so parts may touch or
    // overlap and never leave a gap.
    if (i > 0) check(parts[i].lower > parts[i - 1].lower && parts[i].lower <= parts[i - 1].upper);
  }
}

void drawScene(Input& in) {
  // Braced initializers run in order, so the bytes are consumed field by field; header and footer
  // can be as low as -2.
  const ScrollFixture::Layout layout{.width = in.byte() % 48,
                                     .height = in.byte() % 128,
                                     .header = in.byte() % 48 - 2,
                                     .footer = in.byte() % 48 - 2,
                                     .bodyHeight = in.byte() % 200};
  const std::optional<ScrollFixture> scene =
      ScrollFixture::make(layout, static_cast<uint64_t>(in.number()));
  if (!scene) return;
  // Reaches one step past both ends: with maxOffset 10 the remainder is 0 to 12 and the offset -1
  // to 11.
  const int64_t offset = in.byte() % (scene->maxOffset() + 3) - 1;
  const std::vector<uint8_t> frame = scene->frame(offset);
  const std::vector<uint8_t> expected = scene->expected(offset);
  check(frame.empty() == expected.empty());
  if (frame.empty()) return;
  check(frame.size() == static_cast<size_t>(layout.width * layout.height * 4));
  const int64_t ignored = in.byte() % 4 == 0 ? in.number() : in.byte() % 64;
  check(scene->rowsMatch(frame, frame, ignored));
  if (offset == 0) check(scene->rowsMatch(frame, expected, 9));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  // The first byte picks the driver and the rest feeds it. Empty input reads as 0 and goes to
  // stitchFrames, which then adds no frame.
  switch (in.byte() % 4) {
    case 0:
      stitchFrames(in);
      break;
    case 1:
      matchHashes(in);
      break;
    case 2:
      splitTall(in);
      break;
    default:
      drawScene(in);
      break;
  }
  return 0;
}
