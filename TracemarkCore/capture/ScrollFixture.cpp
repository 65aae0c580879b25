#include "TracemarkCore/capture/ScrollFixture.h"

#include <algorithm>
#include <cstring>

#include "TracemarkCore/platform/Image.h"

namespace tracemark {

namespace {

using Layout = ScrollFixture::Layout;

// SplitMix64's increment and the multipliers of its output function.
constexpr uint64_t splitMixIncrement = 0x9E3779B97F4A7C15;
constexpr uint64_t splitMixMultiplier1 = 0xBF58476D1CE4E5B9;
constexpr uint64_t splitMixMultiplier2 = 0x94D049BB133111EB;

// Page lines are 22 rows: 14 that may carry ink, then 8 of spacing.
constexpr int64_t lineRows = 22;
constexpr int64_t inkedRows = 14;
// Words end this far from the right edge, clear of the scroll bar.
constexpr int64_t textMargin = 60;

// Keeps every product of two row counts inside int64.
constexpr int64_t maxRows = int64_t{1} << 31;

uint64_t splitMix(uint64_t z) {
  z = (z ^ (z >> 30)) * splitMixMultiplier1;
  z = (z ^ (z >> 27)) * splitMixMultiplier2;
  return z ^ (z >> 31);
}

struct Colour {
  uint8_t r, g, b;
};

// Pixels `from` up to `to` of `row` get colour bytes `c`; alpha is left.
// Nothing when `to` is not beyond `from`.
void paint(uint8_t* row, int64_t from, int64_t to, Colour c) {
  for (int64_t x = from; x < to; ++x) {
    uint8_t* p = row + x * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }
}

// The header rows, written at the top of `frame`. The title pattern is clipped
// to the header and the width, so a small scene keeps its own rows intact.
void drawHeader(const Layout& scene, uint8_t* frame) {
  const int64_t rowBytes = scene.width * 4;
  for (int64_t y = 0; y < scene.header; ++y) {
    uint8_t* row = frame + y * rowBytes;
    paint(row, 0, scene.width, {60, 40, 20});
    if (y < 17 || y > 29) continue;
    for (int64_t x = 21; x <= std::min<int64_t>(139, scene.width - 1); ++x) {
      if ((y + x) % 5 != 0) paint(row, x, x + 1, {230, 230, 230});
    }
  }
}

// The footer rows, written at `footer`, the footer's first row; rows are
// numbered as in the frame.
void drawFooter(const Layout& scene, uint8_t* footer) {
  const int64_t rowBytes = scene.width * 4;
  const int64_t first = scene.height - scene.footer;
  for (int64_t y = first; y < scene.height; ++y) {
    uint8_t* row = footer + (y - first) * rowBytes;
    paint(row, 0, scene.width, {240, 236, 232});
    if (y > first + 8 && y < scene.height - 8) paint(row, 17, scene.width - 80, {255, 255, 255});
  }
}

// A page of text-like lines: every row of a line shares the line's word
// positions, lengths and shades, while the ink differs from row to row, so
// text rows hash apart and blank rows are all alike.
std::vector<uint8_t> drawPage(const Layout& scene, uint64_t seed) {
  const int64_t rowBytes = scene.width * 4;
  std::vector<uint8_t> page(static_cast<size_t>(scene.bodyHeight * rowBytes), 255);
  const int64_t textEnd = scene.width - textMargin;
  struct Word {
    int64_t from, to;
    Colour colour;
  };
  std::vector<Word> words;
  for (int64_t line = 0; line * lineRows < scene.bodyHeight; ++line) {
    if (ScrollFixture::draw(seed, line, -1) % 9 == 0) continue;
    words.clear();
    int64_t x = 12 + static_cast<int64_t>(ScrollFixture::draw(seed, line, -2) % 20);
    for (int64_t j = 0; x < textEnd; ++j) {
      const int64_t length = static_cast<int64_t>(ScrollFixture::draw(seed, line, j) % 60);
      const auto shade = static_cast<uint8_t>(ScrollFixture::draw(seed, line, 7 * j) % 60);
      words.push_back(
          Word{.from = x,
               .to = std::min(x + length + 18, textEnd),
               .colour = {static_cast<uint8_t>(shade + 30), static_cast<uint8_t>(shade + 30),
                          static_cast<uint8_t>(shade + 70)}});
      x += length + 26;
    }
    const int64_t end = std::min(line * lineRows + inkedRows, scene.bodyHeight);
    for (int64_t y = line * lineRows; y < end; ++y) {
      uint8_t* row = page.data() + y * rowBytes;
      for (const Word& word : words) {
        for (int64_t k = word.from; k < word.to; ++k) {
          // Columns are inked in pairs; the pattern follows the page row.
          if (ScrollFixture::draw(seed, k / 2, y) % 3 == 0) paint(row, k, k + 1, word.colour);
        }
      }
    }
  }
  return page;
}

}  // namespace

uint64_t ScrollFixture::draw(uint64_t seed, int64_t a, int64_t b) {
  return splitMix(seed + static_cast<uint64_t>(a) * splitMixIncrement +
                  static_cast<uint64_t>(b) * splitMixMultiplier1);
}

std::optional<ScrollFixture> ScrollFixture::make(const Layout& layout, uint64_t seed) {
  const auto rows = [](int64_t n) { return n >= 0 && n <= maxRows; };
  if (layout.width < 9 || !rows(layout.height) || !rows(layout.header) || !rows(layout.footer) ||
      !rows(layout.bodyHeight)) {
    return std::nullopt;
  }
  const int64_t viewport = layout.height - layout.header - layout.footer;
  if (viewport < 20 || layout.bodyHeight < viewport) return std::nullopt;
  // The tallest image the scene hands out is expected() at the largest offset.
  const int64_t tallest =
      std::max(layout.header + layout.bodyHeight + layout.footer, layout.height);
  if (layout.width > Image::maxBytes / 4 / tallest) return std::nullopt;
  return ScrollFixture(layout, drawPage(layout, seed));
}

std::vector<uint8_t> ScrollFixture::frame(int64_t offset) const {
  if (offset < 0 || offset > maxOffset()) return {};
  const Layout& scene = layout_;
  const int64_t rowBytes = scene.width * 4;
  std::vector<uint8_t> pixels(static_cast<size_t>(scene.height * rowBytes), 255);
  drawHeader(scene, pixels.data());
  std::memcpy(pixels.data() + scene.header * rowBytes, body_.data() + offset * rowBytes,
              static_cast<size_t>(viewport() * rowBytes));
  drawFooter(scene, pixels.data() + (scene.height - scene.footer) * rowBytes);

  // The thumb is as tall as the viewport's share of the page, at least 20
  // rows, and travels the viewport as the offset travels the page.
  const int64_t thumb = std::max<int64_t>(viewport() * viewport() / scene.bodyHeight, 20);
  const int64_t top =
      scene.header + (viewport() - thumb) * offset / std::max<int64_t>(maxOffset(), 1);
  for (int64_t y = top; y < top + thumb; ++y) {
    paint(pixels.data() + y * rowBytes, scene.width - 9, scene.width - 3, {120, 120, 120});
  }
  return pixels;
}

std::vector<uint8_t> ScrollFixture::expected(int64_t offset) const {
  if (offset < 0 || offset > maxOffset()) return {};
  const Layout& scene = layout_;
  const int64_t rowBytes = scene.width * 4;
  const int64_t pageRows = offset + viewport();
  std::vector<uint8_t> pixels(
      static_cast<size_t>((scene.header + pageRows + scene.footer) * rowBytes), 255);
  drawHeader(scene, pixels.data());
  std::memcpy(pixels.data() + scene.header * rowBytes, body_.data(),
              static_cast<size_t>(pageRows * rowBytes));
  drawFooter(scene, pixels.data() + (scene.header + pageRows) * rowBytes);
  return pixels;
}

bool ScrollFixture::rowsMatch(std::span<const uint8_t> a, std::span<const uint8_t> b,
                              int64_t ignoreRight) const {
  const size_t rowBytes = static_cast<size_t>(width() * 4);
  if (a.size() != b.size() || a.size() % rowBytes != 0) return false;
  const size_t compared =
      static_cast<size_t>(width() - std::clamp<int64_t>(ignoreRight, 0, width())) * 4;
  for (size_t start = 0; start < a.size(); start += rowBytes) {
    if (std::memcmp(a.data() + start, b.data() + start, compared) != 0) return false;
  }
  return true;
}

}  // namespace tracemark
