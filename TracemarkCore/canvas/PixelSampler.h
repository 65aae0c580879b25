// A small downscaled copy of a shot's image from which the canvas reads the
// average colour round a point, so that marks can pick colours that stay
// visible over it. Built once per image and immutable afterwards; several
// canvas layers may share one.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "TracemarkCore/canvas/Contrast.h"
#include "TracemarkCore/platform/Image.h"

namespace tracemark {

class PixelSampler {
 public:
  // `image` drawn so that its longer side is at most `maxSide` pixels (never
  // enlarged, at least 1 x 1): scale = min(maxSide / longer side, 1), and each
  // side becomes max(1, truncate(scale * side)), so 539 x 539 to 400 gives
  // 399 x 399. Zero or negative maxSide gives 1 x 1. Absent when the view is
  // invalid.
  static std::optional<PixelSampler> init(const Image::View& image, int64_t maxSide);

  // A sampler over pixels already in its layout: RGBA, premultiplied, rows of
  // width * 4 bytes from the top. Absent unless width and height are at least
  // 1 and `data` holds exactly width * height * 4 bytes.
  static std::optional<PixelSampler> fromRGBA(int64_t width, int64_t height,
                                              std::vector<uint8_t> data);

  int64_t width() const { return width_; }
  int64_t height() const { return height_; }
  const std::vector<uint8_t>& data() const { return data_; }

  // The mean of the stored (premultiplied) red, green and blue bytes of the
  // up to 3 x 3 pixels round the pixel at fractions (fx, fy) of the width and
  // height, scaled to 0...1; alpha is ignored, so transparency reads as
  // black. The pixel index is truncated toward zero and clamped to the image,
  // so fractions outside 0...1 (infinities too) read the nearest edge and NaN
  // reads column or row 0. The block is cut at the border: 4 pixels at a
  // corner, 6 along an edge.
  RGB averageColor(double fx, double fy) const;

 private:
  PixelSampler(int64_t width, int64_t height, std::vector<uint8_t> data)
      : width_(width), height_(height), data_(std::move(data)) {}

  int64_t width_;
  int64_t height_;
  std::vector<uint8_t> data_;
};

}  // namespace tracemark
