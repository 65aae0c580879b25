// A synthetic scrolling scene for exercising the scroll stitcher: from a seed,
// a long page of text-like lines; the frames a window scrolled to any offset
// shows (a fixed header, the page, a fixed footer and a moving scroll-bar
// thumb); the image a correct stitch of those frames must equal; and an image
// comparison that ignores the columns where the thumb moves. Pixels are 4
// bytes, rows width * 4 bytes, every alpha byte 255.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tracemark {

class ScrollFixture {
 public:
  // The scene's sizes, in pixels and rows.
  struct Layout {
    int64_t width = 0;       // of the page and of every frame
    int64_t height = 0;      // rows of every frame
    int64_t header = 0;      // fixed rows at the top of every frame
    int64_t footer = 0;      // fixed rows at the bottom of every frame
    int64_t bodyHeight = 0;  // rows of the scrolling page
  };

  // The scene drawn from `seed`. Absent unless width >= 9, header and footer
  // >= 0, the viewport (height - header - footer) >= 20 rows, bodyHeight >=
  // the viewport, no height beyond 2^31 rows and no frame or page beyond
  // Image::maxBytes.
  [[nodiscard]] static std::optional<ScrollFixture> make(const Layout& layout, uint64_t seed);

  // The scene's random draw D(a, b): the SplitMix64 output function of
  // seed + a * 0x9E3779B97F4A7C15 + b * 0xBF58476D1CE4E5B9, in wrapping
  // unsigned arithmetic (negative a and b in two's complement).
  static uint64_t draw(uint64_t seed, int64_t a, int64_t b);

  int64_t width() const { return layout_.width; }
  int64_t height() const { return layout_.height; }
  int64_t header() const { return layout_.header; }
  int64_t footer() const { return layout_.footer; }
  int64_t bodyHeight() const { return layout_.bodyHeight; }
  // Rows through which the page shows: height - header - footer.
  int64_t viewport() const { return layout_.height - layout_.header - layout_.footer; }
  // The largest scroll offset: bodyHeight - viewport.
  int64_t maxOffset() const { return layout_.bodyHeight - viewport(); }
  // The page, bodyHeight rows, without header, footer or thumb.
  const std::vector<uint8_t>& body() const { return body_; }

  // The frame shown with the page scrolled by `offset` rows: header, the
  // viewport's page rows, footer, and the thumb (6 columns ending 4 before the
  // right edge). Empty when offset lies outside 0...maxOffset.
  std::vector<uint8_t> frame(int64_t offset) const;

  // What stitching the frames from offset 0 to `offset` must give: the header
  // of frame(0), page rows 0 up to offset + viewport, and the footer of
  // frame(offset); the thumb columns carry the page there. Empty when offset
  // lies outside 0...maxOffset.
  std::vector<uint8_t> expected(int64_t offset) const;

  // True when `a` and `b` have the same size, a whole number of rows, and the
  // same bytes in every row but its last `ignoreRight` pixels (clamped to
  // 0...width). Two empty images match.
  bool rowsMatch(std::span<const uint8_t> a, std::span<const uint8_t> b, int64_t ignoreRight) const;

 private:
  ScrollFixture(const Layout& layout, std::vector<uint8_t> body)
      : layout_(layout), body_(std::move(body)) {}

  Layout layout_;
  std::vector<uint8_t> body_;
};

}  // namespace tracemark
