/*
 * Checks the synthetic scroll scene of ScrollFixture: a fixed header and footer with a page of
 * text-like lines moving between them. The page follows from the layout, the seed and `draw`, so
 * the tests recompute its pixels from `draw` and compare them byte for byte. `make` builds the
 * scene, `frame` shows it at one offset, and `expected` gives the image that stitching up to that
 * offset should produce. `rowsMatch` compares two such images, leaving out columns at the right
 * where the scroll thumb lies.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "TracemarkCore/capture/ScrollFixture.h"

namespace tracemark {
namespace {

using Layout = ScrollFixture::Layout;
using Bytes = std::vector<uint8_t>;
using Pixel = std::array<uint8_t, 4>;

constexpr uint64_t kGamma = 0x9E3779B97F4A7C15;  // SplitMix64's increment
constexpr uint64_t kMix = 0xBF58476D1CE4E5B9;    // its first multiplier

constexpr Pixel kHeader{60, 40, 20, 255};
constexpr Pixel kTitle{230, 230, 230, 255};
constexpr Pixel kFooter{240, 236, 232, 255};
constexpr Pixel kWhite{255, 255, 255, 255};
constexpr Pixel kThumb{120, 120, 120, 255};

// The scene of the worked example: viewport 230, largest offset 970.
const ScrollFixture& example() {
  // Built on the first call and then shared, which works because the tests only read it. The
  // optional is dereferenced unchecked, so the layout must stay within the limits of `make`.
  static const ScrollFixture scene = *ScrollFixture::make(
      {.width = 200, .height = 300, .header = 40, .footer = 30, .bodyHeight = 1200}, 42);
  return scene;
}

// Row comes before column, and nothing is checked against the image size. Rows are packed: row 1,
// column 2 at width 200 starts at byte 202 * 4 = 808.
Pixel pixelAt(const Bytes& image, int64_t width, int64_t row, int64_t column) {
  const size_t at = static_cast<size_t>((row * width + column) * 4);
  return {image[at], image[at + 1], image[at + 2], image[at + 3]};
}

TEST(ScrollFixtureTest, DrawIsSplitMix64OfTheSeedAndBothIndices) {
  // SplitMix64 from seed 0: its first outputs are F(k * gamma).
  EXPECT_EQ(ScrollFixture::draw(0, 0, 0), 0u);
  EXPECT_EQ(ScrollFixture::draw(0, 1, 0), 0xE220A8397B1DCDAFu);
  EXPECT_EQ(ScrollFixture::draw(0, 2, 0), 0x6E789E6AA1B965F4u);
  EXPECT_EQ(ScrollFixture::draw(0, 3, 0), 0x06C45D188009454Fu);
  // Both indices only move the point at which F is taken, wrapping.
  EXPECT_EQ(ScrollFixture::draw(kGamma, 0, 0), ScrollFixture::draw(0, 1, 0));
  EXPECT_EQ(ScrollFixture::draw(0, 0, 1), ScrollFixture::draw(kMix, 0, 0));
  // The unsigned 0 - kMix wraps to the same 64-bit value as -1 * kMix, so negative indices are
  // well defined.
  EXPECT_EQ(ScrollFixture::draw(0, 0, -1), ScrollFixture::draw(0 - kMix, 0, 0));
  EXPECT_EQ(ScrollFixture::draw(0, -1, 0), ScrollFixture::draw(0 - kGamma, 0, 0));
  EXPECT_EQ(ScrollFixture::draw(5, 2, 3), ScrollFixture::draw(5 + 2 * kGamma + 3 * kMix, 0, 0));
}

// A scene needs 9 columns, a viewport (height - header - footer) of 20 rows, a page at least as
// tall as the viewport, and no negative band. Each negative band is paired with 1 on the other
// side, which keeps the viewport at 20 so that only the sign can cause the refusal. The last case
// would need 2^40 * 2^20 * 4 = 2^62 bytes.
TEST(ScrollFixtureTest, MakeRefusesScenesOutsideItsLimits) {
  struct Case {
    const char* name;
    Layout layout;
    bool made;
  } cases[] = {
      {"smallest", {.width = 9, .height = 20, .header = 0, .footer = 0, .bodyHeight = 20}, true},
      {"width 8", {.width = 8, .height = 20, .header = 0, .footer = 0, .bodyHeight = 20}, false},
      {"viewport 19",
       {.width = 9, .height = 40, .header = 11, .footer = 10, .bodyHeight = 40},
       false},
      {"page shorter than the viewport",
       {.width = 9, .height = 40, .header = 10, .footer = 10, .bodyHeight = 19},
       false},
      {"negative header",
       {.width = 9, .height = 20, .header = -1, .footer = 1, .bodyHeight = 20},
       false},
      {"negative footer",
       {.width = 9, .height = 20, .header = 1, .footer = -1, .bodyHeight = 20},
       false},
      {"too many rows",
       {.width = 9, .height = int64_t{1} << 40, .header = 0, .footer = 0, .bodyHeight = 1 << 20},
       false},
      {"too many bytes",
       {.width = int64_t{1} << 40,
        .height = 1 << 20,
        .header = 0,
        .footer = 0,
        .bodyHeight = 1 << 20},
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScrollFixture::make(c.layout, 1).has_value(), c.made) << c.name;
  }
}

TEST(ScrollFixtureTest, SameSeedGivesTheSamePageAndFrames) {
  const Layout layout{.width = 120, .height = 100, .header = 10, .footer = 10, .bodyHeight = 400};
  const std::optional<ScrollFixture> a = ScrollFixture::make(layout, 7);
  const std::optional<ScrollFixture> b = ScrollFixture::make(layout, 7);
  const std::optional<ScrollFixture> other = ScrollFixture::make(layout, 8);
  ASSERT_TRUE(a && b && other);
  EXPECT_EQ(a->body(), b->body());
  EXPECT_EQ(a->frame(123), b->frame(123));
  EXPECT_NE(a->body(), other->body());
  // The viewport is 100 - 10 - 10 = 80 rows, so the last offset is 400 - 80. Offsets outside
  // 0...320 give empty images and are not clamped.
  EXPECT_EQ(a->maxOffset(), 320);
  EXPECT_TRUE(a->frame(-1).empty());
  EXPECT_TRUE(a->frame(321).empty());
  EXPECT_TRUE(a->expected(-1).empty());
  EXPECT_TRUE(a->expected(321).empty());
}

TEST(ScrollFixtureTest, PageLinesFollowTheirDraws) {
  const ScrollFixture& scene = example();
  const Bytes& page = scene.body();
  bool sawBlank = false, sawText = false;
  // A line takes 22 rows, 14 inked and 8 of spacing. The 1200 rows hold 54 whole lines; the 12
  // rows left over are not checked here.
  for (int64_t line = 0; line < 1200 / 22; ++line) {
    // Draws about the line as a whole use the negative indices -1 and -2, apart from index 0,
    // which belongs to its first word.
    if (ScrollFixture::draw(42, line, -1) % 9 == 0) {
      sawBlank = true;
      for (int64_t y = line * 22; y < line * 22 + 22; ++y) {
        for (int64_t x = 0; x < 200; ++x) EXPECT_EQ(pixelAt(page, 200, y, x), kWhite);
      }
      continue;
    }
    sawText = true;
    // The first word of the line, in its first and last inked rows.
    const int64_t start = 12 + static_cast<int64_t>(ScrollFixture::draw(42, line, -2) % 20);
    // The word starts at column 12 to 31 and is 18 to 77 columns wide, so it ends by column 108,
    // short of the limit at 140.
    const int64_t end = std::min<int64_t>(
        start + static_cast<int64_t>(ScrollFixture::draw(42, line, 0) % 60) + 18, 200 - 60);
    // One draw sets both width and shade: a remainder of 10 gives a word 28 columns wide in ink
    // (40, 40, 80).
    const auto shade = static_cast<uint8_t>(ScrollFixture::draw(42, line, 0) % 60);
    const Pixel ink{static_cast<uint8_t>(shade + 30), static_cast<uint8_t>(shade + 30),
                    static_cast<uint8_t>(shade + 70), 255};
    for (const int64_t y : {line * 22, line * 22 + 13}) {
      for (int64_t x = 0; x < start; ++x) EXPECT_EQ(pixelAt(page, 200, y, x), kWhite);
      for (int64_t x = start; x < end; ++x) {
        // Ink is drawn for pairs of page columns, so 24 and 25 share index 12. The pairs count
        // from the page's left edge, not the word's, so a word starting at an odd column begins
        // with half a pair. `y` is the page row, which makes the pattern differ from line to line.
        const bool inked = ScrollFixture::draw(42, x / 2, y) % 3 == 0;
        EXPECT_EQ(pixelAt(page, 200, y, x), inked ? ink : kWhite) << y << " " << x;
      }
    }
    // Spacing rows and the margin by the scroll bar stay white.
    for (int64_t x = 0; x < 200; ++x) EXPECT_EQ(pixelAt(page, 200, line * 22 + 14, x), kWhite);
    for (int64_t x = 140; x < 200; ++x) EXPECT_EQ(pixelAt(page, 200, line * 22, x), kWhite);
  }
  // Without this, a seed that gave only one kind of line would leave the other branch untested
  // unnoticed.
  EXPECT_TRUE(sawBlank && sawText);
}

TEST(ScrollFixtureTest, FramesShowHeaderPageFooterAndThumb) {
  const ScrollFixture& scene = example();
  // The thumb: max(230 * 230 / 1200, 20) = 44 rows, from row 40 at offset 0
  // to 40 + (230 - 44) * 970 / 970 = 226 at the last offset.
  for (const auto& [offset, top] : {std::pair<int64_t, int64_t>{0, 40}, {970, 226}}) {
    const Bytes frame = scene.frame(offset);
    ASSERT_EQ(frame.size(), size_t{300 * 200 * 4});
    for (int64_t y = top; y < top + 44; ++y) {
      // The thumb is 6 columns wide and starts 9 from the right edge, at 200 - 9 = 191.
      for (int64_t x = 191; x <= 196; ++x) EXPECT_EQ(pixelAt(frame, 200, y, x), kThumb);
      EXPECT_NE(pixelAt(frame, 200, y, 190), kThumb);
      EXPECT_NE(pixelAt(frame, 200, y, 197), kThumb);
    }
    // These neighbours are the header's last row 39 at offset 0, and below it the footer's first
    // row, 226 + 44 = 270, at offset 970.
    EXPECT_NE(pixelAt(frame, 200, top - 1, 191), kThumb);
    EXPECT_NE(pixelAt(frame, 200, top + 44, 191), kThumb);
    // Viewport rows are page rows, away from the thumb.
    for (int64_t t = 0; t < 230; ++t) {
      for (int64_t x = 0; x < 191; ++x) {
        // An ASSERT stops at the first wrong pixel; 230 * 191 separate failures would bury the
        // cause.
        ASSERT_EQ(pixelAt(frame, 200, 40 + t, x), pixelAt(scene.body(), 200, offset + t, x));
      }
    }
  }
  const Bytes frame = scene.frame(500);
  // The title covers rows 17...29 and columns 21...139 except where row + column divides by 5. The
  // cells just outside it have sums that do not divide by 5, such as 30 + 22 = 52, so only the
  // title's bounds can make them header-coloured.
  struct Case {
    const char* name;
    int64_t row, column;
    Pixel expected;
  } cases[] = {
      {"title: (17 + 21) % 5 = 3", 17, 21, kTitle},
      {"title gap: (17 + 23) % 5 = 0", 17, 23, kHeader},
      {"above the title", 16, 21, kHeader},
      {"below the title", 30, 22, kHeader},
      {"title's last cell", 29, 139, kTitle},
      {"right of the title", 29, 140, kHeader},
      {"footer's first row", 270, 17, kFooter},
      {"field starts 9 rows into the footer", 279, 17, kWhite},
      {"left of the field", 279, 16, kFooter},
      {"field's last cell", 291, 119, kWhite},
      {"right of the field", 291, 120, kFooter},
      {"below the field", 292, 17, kFooter},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pixelAt(frame, 200, c.row, c.column), c.expected) << c.name;
  }
}

TEST(ScrollFixtureTest, TitleIsClippedToTheHeaderOfASmallScene) {
  // 100 columns: the title's columns 100...139 must not run into row 18.
  const std::optional<ScrollFixture> narrow = ScrollFixture::make(
      {.width = 100, .height = 60, .header = 30, .footer = 0, .bodyHeight = 30}, 3);
  ASSERT_TRUE(narrow);
  const Bytes frame = narrow->frame(0);
  // Unclipped, columns 100...139 of row 17 would land on columns 0...39 of row 18. Only those left
  // of 21 can show it, as the title covers row 18 from there on.
  for (int64_t x = 0; x < 21; ++x) EXPECT_EQ(pixelAt(frame, 100, 18, x), kHeader) << x;
  EXPECT_EQ(pixelAt(frame, 100, 17, 99), kTitle);  // (17 + 99) % 5 = 1

  // Headers ending inside the title's rows, and frames shorter than row 29.
  const Layout layouts[] = {
      {.width = 9, .height = 40, .header = 20, .footer = 0, .bodyHeight = 20},
      {.width = 30, .height = 42, .header = 18, .footer = 4, .bodyHeight = 25},
      {.width = 12, .height = 25, .header = 5, .footer = 0, .bodyHeight = 40},
  };
  for (const Layout& layout : layouts) {
    const std::optional<ScrollFixture> scene = ScrollFixture::make(layout, 5);
    ASSERT_TRUE(scene);
    // The last offset puts the end of the page in view, so reading past the page would show here.
    const Bytes frame = scene->frame(scene->maxOffset());
    ASSERT_EQ(frame.size(), static_cast<size_t>(layout.width * layout.height * 4));
    const Bytes& page = scene->body();
    const int64_t w = layout.width;
    for (int64_t t = 0; t < scene->viewport(); ++t) {
      // The thumb starts at column w - 9, so a width of 9 leaves no page columns to compare and
      // only its header and size are checked.
      for (int64_t x = 0; x < w - 9; ++x) {
        EXPECT_EQ(pixelAt(frame, w, layout.header + t, x),
                  pixelAt(page, w, scene->maxOffset() + t, x));
      }
    }
    for (int64_t y = 0; y < layout.header; ++y) {
      for (int64_t x = 0; x < w; ++x) {
        const bool title = y >= 17 && y <= 29 && x >= 21 && x <= 139 && (x + y) % 5 != 0;
        EXPECT_EQ(pixelAt(frame, w, y, x), title ? kTitle : kHeader);
      }
    }
  }
}

TEST(ScrollFixtureTest, ExpectedImageIsHeaderPageSoFarAndFooter) {
  const ScrollFixture& scene = example();
  const int64_t rowBytes = 800;
  const Bytes first = scene.frame(0);
  // At offset 0 the stitch is the first frame, apart from the thumb.
  EXPECT_TRUE(scene.rowsMatch(scene.expected(0), first, 9));
  // The thumb shows in the frame but not in the expected image, so the two differ once columns
  // 191...196 count.
  EXPECT_FALSE(scene.rowsMatch(scene.expected(0), first, 0));

  const Bytes image = scene.expected(970);
  ASSERT_EQ(image.size(), size_t{1270 * rowBytes});
  const Bytes last = scene.frame(970);
  const auto rows = [](const Bytes& bytes, int64_t from, int64_t to) {
    return Bytes(bytes.begin() + from * rowBytes, bytes.begin() + to * rowBytes);
  };
  EXPECT_EQ(rows(image, 0, 40), rows(first, 0, 40));
  // At the last offset the image holds the whole page: 40 + (970 + 230) + 30 = 1270 rows.
  EXPECT_EQ(rows(image, 40, 1240), scene.body());
  EXPECT_EQ(rows(image, 1240, 1270), rows(last, 270, 300));
}

TEST(ScrollFixtureTest, RowsMatchIgnoresOnlyTheRightMostColumns) {
  const ScrollFixture& scene = example();
  const Bytes a = scene.expected(0);
  Bytes rightEdge = a;
  // Ignoring 25 columns leaves out 175...199 and hides this change, while ignoring 24 starts at
  // 176 and exposes it.
  rightEdge[(100 * 200 + 175) * 4 + 1] ^= 1;  // column 175: the 25th from the right
  Bytes alphaOnly = a;
  alphaOnly[(10 * 200 + 3) * 4 + 3] = 0;
  const Bytes shorter(a.begin(), a.end() - 800);
  // One pixel short, so the bytes no longer make whole rows. Such an image does not match even
  // itself.
  const Bytes ragged(a.begin(), a.end() - 4);
  struct Case {
    const char* name;
    Bytes b;
    int64_t ignoreRight;
    bool expected;
  } cases[] = {
      {"equal", a, 0, true},
      {"difference in the ignored columns", rightEdge, 25, true},
      {"difference just inside", rightEdge, 24, false},
      {"alpha counts", alphaOnly, 0, false},
      {"ignoring more than the width compares nothing", rightEdge, 500, true},
      {"a negative count ignores nothing", rightEdge, -3, false},
      {"different row counts", shorter, 0, false},
      {"different row counts, all ignored", shorter, 200, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scene.rowsMatch(a, c.b, c.ignoreRight), c.expected) << c.name;
  }
  EXPECT_FALSE(scene.rowsMatch(ragged, ragged, 0));
  EXPECT_TRUE(scene.rowsMatch(Bytes{}, Bytes{}, 0));
}

}  // namespace
}  // namespace tracemark
