/*
 * Times PixelSampler::init on a generated 6000 x 4000 image. The image is built once, before the
 * timed loop, and the reported throughput counts its source bytes, not the sampler's.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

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
        // x / 24 and y / 16 both run from 0 to 249, so these ramps never wrap in a byte, while x ^
        // y keeps just its low eight bits and repeats every 256 pixels.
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

}  // namespace
}  // namespace tracemark
