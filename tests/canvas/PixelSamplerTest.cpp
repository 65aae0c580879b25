/*
 * Checks PixelSampler's scaling, row order, alpha handling and block averaging against values
 * worked out by hand. The tests build small byte vectors and pass them either through `init`, as a
 * view to be scaled down, or through `fromRGBA`, as raw pixels. Both return an optional that is
 * empty for refused input, so it is asserted before it is dereferenced. The averaging cases use
 * raw pixels to keep scaling out of the expected means.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "TracemarkCore/canvas/PixelSampler.h"

namespace tracemark {
namespace {

// Converting NaN or an infinity to an integer is undefined in C++, so such coordinates must be
// handled before a pixel index is formed.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Opaque RGBA pixels, the top `split` rows `top` and the rest `bottom`.
std::vector<uint8_t> halves(int64_t width, int64_t height, int64_t split, RGB top, RGB bottom) {
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(width * height * 4));
  for (int64_t y = 0; y < height; ++y) {
    const RGB c = y < split ? top : bottom;
    for (int64_t x = 0; x < width; ++x) {
      bytes.insert(bytes.end(), {static_cast<uint8_t>(c.r * 255), static_cast<uint8_t>(c.g * 255),
                                 static_cast<uint8_t>(c.b * 255), 255});
    }
  }
  return bytes;
}

// The view only points into `bytes`, so the vector must outlive it. Rows are packed: 40 pixels
// take 160 bytes.
Image::View viewOf(const std::vector<uint8_t>& bytes, int64_t width, int64_t height,
                   Image::AlphaMode alpha = Image::AlphaMode::premultiplied) {
  return Image::View{bytes.data(), width, height, width * 4, Image::ChannelOrder::rgba, alpha};
}

void expectColour(const RGB& actual, const RGB& expected, const char* name) {
  EXPECT_DOUBLE_EQ(actual.r, expected.r) << name;
  EXPECT_DOUBLE_EQ(actual.g, expected.g) << name;
  EXPECT_DOUBLE_EQ(actual.b, expected.b) << name;
}

TEST(PixelSamplerTest, SizeShrinksTheLongerSideToMaxSideAndNeverEnlarges) {
  struct Case {
    const char* name;
    int64_t width, height, maxSide;
    // Both sides are scaled by one ratio, truncated and kept at 1 or more: 4000 x 1000 at 400 has
    // ratio 0.1 and gives 400 x 100, while 1000 x 1 has ratio 0.4, which alone would leave no
    // rows.
    int64_t expectedWidth, expectedHeight;
  } cases[] = {
      {"wide", 4000, 1000, 400, 400, 100},
      {"tall", 1000, 4000, 400, 100, 400},
      // 400 / 539 * 539 comes out just below 400 in doubles.
      {"truncation", 539, 539, 400, 399, 399},
      {"smaller than maxSide", 300, 200, 400, 300, 200},
      {"thin side keeps one pixel", 1000, 1, 400, 400, 1},
      {"maxSide 0", 30, 20, 0, 1, 1},
      {"negative maxSide", 30, 20, -5, 1, 1},
      {"lowest maxSide", 30, 20, std::numeric_limits<int64_t>::min(), 1, 1},
      {"highest maxSide", 30, 20, std::numeric_limits<int64_t>::max(), 30, 20},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes(static_cast<size_t>(c.width * c.height * 4), 0);
    std::optional<PixelSampler> sampler =
        PixelSampler::init(viewOf(bytes, c.width, c.height), c.maxSide);
    ASSERT_TRUE(sampler) << c.name;
    EXPECT_EQ(sampler->width(), c.expectedWidth) << c.name;
    EXPECT_EQ(sampler->height(), c.expectedHeight) << c.name;
    EXPECT_EQ(sampler->data().size(), static_cast<size_t>(c.expectedWidth * c.expectedHeight * 4))
        << c.name;
  }
  EXPECT_FALSE(PixelSampler::init(Image::View{}, 400));
}

TEST(PixelSamplerTest, ScaledImageKeepsItsTopRowFirst) {
  const RGB red{1, 0, 0}, blue{0, 0, 1};
  const std::vector<uint8_t> bytes = halves(40, 40, 20, red, blue);
  std::optional<PixelSampler> sampler = PixelSampler::init(viewOf(bytes, 40, 40), 8);
  ASSERT_TRUE(sampler);
  ASSERT_EQ(sampler->width(), 8);
  // The colours meet at scaled row 20 * 8 / 40 = 4. 0.1 * 8 truncates to row 0 and 0.9 * 8 to row
  // 7, so the blocks cover rows 0...1 and 6...7, clear of that edge; a vertical flip would swap
  // the colours.
  expectColour(sampler->averageColor(0.5, 0.1), red, "top");
  expectColour(sampler->averageColor(0.5, 0.9), blue, "bottom");
}

TEST(PixelSamplerTest, TransparentImagesSampleAsBlack) {
  std::vector<uint8_t> bytes(10 * 10 * 4, 255);
  // Only alpha is cleared. The colour bytes stay 255, so the sample would be white if straight
  // alpha were not multiplied in.
  for (size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 0;
  std::optional<PixelSampler> sampler =
      PixelSampler::init(viewOf(bytes, 10, 10, Image::AlphaMode::straight), 5);
  ASSERT_TRUE(sampler);
  EXPECT_EQ(sampler->averageColor(0.5, 0.5), (RGB{0, 0, 0}));

  // Stored premultiplied values are read as they are: half-transparent red
  // is half as bright.
  std::optional<PixelSampler> half = PixelSampler::fromRGBA(1, 1, {128, 0, 0, 128});
  ASSERT_TRUE(half);
  // Dividing by alpha would give 1.0 here instead of about 0.502.
  expectColour(half->averageColor(0, 0), RGB{128.0 / 255, 0, 0}, "half red");
}

// A coordinate times the size is truncated and held within 0 and size - 1, so 1 * 4 reads pixel 3.
// The block reaches one pixel to each side and is cut at the image edges, so the mean divides by
// 4, 6 or 9 pixels here.
TEST(PixelSamplerTest, AverageColorReadsTheBlockRoundTheClampedPixel) {
  // 4 x 4 pixels: red 16 * row + 4 * column, green the row, blue the column.
  std::vector<uint8_t> bytes;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      bytes.insert(bytes.end(), {static_cast<uint8_t>(16 * row + 4 * col),
                                 static_cast<uint8_t>(row), static_cast<uint8_t>(col), 255});
    }
  }
  std::optional<PixelSampler> sampler = PixelSampler::fromRGBA(4, 4, bytes);
  ASSERT_TRUE(sampler);
  auto mean = [](double r, double g, double b, double n) {
    return RGB{r / (n * 255), g / (n * 255), b / (n * 255)};
  };
  // Pixel (0, 0) has neighbours only to the right and below: red sums to 40 over 4 pixels, giving
  // 40 / (4 * 255).
  const RGB topLeft = mean(0 + 4 + 16 + 20, 2, 2, 4);
  const RGB bottomRight = mean(40 + 44 + 56 + 60, 10, 10, 4);
  struct Case {
    const char* name;
    double fx, fy;
    RGB expected;
  } cases[] = {
      {"top-left corner", 0, 0, topLeft},
      {"bottom-right corner", 1, 1, bottomRight},
      {"below 0 clamps", -3, -0.5, topLeft},
      {"above 1 clamps", 7, 1.2, bottomRight},
      {"infinities clamp", kInf, kInf, bottomRight},
      {"NaN reads the first pixel", kNaN, kNaN, topLeft},
      // Pixel (2, 2): columns and rows 1...3.
      {"inside", 0.5, 0.5, mean(16 * 6 * 3 + 4 * 6 * 3, 18, 18, 9)},
      // Pixel (2, 0): columns 1...3, rows 0...1.
      {"top edge", 0.5, 0, mean(16 * 1 * 3 + 4 * 6 * 2, 3, 12, 6)},
      // Truncation toward zero: 0.99 * 4 is pixel 3.
      {"truncates", 0.99, 0.99, bottomRight},
  };
  for (const Case& c : cases) expectColour(sampler->averageColor(c.fx, c.fy), c.expected, c.name);
}

TEST(PixelSamplerTest, RawPixelsMustFillTheSize) {
  EXPECT_TRUE(PixelSampler::fromRGBA(2, 1, std::vector<uint8_t>(8)));
  EXPECT_FALSE(PixelSampler::fromRGBA(2, 1, std::vector<uint8_t>(7)));
  EXPECT_FALSE(PixelSampler::fromRGBA(2, 1, std::vector<uint8_t>(12)));
  // No bytes would match 0 * 1 * 4, so an empty size has to be refused for itself.
  EXPECT_FALSE(PixelSampler::fromRGBA(0, 1, {}));
  // In wrapping 64-bit arithmetic INT64_MAX * INT64_MAX * 4 comes to exactly 4, the length passed
  // here, so comparing a plain product with the length would accept it.
  EXPECT_FALSE(PixelSampler::fromRGBA(INT64_MAX, INT64_MAX, std::vector<uint8_t>(4)));
}

}  // namespace
}  // namespace tracemark
