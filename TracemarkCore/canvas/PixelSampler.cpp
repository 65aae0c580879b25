/*
 * Both factories settle the dimensions and pixel bytes before calling the constructor, and
 * averageColor then indexes those bytes with no bounds check of its own. It relies on rows being
 * packed at width * 4 bytes, with both sides at least 1.
 */
#include "TracemarkCore/canvas/PixelSampler.h"

#include <algorithm>
#include <utility>

#include "TracemarkCore/platform/Numbers.h"

namespace tracemark {

std::optional<PixelSampler> PixelSampler::init(const Image::View& image, int64_t maxSide) {
  if (!Image::isValid(image)) return std::nullopt;
  const double w0 = static_cast<double>(image.width);
  const double h0 = static_cast<double>(image.height);
  // A 1600 x 900 image with maxSide 400 gets scale 0.25 and becomes 400 x 225; a 100 x 50 one
  // would get 4, which is capped at 1.
  const double scale = std::min(static_cast<double>(maxSide) / std::max(w0, h0), 1.0);
  // scale <= 1 keeps each side within the image's; the clamp also absorbs the
  // rounding of sides beyond 2^53.
  const int64_t width = Numbers::clampToInt64(scale * w0, 1, image.width);
  const int64_t height = Numbers::clampToInt64(scale * h0, 1, image.height);
  std::optional<std::vector<uint8_t>> pixels = Image::drawRGBA(image, width, height);
  if (!pixels) return std::nullopt;
  return PixelSampler(width, height, std::move(*pixels));
}

std::optional<PixelSampler> PixelSampler::fromRGBA(int64_t width, int64_t height,
                                                   std::vector<uint8_t> data) {
  int64_t pixels = 0;
  // The order matters: comparing with size / 4 first keeps pixels * 4 from wrapping in the last
  // test, which rejects leftover bytes, such as 17 for 2 x 2.
  if (width < 1 || height < 1 || __builtin_mul_overflow(width, height, &pixels) ||
      pixels > static_cast<int64_t>(data.size() / 4) ||
      data.size() != static_cast<size_t>(pixels) * 4) {
    return std::nullopt;
  }
  return PixelSampler(width, height, std::move(data));
}

RGB PixelSampler::averageColor(double fx, double fy) const {
  // At width 400, fx = 1.0 gives 400, which clamps to column 399.
  const int64_t x = Numbers::clampToInt64(fx * static_cast<double>(width_), 0, width_ - 1);
  const int64_t y = Numbers::clampToInt64(fy * static_cast<double>(height_), 0, height_ - 1);
  const int64_t x0 = std::max<int64_t>(x - 1, 0);
  const int64_t x1 = std::min(x + 1, width_ - 1);
  const int64_t y0 = std::max<int64_t>(y - 1, 0);
  const int64_t y1 = std::min(y + 1, height_ - 1);
  uint64_t r = 0, g = 0, b = 0;
  for (int64_t row = y0; row <= y1; ++row) {
    const uint8_t* p = data_.data() + (row * width_ + x0) * 4;
    for (int64_t col = x0; col <= x1; ++col, p += 4) {
      r += p[0];
      g += p[1];
      b += p[2];
    }
  }
  // Dividing by the clipped block's own count keeps borders from reading darker than the interior.
  const double n = static_cast<double>((x1 - x0 + 1) * (y1 - y0 + 1));
  const double k = 1.0 / (n * 255.0);
  return RGB{static_cast<double>(r) * k, static_cast<double>(g) * k, static_cast<double>(b) * k};
}

}  // namespace tracemark
