/*
 * Checks Image::drawRGBA, which turns a borrowed view of pixels into a packed, premultiplied RGBA
 * buffer of a requested size, or gives nothing for a bad view or size. The tests build small
 * sources whose results can be worked out by hand and cover channel order, alpha, row padding,
 * averaging and rejection in turn. Cases often draw both at the source size and smaller, because
 * copying and scaling must give the same colours.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "TracemarkCore/platform/Image.h"

namespace tracemark {
namespace {

using Pixel = std::vector<uint8_t>;  // four bytes in the view's order

// An image whose top `split` rows are `top` and the rest `bottom`, with
// `padding` extra bytes (0xEE) after each row.
struct Picture {
  std::vector<uint8_t> bytes;
  // Borrows the storage of `bytes`, so it is good only while that vector lives and is not
  // reallocated. A copied Picture would still view the original's pixels.
  Image::View view;

  Picture(int64_t width, int64_t height, int64_t split, const Pixel& top, const Pixel& bottom,
          Image::ChannelOrder order = Image::ChannelOrder::rgba,
          Image::AlphaMode alpha = Image::AlphaMode::premultiplied, int64_t padding = 0) {
    const int64_t rowBytes = width * 4 + padding;
    bytes.assign(static_cast<size_t>(rowBytes * height), 0xEE);
    for (int64_t y = 0; y < height; ++y) {
      for (int64_t x = 0; x < width; ++x) {
        const Pixel& p = y < split ? top : bottom;
        std::copy(p.begin(), p.end(), bytes.begin() + y * rowBytes + x * 4);
      }
    }
    // Set last, because the assign above is what allocates the storage that data() points to.
    view = Image::View{bytes.data(), width, height, rowBytes, order, alpha};
  }
};

// Reads a drawn result, whose rows follow each other without padding: in an image 4 wide, pixel
// (3, 1) starts at byte (1 * 4 + 3) * 4 = 28.
Pixel pixelAt(const std::vector<uint8_t>& rgba, int64_t width, int64_t x, int64_t y) {
  const auto at = rgba.begin() + (y * width + x) * 4;
  return Pixel(at, at + 4);
}

TEST(ImageTest, TheFirstRowIsTheTopRowInEveryOrder) {
  const Pixel red = {255, 0, 0, 255};
  const Pixel blue = {0, 0, 255, 255};
  struct Case {
    const char* name;
    Image::ChannelOrder order;
    // In bgra the stored bytes {0, 0, 255, 255} mean red. The expected output is the same for both
    // orders, since the result is RGBA whatever the source was.
    Pixel top, bottom;  // as stored
    int64_t width, height;
  } cases[] = {
      {"rgba, same size", Image::ChannelOrder::rgba, red, blue, 4, 4},
      {"rgba, halved", Image::ChannelOrder::rgba, red, blue, 2, 2},
      {"bgra, same size", Image::ChannelOrder::bgra, {0, 0, 255, 255}, {255, 0, 0, 255}, 4, 4},
      {"bgra, halved", Image::ChannelOrder::bgra, {0, 0, 255, 255}, {255, 0, 0, 255}, 2, 2},
  };
  for (const Case& c : cases) {
    // The colours change after row 2 of 4, so when halved each target pixel covers a 2 by 2 block
    // of one colour. No blending occurs at the boundary, and the corners can be compared exactly.
    Picture picture(4, 4, 2, c.top, c.bottom, c.order);
    std::optional<std::vector<uint8_t>> out = Image::drawRGBA(picture.view, c.width, c.height);
    ASSERT_TRUE(out) << c.name;
    ASSERT_EQ(out->size(), static_cast<size_t>(c.width * c.height * 4)) << c.name;
    EXPECT_EQ(pixelAt(*out, c.width, 0, 0), red) << c.name;
    EXPECT_EQ(pixelAt(*out, c.width, c.width - 1, 0), red) << c.name;
    EXPECT_EQ(pixelAt(*out, c.width, 0, c.height - 1), blue) << c.name;
    EXPECT_EQ(pixelAt(*out, c.width, c.width - 1, c.height - 1), blue) << c.name;
  }
}

TEST(ImageTest, StraightAlphaIsPremultipliedAndTransparencyIsBlack) {
  struct Case {
    const char* name;
    Pixel in;
    Image::AlphaMode alpha;
    Pixel out;
    // Stands last with a default so that only the case with another channel order has to name it.
    Image::ChannelOrder order = Image::ChannelOrder::rgba;
  } cases[] = {
      // round(200 * 128 / 255) = 100, round(100 * 128 / 255) = 50, round(50 * 128 / 255) = 25.
      {"half alpha", {200, 100, 50, 128}, Image::AlphaMode::straight, {100, 50, 25, 128}},
      {"already premultiplied",
       {100, 50, 25, 128},
       Image::AlphaMode::premultiplied,
       {100, 50, 25, 128}},
      {"transparent white", {255, 255, 255, 0}, Image::AlphaMode::straight, {0, 0, 0, 0}},
      {"opaque", {7, 8, 9, 255}, Image::AlphaMode::straight, {7, 8, 9, 255}},
      {"blue first",
       {50, 100, 200, 128},
       Image::AlphaMode::straight,
       {100, 50, 25, 128},
       Image::ChannelOrder::bgra},
      // 128 / 255 = 0.502 rounds up, 1 / 255 down; 254 * 254 / 255 = 253.004.
      {"rounding", {255, 1, 128, 1}, Image::AlphaMode::straight, {1, 0, 1, 1}},
      {"nearly opaque", {1, 254, 3, 254}, Image::AlphaMode::straight, {1, 253, 3, 254}},
  };
  for (const Case& c : cases) {
    // The split equals the height, so every row takes the first colour and the image is flat.
    // Drawn at side 2, each target pixel spans 1.5 source pixels a side, and averaging equal
    // colours must not shift the rounding.
    Picture picture(3, 3, 3, c.in, c.in, c.order, c.alpha);
    // Same size (the copy) and shrunk (the scaler) must agree on a flat image.
    for (int64_t side : {3, 2}) {
      std::optional<std::vector<uint8_t>> out = Image::drawRGBA(picture.view, side, side);
      ASSERT_TRUE(out) << c.name;
      EXPECT_EQ(pixelAt(*out, side, side - 1, side - 1), c.out) << c.name << " at " << side;
    }
  }
}

TEST(ImageTest, SameSizeIsAnExactCopyThatSkipsRowPadding) {
  std::vector<uint8_t> bytes;
  const int64_t width = 3, height = 2, rowBytes = width * 4 + 5;
  for (int64_t y = 0; y < height; ++y) {
    for (int64_t i = 0; i < rowBytes; ++i) {
      // Row 0 holds 0 to 11 and row 1 holds 50 to 61, all different, so a misplaced byte shows;
      // the padding value 0xEE (238) occurs in neither. The bytes rise within each pixel, so no
      // colour exceeds its alpha, as premultiplied pixels require.
      bytes.push_back(i < width * 4 ? static_cast<uint8_t>(y * 50 + i) : 0xEE);
    }
  }
  const Image::View view{bytes.data(),
                         width,
                         height,
                         rowBytes,
                         Image::ChannelOrder::rgba,
                         Image::AlphaMode::premultiplied};
  std::optional<std::vector<uint8_t>> out = Image::drawRGBA(view, width, height);
  ASSERT_TRUE(out);
  std::vector<uint8_t> expected;
  for (int64_t y = 0; y < height; ++y) {
    for (int64_t i = 0; i < width * 4; ++i) expected.push_back(static_cast<uint8_t>(y * 50 + i));
  }
  EXPECT_EQ(*out, expected);
}

TEST(ImageTest, ShrinkingAveragesCoveredAreas) {
  // One row of three grays, 0, 90 and 180, drawn two pixels wide: the left
  // target pixel covers the first source pixel and a third of the second
  // ((2 * 0 + 90) / 3 = 30), the right one the rest ((90 + 2 * 180) / 3 = 150).
  const uint8_t row[] = {0, 0, 0, 255, 90, 90, 90, 255, 180, 180, 180, 255};
  const Image::View view{row, 3, 1, 12, Image::ChannelOrder::rgba, Image::AlphaMode::premultiplied};
  std::optional<std::vector<uint8_t>> out = Image::drawRGBA(view, 2, 1);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, (std::vector<uint8_t>{30, 30, 30, 255, 150, 150, 150, 255}));

  // 0 and 255 meet at 127.5, which rounds up.
  const uint8_t pair[] = {0, 0, 0, 0, 255, 255, 255, 255};
  const Image::View two{pair, 1, 2, 4, Image::ChannelOrder::rgba, Image::AlphaMode::premultiplied};
  // This source is one pixel wide and two tall, so it tests averaging down the column where the
  // row above tested it across. An empty optional compares unequal to a vector, so a refused draw
  // fails here without a separate check.
  EXPECT_EQ(Image::drawRGBA(two, 1, 1), (std::vector<uint8_t>{128, 128, 128, 128}));
}

TEST(ImageTest, InvalidViewsAndSizesGiveNothing) {
  // Exactly enough for a 2 by 2 view with 8-byte rows. Several cases claim far more, so they must
  // be refused from their numbers alone, before a pixel is read.
  const uint8_t bytes[16] = {};
  using V = Image::View;
  const auto rgba = Image::ChannelOrder::rgba;
  const auto pre = Image::AlphaMode::premultiplied;
  struct Case {
    const char* name;
    // The overflow case has a width whose four bytes per pixel exceed int64_t. The case after it
    // has rows that fit exactly, 2^20 * 4 = 2^22 bytes, and a total of 2^52 that does not
    // overflow, so only the size limit can refuse it.
    V view;
    int64_t width, height;
  } cases[] = {
      {"no pixels", V{nullptr, 2, 2, 8, rgba, pre}, 1, 1},
      {"zero width", V{bytes, 0, 2, 8, rgba, pre}, 1, 1},
      {"negative height", V{bytes, 2, -2, 8, rgba, pre}, 1, 1},
      {"short rows", V{bytes, 2, 2, 7, rgba, pre}, 1, 1},
      {"row size overflows", V{bytes, INT64_MAX / 2, 1, INT64_MAX, rgba, pre}, 1, 1},
      {"buffer beyond the limit", V{bytes, 1 << 20, int64_t{1} << 30, 1 << 22, rgba, pre}, 1, 1},
      {"zero target", V{bytes, 2, 2, 8, rgba, pre}, 0, 1},
      {"huge target", V{bytes, 2, 2, 8, rgba, pre}, INT64_MAX, 2},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Image::drawRGBA(c.view, c.width, c.height)) << c.name;
  }
  // These two pick cases by position, so adding or moving rows in the table means changing the
  // indices. Case 4 is the overflowing row size; case 6 has a valid view and is refused only for
  // its zero target width.
  EXPECT_FALSE(Image::isValid(cases[4].view));
  EXPECT_TRUE(Image::isValid(cases[6].view));
}

}  // namespace
}  // namespace tracemark
