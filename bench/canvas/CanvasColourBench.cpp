#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "TracemarkCore/canvas/CanvasGeometry.h"
#include "TracemarkCore/canvas/PixelSampler.h"

namespace tracemark {
namespace {

// A 6000 x 4000 screenshot-sized image with some structure, straight alpha.
const std::vector<uint8_t>& largeImage() {
  static const std::vector<uint8_t> pixels = [] {
    std::vector<uint8_t> bytes(size_t{6000} * 4000 * 4);
    for (size_t y = 0; y < 4000; ++y) {
      for (size_t x = 0; x < 6000; ++x) {
        uint8_t* p = &bytes[(y * 6000 + x) * 4];
        p[0] = static_cast<uint8_t>(x ^ y);
        p[1] = static_cast<uint8_t>(x / 24);
        p[2] = static_cast<uint8_t>(y / 16);
        p[3] = 255;
      }
    }
    return bytes;
  }();
  return pixels;
}

// Drawing a photo-sized image down to the sampler's 512 pixels.
void BM_PixelSamplerInit(benchmark::State& state) {
  const std::vector<uint8_t>& pixels = largeImage();
  const Image::View view{
      pixels.data(), 6000, 4000, 6000 * 4, Image::ChannelOrder::bgra, Image::AlphaMode::straight};
  for (auto _ : state) {
    std::optional<PixelSampler> sampler = PixelSampler::init(view, 512);
    benchmark::DoNotOptimize(sampler);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(pixels.size()));
}
BENCHMARK(BM_PixelSamplerInit)->Unit(benchmark::kMillisecond);

// One 1200 x 800 point shot with a 512 x 341 sampler of a busy picture, as
// the canvas holds it while the user drags an arrow.
const CanvasGeometry& shotGeometry() {
  static const CanvasGeometry geometry = [] {
    std::vector<uint8_t> bytes;
    for (int y = 0; y < 341; ++y) {
      for (int x = 0; x < 512; ++x) {
        const bool text = (y / 6) % 3 == 0 && (x / 3) % 4 != 0 && x > 200;
        const uint8_t v = text ? 30 : static_cast<uint8_t>(200 + (x + y) % 40);
        bytes.insert(bytes.end(), {v, v, static_cast<uint8_t>(v / 2 + 100), 255});
      }
    }
    const Rect frame(0, 0, 1200, 800);
    return CanvasGeometry(
        frame, frame,
        std::make_shared<const PixelSampler>(*PixelSampler::fromRGBA(512, 341, std::move(bytes))),
        RGB{0.95, 0.95, 0.95});
  }();
  return geometry;
}

// The head's position in drag frame `i`.
Point dragHead(int64_t i) {
  return Point{300 + static_cast<double>(i % 600), 150 + static_cast<double>((i * 7) % 500)};
}

// One automatic bend per drag frame.
void BM_AutoBendSampled(benchmark::State& state) {
  const CanvasGeometry& geometry = shotGeometry();
  int64_t frame = 0;
  for (auto _ : state) {
    std::optional<double> across =
        geometry.autoBend(std::nullopt, {100, 120}, dragHead(frame++), 6, 140);
    benchmark::DoNotOptimize(across);
  }
}
BENCHMARK(BM_AutoBendSampled);

// One direction decision per drag frame, both ends on the shot.
void BM_OrientArrow(benchmark::State& state) {
  const CanvasGeometry& geometry = shotGeometry();
  int64_t frame = 0;
  for (auto _ : state) {
    CanvasGeometry::Orientation o =
        geometry.orientArrow(std::nullopt, {100, 120}, dragHead(frame++), 6);
    benchmark::DoNotOptimize(o);
  }
}
BENCHMARK(BM_OrientArrow);

}  // namespace
}  // namespace tracemark
