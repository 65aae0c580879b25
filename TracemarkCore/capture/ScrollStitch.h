// Grows one tall image from the frames of a scrolling capture. The app passes
// each frame of one screen region as the content under it scrolls; the
// stitcher finds how far the content moved from hashes of the frame's pixel
// rows, appends only the rows that came into view, and learns the fixed header
// and footer on the way. It runs on every frame, so a frame is read once and
// only the rows that are kept are copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "TracemarkCore/platform/Image.h"

namespace tracemark {

class ScrollStitch {
 public:
  struct Setup {
    int64_t width = 0;      // frame width in pixels
    int64_t height = 0;     // rows of every frame
    int64_t maxHeight = 0;  // cap on the rows of the stitched image
    // Right-most columns left out of the row hash, where scroll bars move.
    // Absent means min(width / 8, 40); clamped to 0...width.
    std::optional<int64_t> ignoreRight = std::nullopt;
  };

  // What adding one frame did.
  struct FrameResult {
    enum class Kind {
      added,    // the content moved up and `rows` new rows were appended
      started,  // the first frame: it became the image and the reference
      still,    // no usable movement: same frame, too few changed rows, or distance 0
      movedUp,  // the content moved down in the frame (the user scrolled back up)
      lost,     // no scroll distance could be established
      full,     // the image already has maxHeight rows or more
    };
    Kind kind = Kind::lost;
    int64_t rows = 0;  // rows appended; read only for `added`

    static FrameResult added(int64_t rows) {
      return FrameResult{.kind = Kind::added, .rows = rows};
    }

    // Kinds equal, and for `added` the row counts too.
    friend bool operator==(const FrameResult& a, const FrameResult& b) {
      return a.kind == b.kind && (a.kind != Kind::added || a.rows == b.rows);
    }
  };

  // A stitcher for frames of setup.width x setup.height pixels. A width
  // outside 1...Image::maxBytes / 4 or a height below 1 makes a stitcher that
  // takes no frame: every add() gives `lost`.
  explicit ScrollStitch(const Setup& setup);

  // Adds the next frame: 4 bytes per pixel, rows frame.rowBytes apart, of
  // which the first width pixels count; channel order and alpha mode are not
  // read, and the frame is not held after the call. The first frame gives
  // `started`. Later ones give `still` when every hashed row equals the
  // reference's (even once full), `full` once the image has maxHeight rows,
  // `still` when fewer than height / 50 rows changed (4 below 200 rows) or
  // nothing moved, and `movedUp` or `lost` when the content moved back or
  // cannot be matched; these leave the image and the reference alone.
  // Otherwise the rows that came into view above the footer are appended, up
  // to the cap, and the frame becomes the reference (`added`). Until the
  // first `added`, every frame that gets as far as matching sets the bands to
  // the rows unchanged at the top and bottom. A view that is not valid or not
  // width x height pixels gives `lost` and changes nothing but framesSeen().
  FrameResult add(const Image::View& frame);

  // The stitched pixels, stitchedHeight() rows of rowBytes() bytes: the body,
  // then, once the bands are known, the footer band of the last accepted
  // frame. Before the first `added` it is the first frame whole; empty before
  // any frame.
  std::vector<uint8_t> image() const;

  int64_t width() const { return width_; }
  int64_t height() const { return height_; }
  int64_t maxHeight() const { return maxHeight_; }
  int64_t ignoreRight() const { return ignoreRight_; }
  // width * 4, or 0 for a width that takes no frame.
  int64_t rowBytes() const { return rowBytes_; }
  // The stitched rows without the footer band, rowBytes() bytes per row.
  std::span<const uint8_t> body() const { return {body_.data(), body_.size()}; }
  // Rows of the fixed header and footer; each at most (2 * height) / 5, and
  // frozen from the first `added` on.
  int64_t stickyTop() const { return stickyTop_; }
  int64_t stickyBottom() const { return stickyBottom_; }
  int64_t framesSeen() const { return framesSeen_; }
  // The first frame and every frame that added rows.
  int64_t framesAdded() const { return framesAdded_; }
  // Rows of image(): the body's rows, plus stickyBottom() once the bands are
  // known.
  int64_t stitchedHeight() const;

  // One FNV-1a 64 hash per row of `frame`, one step per pixel over the low 24
  // bits of the pixel read as a little-endian word, so alpha never counts.
  // The right-most `ignoreRight` columns (clamped to 0...width) are left out,
  // but the first pixel always counts. Empty for an invalid view.
  static std::vector<uint64_t> rowHashes(const Image::View& frame, int64_t ignoreRight);

  // How many rows the content moved up from `previous` to `current` (negative
  // when it moved down), matching row hashes within the band between `top`
  // rows at the top and `bottom` rows at the bottom. Hashes that occur 4 times
  // or more in the previous band (blank lines) are never used. Absent when the
  // lengths differ, either band is negative or the band between them has fewer
  // than 9 rows, when 5 rows or fewer can vote, or when the most voted
  // distance is confirmed by fewer than 6 rows or 60% of the rows compared.
  // Among equally voted distances the smaller one wins, +k before -k.
  // Expected time linear in the rows, whatever their hashes.
  [[nodiscard]] static std::optional<int64_t> shift(std::span<const uint64_t> previous,
                                                    std::span<const uint64_t> current, int64_t top,
                                                    int64_t bottom);

 private:
  // Bytes that grow at the end without being copied where the system allows:
  // a large block lives in its own mapping, which grows by remapping its
  // pages and asks for huge pages, since first touching fresh memory a small
  // page at a time costs more than writing it. Elsewhere it grows by realloc.
  class Bytes {
   public:
    Bytes() = default;
    Bytes(Bytes&& other) noexcept;
    Bytes& operator=(Bytes&& other) noexcept;
    ~Bytes();

    const uint8_t* data() const { return bytes_; }
    size_t size() const { return size_; }
    // `count` more bytes at the end, not yet written. The capacity at least
    // doubles when it grows, but not beyond `most` unless the bytes need it.
    // Throws std::bad_alloc when no memory is left.
    uint8_t* extend(size_t count, size_t most);
    // Drops the last `count` bytes (at most size()).
    void shrink(size_t count) { size_ -= count; }

   private:
    void release();

    uint8_t* bytes_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    bool mapped_ = false;
  };

  bool fits(const Image::View& frame) const;
  void append(const uint8_t* rows, int64_t stride, int64_t count);

  int64_t width_;
  int64_t height_;
  int64_t maxHeight_;
  int64_t ignoreRight_;
  int64_t rowBytes_;
  Bytes body_;
  int64_t stickyTop_ = 0;
  int64_t stickyBottom_ = 0;
  int64_t framesSeen_ = 0;
  int64_t framesAdded_ = 0;
  bool stickyKnown_ = false;
  std::vector<uint64_t> lastHashes_;
  // Of the reference frame only its footer band is ever read again, so only
  // that is kept (filled once the bands are known).
  std::vector<uint8_t> lastFooter_;
  // The hashes of the frame being added, kept to reuse their allocation.
  std::vector<uint64_t> hashes_;
};

namespace detail {
// The longest run of consecutive occupied slots in the row index that shift()
// builds over a band holding `hashes`; no lookup reads more slots than this
// plus one. For tests.
size_t longestIndexRun(std::span<const uint64_t> hashes);
}  // namespace detail

}  // namespace tracemark
