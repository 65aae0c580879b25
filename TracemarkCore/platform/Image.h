// A borrowed view of an 8-bit, four-channel sRGB image and the one drawing
// operation the canvas needs from it: a scaled copy in RGBA with premultiplied
// alpha, the way a bitmap context would draw it. Scaling averages areas with
// exact integer weights, so the same image always gives the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tracemark::Image {

// Byte order of one pixel.
enum class ChannelOrder { rgba, bgra };

// Whether colour bytes are stored as they are (straight) or already
// multiplied by alpha.
enum class AlphaMode { straight, premultiplied };

// Pixels that the caller owns and keeps alive while the view is used. Rows
// run from the top of the image down; `rowBytes` may exceed width * 4.
struct View {
  const uint8_t* pixels = nullptr;
  int64_t width = 0;
  int64_t height = 0;
  int64_t rowBytes = 0;
  ChannelOrder order = ChannelOrder::rgba;
  AlphaMode alpha = AlphaMode::premultiplied;
};

// Largest pixel buffer, in bytes, that a view may describe or a drawing may
// produce (256 TiB): far beyond any screenshot, small enough that every
// integer sum of the scaler stays exact.
inline constexpr int64_t maxBytes = int64_t{1} << 48;

// True when the view has pixels, a width and height of at least 1, rows of at
// least width * 4 bytes, and at most maxBytes in all.
bool isValid(const View& image);

// The whole image drawn into width x height pixels, RGBA with premultiplied
// alpha, the first row the image's top row. Each target pixel is the
// area-weighted mean of the source pixels it covers, rounded to nearest; the
// same size gives an exact copy (straight alpha premultiplied, rounded).
// Absent when the view is invalid, either size is below 1, or the result
// would exceed maxBytes.
[[nodiscard]] std::optional<std::vector<uint8_t>> drawRGBA(const View& image, int64_t width,
                                                           int64_t height);

}  // namespace tracemark::Image
