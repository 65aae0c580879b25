#include "TracemarkCore/platform/Image.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tracemark::Image {

namespace {

bool product(int64_t a, int64_t b, int64_t& out) { return !__builtin_mul_overflow(a, b, &out); }

// Which source pixels one target pixel covers along one axis, and by how much.
// Measured in units of 1/target of a source pixel, target pixel d covers
// [d * source, (d + 1) * source) and source pixel i covers
// [i * target, (i + 1) * target); the weight is their overlap, so the weights
// of every target pixel are whole numbers that add up to `source`.
struct Spans {
  std::vector<int64_t> first;  // first source pixel of each target pixel
  std::vector<size_t> offset;  // where its weights start in `weights` (one extra at the end)
  std::vector<uint64_t> weights;
};

Spans makeSpans(int64_t source, int64_t target) {
  Spans spans;
  spans.first.reserve(static_cast<size_t>(target));
  spans.offset.reserve(static_cast<size_t>(target) + 1);
  for (int64_t d = 0; d < target; ++d) {
    const int64_t begin = d * source;
    const int64_t end = begin + source;
    const int64_t first = begin / target;
    const int64_t last = (end - 1) / target;
    spans.first.push_back(first);
    spans.offset.push_back(spans.weights.size());
    for (int64_t i = first; i <= last; ++i) {
      const int64_t overlap = std::min(end, (i + 1) * target) - std::max(begin, i * target);
      spans.weights.push_back(static_cast<uint64_t>(overlap));
    }
  }
  spans.offset.push_back(spans.weights.size());
  return spans;
}

// Pixels are handled as little-endian 32-bit words: red (or blue) in the low
// byte, alpha in the high one.
static_assert(std::endian::native == std::endian::little);

template <ChannelOrder order, AlphaMode alpha>
void convertPixels(const uint8_t* __restrict__ in, int64_t count, uint8_t* __restrict__ out) {
  for (int64_t x = 0; x < count; ++x, in += 4, out += 4) {
    uint32_t v;
    std::memcpy(&v, in, 4);
    if constexpr (order == ChannelOrder::bgra) {
      v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
    }
    if constexpr (alpha == AlphaMode::straight) {
      // round(c * a / 255) as t = c * a + 128, (t + (t >> 8)) >> 8, which is
      // exact for all bytes (255 is odd, so there are no halves). Red and blue
      // go together: each 16-bit lane holds at most 65153 + 254, so no lane
      // carries into the next.
      const uint32_t a = v >> 24;
      uint32_t rb = (v & 0x00FF00FFu) * a + 0x00800080u;
      rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
      uint32_t g = ((v >> 8) & 0xFFu) * a + 0x80u;
      g = ((g + (g >> 8)) >> 8) & 0xFFu;
      v = rb | (g << 8) | (a << 24);
    }
    std::memcpy(out, &v, 4);
  }
}

// One row of the image as premultiplied RGBA.
void convertRow(const View& image, const uint8_t* row, uint8_t* out) {
  const bool rgba = image.order == ChannelOrder::rgba;
  if (image.alpha == AlphaMode::straight) {
    rgba ? convertPixels<ChannelOrder::rgba, AlphaMode::straight>(row, image.width, out)
         : convertPixels<ChannelOrder::bgra, AlphaMode::straight>(row, image.width, out);
  } else {
    rgba ? convertPixels<ChannelOrder::rgba, AlphaMode::premultiplied>(row, image.width, out)
         : convertPixels<ChannelOrder::bgra, AlphaMode::premultiplied>(row, image.width, out);
  }
}

void copyExact(const View& image, uint8_t* out) {
  const size_t rowSize = static_cast<size_t>(image.width) * 4;
  for (int64_t y = 0; y < image.height; ++y) {
    convertRow(image, image.pixels + y * image.rowBytes, out + static_cast<size_t>(y) * rowSize);
  }
}

// One converted source row resampled to the target width: per target pixel
// and channel, the weighted sum of the bytes it covers (at most 255 * source
// width, so `Sum` may be 32 bits wide for rows up to 2^24 pixels).
template <class Sum>
void resampleRow(const uint8_t* __restrict__ row, const Spans& columns, int64_t width,
                 uint64_t* __restrict__ across) {
  for (int64_t tx = 0; tx < width; ++tx) {
    const size_t w0 = columns.offset[static_cast<size_t>(tx)];
    const size_t w1 = columns.offset[static_cast<size_t>(tx) + 1];
    const uint8_t* p = row + columns.first[static_cast<size_t>(tx)] * 4;
    Sum r = 0, g = 0, b = 0, a = 0;
    for (size_t w = w0; w < w1; ++w, p += 4) {
      const Sum weight = static_cast<Sum>(columns.weights[w]);
      r += weight * p[0];
      g += weight * p[1];
      b += weight * p[2];
      a += weight * p[3];
    }
    uint64_t* cell = across + tx * 4;
    cell[0] = r;
    cell[1] = g;
    cell[2] = b;
    cell[3] = a;
  }
}

void scaleByArea(const View& image, int64_t width, int64_t height, uint8_t* out) {
  const bool narrow = image.width <= (int64_t{1} << 24);
  const Spans columns = makeSpans(image.width, width);
  const Spans rows = makeSpans(image.height, height);
  const size_t stride = static_cast<size_t>(width) * 4;
  std::vector<uint64_t> across(stride);  // one source row resampled to the target width
  std::vector<uint64_t> sum(stride);
  std::vector<uint8_t> converted(static_cast<size_t>(image.width) * 4);
  int64_t acrossRow = -1;
  // Every target pixel weighs source * source height units of colour.
  const uint64_t total = static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height);

  for (int64_t ty = 0; ty < height; ++ty) {
    std::fill(sum.begin(), sum.end(), 0);
    const size_t ty0 = rows.offset[static_cast<size_t>(ty)];
    const size_t ty1 = rows.offset[static_cast<size_t>(ty) + 1];
    for (size_t k = ty0; k < ty1; ++k) {
      const int64_t sy = rows.first[static_cast<size_t>(ty)] + static_cast<int64_t>(k - ty0);
      if (sy != acrossRow) {
        // Consecutive target rows share at most their boundary row when
        // shrinking (and many rows when enlarging), so one cached row
        // avoids resampling it twice.
        convertRow(image, image.pixels + sy * image.rowBytes, converted.data());
        if (narrow) {
          resampleRow<uint32_t>(converted.data(), columns, width, across.data());
        } else {
          resampleRow<uint64_t>(converted.data(), columns, width, across.data());
        }
        acrossRow = sy;
      }
      const uint64_t weight = rows.weights[k];
      for (size_t i = 0; i < stride; ++i) sum[i] += weight * across[i];
    }
    uint8_t* target = out + static_cast<size_t>(ty) * stride;
    for (size_t i = 0; i < stride; ++i) {
      target[i] = static_cast<uint8_t>((sum[i] + total / 2) / total);
    }
  }
}

}  // namespace

bool isValid(const View& image) {
  int64_t rowMin = 0;
  int64_t bytes = 0;
  return image.pixels != nullptr && image.width >= 1 && image.height >= 1 &&
         product(image.width, 4, rowMin) && image.rowBytes >= rowMin &&
         product(image.rowBytes, image.height, bytes) && bytes <= maxBytes;
}

std::optional<std::vector<uint8_t>> drawRGBA(const View& image, int64_t width, int64_t height) {
  if (!isValid(image) || width < 1 || height < 1) return std::nullopt;
  int64_t pixels = 0;
  int64_t unitsAcross = 0;
  int64_t unitsDown = 0;
  // The span arithmetic multiplies target and source sizes.
  if (!product(width, height, pixels) || pixels > maxBytes / 4 ||
      !product(width, image.width, unitsAcross) || !product(height, image.height, unitsDown)) {
    return std::nullopt;
  }
  std::vector<uint8_t> out(static_cast<size_t>(pixels) * 4);
  if (width == image.width && height == image.height) {
    copyExact(image, out.data());
  } else {
    scaleByArea(image, width, height, out.data());
  }
  return out;
}

}  // namespace tracemark::Image
