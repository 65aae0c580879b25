// Which image encoding to try next while a shared shot's upload comes out
// larger than the caller allows: PNG first, then JPEG at full size, then
// JPEG at a scale that shrinks with how far the last try overshot. Every
// chain ends: either an encoding fits or the answer is absent.
#pragma once

#include <cstdint>
#include <optional>

namespace tracemark {

struct ShareEncoding {
  enum class Kind { jpeg, png };

  Kind kind = Kind::png;
  double quality = 0;  // jpeg: the encoder's quality fraction, 0...1
  double scale = 1;    // jpeg: factor on the image's pixel width and height

  // Lossy encoding at `quality` of the image drawn at `scale`.
  static ShareEncoding jpeg(double quality, double scale) {
    return ShareEncoding{.kind = Kind::jpeg, .quality = quality, .scale = scale};
  }
  // Lossless encoding at full size.
  static ShareEncoding png() { return ShareEncoding{}; }

  // The first lossy try, and every later one.
  static constexpr double firstQuality = 0.85;
  static constexpr double shrinkQuality = 0.8;
  // The scale shrinks by 0.95 × √(limit ÷ size), kept within these factors,
  // and the chain gives up below the smallest scale.
  static constexpr double headroom = 0.95;
  static constexpr double minFactor = 0.3;
  static constexpr double maxFactor = 0.9;
  static constexpr double minScale = 0.05;

  // The encoding to try after `current` produced `size` bytes against an
  // allowed `limit`. Absent when size <= limit (it fits), when limit <= 0
  // (nothing can fit), when a jpeg's scale is not finite, or when the next
  // scale would fall below minScale. png leads to jpeg(firstQuality, 1); a
  // jpeg at scale s to jpeg(shrinkQuality, s × factor), whatever its quality.
  [[nodiscard]] static std::optional<ShareEncoding> next(const ShareEncoding& current, int64_t size,
                                                         int64_t limit);

  // Both png, or both jpeg with numerically equal qualities and scales (NaN
  // equals nothing); a png's quality and scale play no part.
  friend bool operator==(const ShareEncoding& a, const ShareEncoding& b);
};

}  // namespace tracemark
