#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "TracemarkCore/canvas/CanvasGeometry.h"

namespace tracemark {
namespace {

using Layer = CanvasGeometry::Layer;

const RGB black{0, 0, 0};
const RGB white{1, 1, 1};
const RGB gray{0.5, 0.5, 0.5};

uint8_t byte(double v) { return static_cast<uint8_t>(v * 255); }

// A sampler of one opaque colour.
std::shared_ptr<const PixelSampler> flat(const RGB& c) {
  return std::make_shared<const PixelSampler>(
      *PixelSampler::fromRGBA(1, 1, {byte(c.r), byte(c.g), byte(c.b), 255}));
}

// One row of pixels whose red bytes are given; green and blue are 0.
std::shared_ptr<const PixelSampler> reds(const std::vector<uint8_t>& values) {
  std::vector<uint8_t> bytes;
  for (uint8_t v : values) bytes.insert(bytes.end(), {v, 0, 0, 255});
  return std::make_shared<const PixelSampler>(
      *PixelSampler::fromRGBA(static_cast<int64_t>(values.size()), 1, bytes));
}

// One column of `rows` pixels in stripes of four, black first.
std::shared_ptr<const PixelSampler> stripes(int64_t rows) {
  std::vector<uint8_t> bytes;
  for (int64_t y = 0; y < rows; ++y) {
    const uint8_t v = (y / 4) % 2 == 0 ? 0 : 255;
    bytes.insert(bytes.end(), {v, v, v, 255});
  }
  return std::make_shared<const PixelSampler>(*PixelSampler::fromRGBA(1, rows, bytes));
}

TEST(CanvasGeometryTest, ColorComesFromTheTopLayerOnlyAndOnlyInsideItsRect) {
  const Rect a(0, 0, 100, 100);
  const Rect b(50, 50, 100, 100);
  const CanvasGeometry stacked({Layer(a, a, flat({1, 0, 0})), Layer(b, b, flat({0, 0, 1}))}, gray);
  const CanvasGeometry blindTop({Layer(a, a, flat({1, 0, 0})), Layer(b, b)}, gray);
  // The right half of the image is cropped away.
  const CanvasGeometry cropped(
      {Layer(a, a, flat({0, 1, 0})), Layer(Rect(0, 0, 50, 100), a, flat({1, 0, 0}))}, gray);
  const CanvasGeometry noArea(Rect(0, 0, 10, 10), Rect(0, 0, 0, 10), flat({1, 0, 0}), gray);
  struct Case {
    const char* name;
    const CanvasGeometry& geometry;
    Point p;
    RGB expected;
  } cases[] = {
      {"lower layer alone", stacked, {25, 25}, {1, 0, 0}},
      {"later layer on top", stacked, {75, 75}, {0, 0, 1}},
      {"off every layer", stacked, {200, 200}, gray},
      {"maximum edge is outside", stacked, {150, 100}, gray},
      {"top layer without sampler hides the lower one", blindTop, {75, 75}, gray},
      {"cropped part shows the layer below", cropped, {75, 50}, {0, 1, 0}},
      {"visible part", cropped, {25, 50}, {1, 0, 0}},
      {"image frame without area", noArea, {5, 5}, gray},
  };
  for (const Case& c : cases) EXPECT_EQ(c.geometry.color(c.p), c.expected) << c.name;
  EXPECT_TRUE(stacked.covers({149, 149}));
  EXPECT_FALSE(stacked.covers({150, 60}));
  EXPECT_EQ(stacked.layerRects(), (std::vector<Rect>{a, b}));
}

TEST(CanvasGeometryTest, ColorMapsTheImageFrameOntoTheSampler) {
  // Four pixels over 40 points starting at x = 100.
  const Rect frame(100, 0, 40, 10);
  const CanvasGeometry geometry(frame, frame, reds({40, 80, 120, 160}), gray);
  struct Case {
    const char* name;
    double x;
    double red;  // mean of the block's red bytes
  } cases[] = {
      {"frame's minX is the first column", 100, (40 + 80) / 2.0},
      {"middle", 120, (80 + 120 + 160) / 3.0},
      {"last column", 139.9, (120 + 160) / 2.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(geometry.color({c.x, 5}).r, c.red / 255) << c.name;
  }
}

TEST(CanvasGeometryTest, ColorsSampleBothEnds) {
  const Rect frame(0, 0, 4, 1);
  const CanvasGeometry geometry(frame, frame, reds({0, 0, 255, 255}), gray);
  EXPECT_TRUE(geometry.colors(0, {0, 0.5}, {4, 0.5}).empty());
  EXPECT_EQ(geometry.colors(1, {3.5, 0.5}, {0, 0.5}), std::vector<RGB>{geometry.color({3.5, 0.5})});
  // x = 0, 2 and 4; 4 lies on the maximum edge, off the layer.
  const std::vector<RGB> three = geometry.colors(3, {0, 0.5}, {4, 0.5});
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0], geometry.color({0, 0.5}));
  EXPECT_EQ(three[1], geometry.color({2, 0.5}));
  EXPECT_EQ(three[2], gray);
}

// White strips one point wide at the given x, over a black canvas; a white
// stroke clashes only with the strips.
CanvasGeometry stripsAt(const std::vector<double>& xs) {
  std::vector<Layer> layers;
  for (double x : xs) {
    const Rect r(x, -5, 1, 10);
    layers.emplace_back(r, r, flat(white));
  }
  return CanvasGeometry(std::move(layers), black);
}

TEST(CanvasGeometryTest, HalosSampleBothEndsAndTwentyEightPerStroke) {
  // Only the two ends of the segment lie on strips: two clashes make a halo.
  const CanvasGeometry ends = stripsAt({0, 98});
  EXPECT_TRUE(ends.haloColor(white, {0.5, 0}, {98.5, 0}));
  EXPECT_TRUE(ends.haloColorAlong(std::vector<Point>{{0.5, 0}, {98.5, 0}}, white));
  EXPECT_FALSE(ends.haloColorAlong(std::vector<Point>{{0.5, 0}}, white));

  // Two segments of 140 get 14 samples each, 10 points apart: strips at 10
  // and 150 are hit, strips at 5 and 145 are not.
  const std::vector<Point> bent = {{0, 0}, {140, 0}, {280, 0}};
  EXPECT_TRUE(stripsAt({10, 150}).haloColorAlong(bent, white));
  EXPECT_FALSE(stripsAt({5, 145}).haloColorAlong(bent, white));

  // From 15 segments on, each segment gives its first point.
  std::vector<Point> many;
  for (int i = 0; i < 30; ++i) many.push_back({10.0 * i, 0});
  EXPECT_TRUE(stripsAt({0, 10}).haloColorAlong(many, white));
}

TEST(CanvasGeometryTest, OutlineGridsSkipPointsOffTheLayers) {
  const RGB stroke{0.12, 0.12, 0.12};
  const RGB calm{0.45, 0.45, 0.45};  // neither clashing nor low-contrast with the stroke
  const Rect page(0, 0, 1000, 1000);
  // A one-point column of the stroke's own colour at x = 0 over the page.
  const CanvasGeometry column(
      {Layer(page, page, flat(calm)), Layer(Rect(0, 0, 1, 1000), page, flat(stroke))}, black);
  // 30 x 30: 5 columns, one of which clashes (20%).
  EXPECT_EQ(column.outlineColor(stroke, Rect(0, 0, 30, 30)), RGB::white);
  // 300 x 30: 17 columns, one of which clashes (6%).
  EXPECT_EQ(column.outlineColor(stroke, Rect(0, 0, 300, 30)), std::nullopt);

  // Half the rectangle lies off the page; the clashing canvas there is not
  // sampled.
  const CanvasGeometry half(page, page, flat(calm), stroke);
  EXPECT_EQ(half.outlineColor(stroke, Rect(-100, 10, 200, 50)), std::nullopt);
  EXPECT_EQ(
      CanvasGeometry(page, page, flat(stroke), calm).outlineColor(stroke, Rect(10, 10, 200, 50)),
      RGB::white);

  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    Rect rect;
  } absent[] = {
      {"wholly off the page", Rect(2000, 0, 50, 50)},
      {"zero width", Rect(10, 10, 0, 50)},
      {"NaN height", Rect(10, 10, 50, std::numeric_limits<double>::quiet_NaN())},
      {"null", Rect::null()},
      // No grid point of an infinite rectangle is finite.
      {"infinite", Rect(10, 10, inf, inf)},
  };
  for (const Case& c : absent)
    EXPECT_EQ(column.outlineColor(stroke, c.rect), std::nullopt) << c.name;
}

TEST(CanvasGeometryTest, SpreadReadsAFiveByFiveGrid) {
  // Black left of x = 50, white from 50 on: offsets -10, -5, 0, 5, 10 round
  // x = 50 give two black and three white columns, so the L mean is 0.6 and
  // the spread (10 * 0.6 + 15 * 0.4) / 25.
  const CanvasGeometry split({Layer(Rect(0, 0, 50, 100), Rect(0, 0, 50, 100), flat(black)),
                              Layer(Rect(50, 0, 50, 100), Rect(50, 0, 50, 100), flat(white))},
                             gray);
  EXPECT_NEAR(split.spreadAround({50, 50}, 10), 0.48, 1e-6);
  EXPECT_NEAR(split.spread(true, {50, 50}, 10), 0.48, 1e-6);
  EXPECT_EQ(split.spread(false, {50, 50}, 10), 0.0);
  EXPECT_EQ(split.spread(true, {200, 50}, 10), 0.0);  // off every layer
  EXPECT_NEAR(split.spreadAround({25, 50}, 10), 0.0, 1e-12);
}

// A calm page with a band of black and white stripes (y 160 ... 240) across it.
CanvasGeometry stripedBand() {
  const Rect page(-100, -100, 700, 500);
  const Rect band(-100, 160, 600, 80);
  return CanvasGeometry({Layer(page, page), Layer(band, band, stripes(80))}, gray);
}

TEST(CanvasGeometryTest, AutoBendLeavesTheBusyBand) {
  const CanvasGeometry calm(Rect(0, 0, 1000, 1000), Rect(0, 0, 1000, 1000), nullptr, gray);
  struct Case {
    const char* name;
    CanvasGeometry geometry;
    std::optional<double> side;
    Point tail, head;
    double minChord;
    std::optional<double> expected;
  } cases[] = {
      {"no sampler: default bend", calm, std::nullopt, {0, 200}, {400, 200}, 50, 0.07},
      {"no sampler, leftward", calm, std::nullopt, {400, 200}, {0, 200}, 50, -0.07},
      {"too short", calm, std::nullopt, {0, 0}, {0.5, 0}, 0, std::nullopt},
      {"shorter than minChord", stripedBand(), std::nullopt, {0, 200}, {400, 200}, 500, 0.07},
      // Along the band the chord and the gentle bends stay among the stripes;
      // only 0.2 x 400 clears them.
      {"busy chord", stripedBand(), std::nullopt, {0, 200}, {400, 200}, 50, 0.2},
      {"busy chord, other side", stripedBand(), -1.0, {0, 200}, {400, 200}, 50, -0.2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.geometry.autoBend(c.side, c.tail, c.head, 4, c.minChord), c.expected) << c.name;
  }
}

TEST(CanvasGeometryTest, OrientArrowPutsTheHeadOnTheBusierEnd) {
  const CanvasGeometry band = stripedBand();
  const Point calmEnd{200, 50};
  const Point busyEnd{200, 200};
  CanvasGeometry::Orientation o = band.orientArrow(std::nullopt, calmEnd, busyEnd, 4);
  EXPECT_EQ(o.tail, calmEnd);
  EXPECT_EQ(o.head, busyEnd);
  EXPECT_TRUE(o.headAtSecond);
  o = band.orientArrow(std::nullopt, busyEnd, calmEnd, 4);
  EXPECT_EQ(o.tail, calmEnd);
  EXPECT_EQ(o.head, busyEnd);
  EXPECT_FALSE(o.headAtSecond);

  // Without a sampler only the shots decide: the head goes to the end on one.
  const Rect shot(0, 0, 100, 100);
  const CanvasGeometry plain(shot, shot, nullptr, gray);
  o = plain.orientArrow(true, {50, 50}, {300, 300}, 4);
  EXPECT_EQ(o.head, (Point{50, 50}));
  EXPECT_FALSE(o.headAtSecond);
  // Both ends on the shot and no score: the preference.
  o = plain.orientArrow(false, {30, 30}, {60, 60}, 4);
  EXPECT_EQ(o.head, (Point{30, 30}));
  EXPECT_FALSE(o.headAtSecond);
}

}  // namespace
}  // namespace tracemark
