#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "TracemarkCore/capture/ScrollFixture.h"
#include "TracemarkCore/capture/ScrollStitch.h"

namespace tracemark {
namespace {

// Frames per capture. Together they are several times the last-level cache,
// so each frame comes from memory, as a freshly captured one does.
constexpr int64_t framesPerCapture = 12;

// A capture of the synthetic scene at one screen size: a header and footer of
// a twentieth and a thirtieth of the screen, scrolled by a quarter of the
// viewport per frame. Rendered once per size and shared.
struct Capture {
  ScrollFixture scene;
  std::vector<int64_t> offsets;
  std::vector<std::vector<uint8_t>> frames;

  int64_t frameBytes() const { return scene.width() * scene.height() * 4; }

  Image::View view(size_t frame) const {
    return Image::View{.pixels = frames[frame].data(),
                       .width = scene.width(),
                       .height = scene.height(),
                       .rowBytes = scene.width() * 4};
  }

  ScrollStitch stitcher() const {
    return ScrollStitch({.width = scene.width(), .height = scene.height(), .maxHeight = 1 << 20});
  }

  // True when the stitcher's image is the scene's stitch up to frame `last`.
  bool matches(const ScrollStitch& stitch, size_t last) const {
    return scene.rowsMatch(stitch.image(), scene.expected(offsets[last]), stitch.ignoreRight());
  }
};

const Capture& capture(int64_t width, int64_t height) {
  static std::map<std::pair<int64_t, int64_t>, std::unique_ptr<Capture>> captures;
  std::unique_ptr<Capture>& slot = captures[{width, height}];
  if (!slot) {
    const int64_t header = height / 20;
    const int64_t footer = height / 30;
    const int64_t viewport = height - header - footer;
    const int64_t step = viewport / 4;
    std::optional<ScrollFixture> scene =
        ScrollFixture::make({.width = width,
                             .height = height,
                             .header = header,
                             .footer = footer,
                             .bodyHeight = viewport + step * (framesPerCapture - 1)},
                            2024);
    slot =
        std::make_unique<Capture>(Capture{.scene = std::move(*scene), .offsets = {}, .frames = {}});
    for (int64_t i = 0; i < framesPerCapture; ++i) {
      slot->offsets.push_back(i * step);
      slot->frames.push_back(slot->scene.frame(i * step));
    }
  }
  return *slot;
}

// The sum of all bytes. Bytes are added in pairs into the 16-bit lanes of a
// word (at most 128 words of 2 x 255 per lane before the lanes are folded), so
// the loop keeps up with memory instead of widening every byte on its own.
uint64_t byteSum(const std::vector<uint8_t>& bytes) {
  constexpr uint64_t evenBytes = 0x00FF00FF00FF00FF;
  const size_t words = bytes.size() / 8;
  uint64_t total = 0;
  for (size_t i = 0; i < words;) {
    uint64_t lanes = 0;
    for (const size_t end = std::min(words, i + 128); i < end; ++i) {
      uint64_t word;
      std::memcpy(&word, bytes.data() + i * 8, 8);
      lanes += (word & evenBytes) + ((word >> 8) & evenBytes);
    }
    total += (lanes & 0xFFFF) + (lanes >> 16 & 0xFFFF) + (lanes >> 32 & 0xFFFF) + (lanes >> 48);
  }
  for (size_t i = words * 8; i < bytes.size(); ++i) total += bytes[i];
  return total;
}

// The floor: reading every byte of a frame once.
void BM_FrameReadBaseline(benchmark::State& state, int64_t width, int64_t height) {
  const Capture& frames = capture(width, height);
  size_t next = 0;
  for (auto _ : state) {
    const std::vector<uint8_t>& frame = frames.frames[next];
    benchmark::DoNotOptimize(byteSum(frame));
    next = (next + 1) % frames.frames.size();
  }
  state.SetBytesProcessed(state.iterations() * frames.frameBytes());
}
BENCHMARK_CAPTURE(BM_FrameReadBaseline, 2880x1800, 2880, 1800)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FrameReadBaseline, 1440x900, 1440, 900)->Unit(benchmark::kMillisecond);

// One frame added in the steady state of a capture: every frame scrolled and
// added. A new capture starts, untimed, after the last frame.
void BM_StitchAdd(benchmark::State& state, int64_t width, int64_t height) {
  const Capture& frames = capture(width, height);
  ScrollStitch stitch = frames.stitcher();
  stitch.add(frames.view(0));
  size_t next = 1;
  for (auto _ : state) {
    if (next == frames.frames.size()) {
      state.PauseTiming();
      stitch = frames.stitcher();
      stitch.add(frames.view(0));
      next = 1;
      state.ResumeTiming();
    }
    if (stitch.add(frames.view(next)).kind != ScrollStitch::FrameResult::Kind::added) {
      state.SkipWithError("a frame was not added");
      return;
    }
    ++next;
  }
  if (!frames.matches(stitch, next - 1)) state.SkipWithError("stitched image differs");
  state.SetBytesProcessed(state.iterations() * frames.frameBytes());
}
BENCHMARK_CAPTURE(BM_StitchAdd, 2880x1800, 2880, 1800)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StitchAdd, 1440x900, 1440, 900)->Unit(benchmark::kMillisecond);

// Hashing the rows of one frame.
void BM_RowHashes(benchmark::State& state, int64_t width, int64_t height) {
  const Capture& frames = capture(width, height);
  const ScrollStitch stitch = frames.stitcher();
  const std::optional<int64_t> step =
      ScrollStitch::shift(ScrollStitch::rowHashes(frames.view(0), stitch.ignoreRight()),
                          ScrollStitch::rowHashes(frames.view(1), stitch.ignoreRight()),
                          frames.scene.header(), frames.scene.footer());
  if (step != frames.offsets[1]) {
    state.SkipWithError("hashes do not give the scroll step");
    return;
  }
  size_t next = 0;
  for (auto _ : state) {
    std::vector<uint64_t> hashes = ScrollStitch::rowHashes(frames.view(next), stitch.ignoreRight());
    benchmark::DoNotOptimize(hashes);
    next = (next + 1) % frames.frames.size();
  }
  state.SetBytesProcessed(state.iterations() * frames.frameBytes());
}
BENCHMARK_CAPTURE(BM_RowHashes, 2880x1800, 2880, 1800)->Unit(benchmark::kMillisecond);

// A whole capture of 12 frames at 2880 x 1800, with the final image.
void BM_StitchCapture(benchmark::State& state) {
  const Capture& frames = capture(2880, 1800);
  bool checked = false;
  for (auto _ : state) {
    ScrollStitch stitch = frames.stitcher();
    for (size_t i = 0; i < frames.frames.size(); ++i) stitch.add(frames.view(i));
    std::vector<uint8_t> image = stitch.image();
    benchmark::DoNotOptimize(image);
    if (!checked) {
      state.PauseTiming();
      checked = true;
      if (!frames.matches(stitch, frames.frames.size() - 1)) {
        state.SkipWithError("stitched image differs");
        return;
      }
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(state.iterations() * framesPerCapture * frames.frameBytes());
}
BENCHMARK(BM_StitchCapture)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tracemark
