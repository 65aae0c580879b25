#include "TracemarkCore/capture/ScrollStitch.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "TracemarkCore/platform/IdTable.h"
#include "TracemarkCore/platform/Uuid.h"

namespace tracemark {

namespace {

using Kind = ScrollStitch::FrameResult::Kind;

// FNV-1a 64, applied once per pixel rather than once per byte.
constexpr uint64_t fnvOffsetBasis = 0xCBF29CE484222325;
constexpr uint64_t fnvPrime = 0x100000001B3;

// One row's hash is a chain of dependent multiplies, so a single row runs at
// the multiplier's latency; hashing this many rows side by side keeps it busy
// and brings hashing close to the speed of reading the frame.
constexpr int rowsAtOnce = 8;

#if defined(__linux__)
// Blocks this large get their own mapping, sized in huge pages.
constexpr size_t mappedFrom = size_t{4} << 20;
constexpr size_t hugePage = size_t{2} << 20;
#endif

// A band narrower than this cannot tell one distance from another.
constexpr int64_t minBandRows = 9;
// A hash seen this often in the previous band is a blank or repeated line: it
// would vote for many distances at once, so it neither votes nor verifies.
constexpr int64_t commonCount = 4;
// Fewer voting rows than this are too few to trust any distance.
constexpr int64_t minUsableRows = 6;
// The winning distance must be confirmed by this many equal rows, and by this
// share of the rows compared.
constexpr int64_t minEqualRows = 6;
constexpr double minEqualShare = 0.6;

// The pixel's first three bytes as the low 24 bits of a little-endian word.
inline uint64_t colour(const uint8_t* pixel) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t word;
    std::memcpy(&word, pixel, 4);
    return word & 0xFFFFFFu;
  } else {
    return uint64_t{pixel[0]} | uint64_t{pixel[1]} << 8 | uint64_t{pixel[2]} << 16;
  }
}

template <int Rows>
void hashRows(const uint8_t* first, int64_t stride, int64_t pixels, uint64_t* out) {
  uint64_t hash[Rows];
  const uint8_t* row[Rows];
  for (int r = 0; r < Rows; ++r) {
    hash[r] = fnvOffsetBasis;
    row[r] = first + r * stride;
  }
  const int64_t bytes = pixels * 4;
  for (int64_t x = 0; x < bytes; x += 4) {
    for (int r = 0; r < Rows; ++r) hash[r] = (hash[r] ^ colour(row[r] + x)) * fnvPrime;
  }
  std::copy(hash, hash + Rows, out);
}

// Columns that count in a row hash: all but the ignored ones, at least one.
int64_t hashedPixels(int64_t width, int64_t ignoreRight) {
  return std::max<int64_t>(width - std::clamp<int64_t>(ignoreRight, 0, width), 1);
}

// `frame` must be valid; `out` holds frame.height hashes.
void hashFrame(const Image::View& frame, int64_t ignoreRight, uint64_t* out) {
  const int64_t pixels = hashedPixels(frame.width, ignoreRight);
  int64_t y = 0;
  for (; y + rowsAtOnce <= frame.height; y += rowsAtOnce) {
    hashRows<rowsAtOnce>(frame.pixels + y * frame.rowBytes, frame.rowBytes, pixels, out + y);
  }
  for (; y < frame.height; ++y) {
    hashRows<1>(frame.pixels + y * frame.rowBytes, frame.rowBytes, pixels, out + y);
  }
}

// The rows of one band of hashes, looked up by hash: how often each occurs and
// where its first few occurrences are (enough for every hash that may vote).
// A row hash is easy to steer from the pixels, so rows are placed by the
// keyed hash of their row hash: no page can make its rows share one probe
// chain. Nothing reads the slots in order, so the placement changes no answer.
class BandIndex {
 public:
  struct Entry {
    uint64_t hash = 0;
    int64_t count = 0;  // 0 marks a free slot
    int64_t rows[commonCount - 1] = {};
  };

  BandIndex(std::span<const uint64_t> hashes, int64_t begin, int64_t end)
      : key_(KeyedHash::processKey()) {
    const int64_t rows = end - begin;
    size_t size = 16;
    while (size < static_cast<size_t>(rows) * 2) size *= 2;
    slots_.resize(size);
    mask_ = size - 1;
    for (int64_t y = begin; y < end; ++y) {
      Entry& entry = slots_[position(hashes[static_cast<size_t>(y)])];
      if (entry.count < commonCount - 1) entry.rows[entry.count] = y;
      entry.hash = hashes[static_cast<size_t>(y)];
      entry.count += 1;
    }
  }

  // The entry of `hash`, or null when the band does not hold it.
  const Entry* find(uint64_t hash) const {
    const Entry& entry = slots_[position(hash)];
    return entry.count == 0 ? nullptr : &entry;
  }

  // The longest run of consecutive occupied slots, wrapping round; no probe
  // reads more slots than this plus one.
  size_t longestRun() const {
    return detail::longestOccupiedRun(slots_.size(),
                                      [&](size_t i) { return slots_[i].count != 0; });
  }

 private:
  // The slot holding `hash`, or the free slot where it would go. The table is
  // at most half full, so a free slot is always found.
  size_t position(uint64_t hash) const {
    size_t i = static_cast<size_t>(KeyedHash::of(hash, key_)) & mask_;
    while (slots_[i].count != 0 && slots_[i].hash != hash) i = (i + 1) & mask_;
    return i;
  }

  KeyedHash::Key key_;
  std::vector<Entry> slots_;
  size_t mask_ = 0;
};

// `count` rows of `rowBytes` bytes, `stride` apart, copied to `out` without gaps.
void copyRows(uint8_t* out, const uint8_t* rows, int64_t stride, int64_t rowBytes, int64_t count) {
  if (count <= 0) return;
  if (stride == rowBytes) {
    std::memcpy(out, rows, static_cast<size_t>(count * rowBytes));
    return;
  }
  for (int64_t r = 0; r < count; ++r, rows += stride, out += rowBytes) {
    std::memcpy(out, rows, static_cast<size_t>(rowBytes));
  }
}

}  // namespace

ScrollStitch::ScrollStitch(const Setup& setup)
    : width_(setup.width),
      height_(setup.height),
      maxHeight_(setup.maxHeight),
      ignoreRight_(
          std::clamp<int64_t>(setup.ignoreRight.value_or(std::min<int64_t>(setup.width / 8, 40)), 0,
                              std::max<int64_t>(setup.width, 0))),
      rowBytes_(setup.width >= 1 && setup.width <= Image::maxBytes / 4 && setup.height >= 1
                    ? setup.width * 4
                    : 0) {}

ScrollStitch::Bytes::Bytes(Bytes&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

ScrollStitch::Bytes& ScrollStitch::Bytes::operator=(Bytes&& other) noexcept {
  if (this != &other) {
    release();
    bytes_ = std::exchange(other.bytes_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

ScrollStitch::Bytes::~Bytes() { release(); }

void ScrollStitch::Bytes::release() {
#if defined(__linux__)
  if (mapped_) {
    munmap(bytes_, capacity_);
    return;
  }
#endif
  std::free(bytes_);
}

uint8_t* ScrollStitch::Bytes::extend(size_t count, size_t most) {
  const size_t needed = size_ + count;
  if (needed > capacity_) {
    // Doubling keeps appends cheap over a long capture; the first block
    // already has room for as much again, since a capture that scrolls at
    // all appends at once.
    const size_t capacity = std::max(needed, std::min(2 * std::max(capacity_, needed), most));
    uint8_t* grown = nullptr;
#if defined(__linux__)
    if (capacity >= mappedFrom) {
      const size_t length = (capacity + hugePage - 1) / hugePage * hugePage;
      void* block = mapped_ ? mremap(bytes_, capacity_, length, MREMAP_MAYMOVE)
                            : mmap(nullptr, length, PROT_READ | PROT_WRITE,
                                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (block == MAP_FAILED) throw std::bad_alloc();
      // A hint: when it is refused the pages are simply small.
      madvise(block, length, MADV_HUGEPAGE);
      grown = static_cast<uint8_t*>(block);
      if (!mapped_) {
        if (size_ > 0) std::memcpy(grown, bytes_, size_);
        std::free(bytes_);
        mapped_ = true;
      }
      bytes_ = grown;
      capacity_ = length;
    }
#endif
    if (grown == nullptr) {
      void* block = std::realloc(bytes_, capacity);
      if (block == nullptr) throw std::bad_alloc();
      bytes_ = static_cast<uint8_t*>(block);
      capacity_ = capacity;
    }
  }
  uint8_t* end = bytes_ + size_;
  size_ = needed;
  return end;
}

bool ScrollStitch::fits(const Image::View& frame) const {
  return rowBytes_ > 0 && frame.width == width_ && frame.height == height_ && Image::isValid(frame);
}

int64_t ScrollStitch::stitchedHeight() const {
  const int64_t rows = static_cast<int64_t>(body_.size()) / std::max<int64_t>(rowBytes_, 1);
  return rows + (stickyKnown_ ? stickyBottom_ : 0);
}

void ScrollStitch::append(const uint8_t* rows, int64_t stride, int64_t count) {
  // The body never holds more than the larger of the cap and one frame, so
  // its reservation stays within that too.
  const int64_t mostRows = std::max(maxHeight_, height_);
  const size_t most = mostRows > std::numeric_limits<int64_t>::max() / rowBytes_
                          ? std::numeric_limits<size_t>::max()
                          : static_cast<size_t>(mostRows * rowBytes_);
  copyRows(body_.extend(static_cast<size_t>(count * rowBytes_), most), rows, stride, rowBytes_,
           count);
}

ScrollStitch::FrameResult ScrollStitch::add(const Image::View& frame) {
  ++framesSeen_;
  if (!fits(frame)) return FrameResult{.kind = Kind::lost};
  hashes_.resize(static_cast<size_t>(height_));
  hashFrame(frame, ignoreRight_, hashes_.data());

  if (lastHashes_.empty()) {
    append(frame.pixels, frame.rowBytes, height_);
    lastHashes_.swap(hashes_);
    framesAdded_ = 1;
    return FrameResult{.kind = Kind::started};
  }
  if (hashes_ == lastHashes_) return FrameResult{.kind = Kind::still};
  if (stitchedHeight() >= maxHeight_) return FrameResult{.kind = Kind::full};

  // Rows unchanged at the top, then at the bottom below those.
  int64_t same = 0;
  while (same < height_ && hashes_[same] == lastHashes_[same]) ++same;
  int64_t sameBelow = 0;
  while (sameBelow < height_ - same &&
         hashes_[height_ - 1 - sameBelow] == lastHashes_[height_ - 1 - sameBelow]) {
    ++sameBelow;
  }
  // A caret, a hover effect or a clock changes a few rows without scrolling.
  const int64_t minChanged = height_ >= 200 ? height_ / 50 : 4;
  if (height_ - same - sameBelow < minChanged) return FrameResult{.kind = Kind::still};

  if (!stickyKnown_) {
    // Header and footer are whatever stayed put, up to two fifths of the
    // frame each; every frame until the first scroll refines the guess.
    const int64_t limit = (2 * height_) / 5;
    stickyTop_ = std::min(limit, same);
    stickyBottom_ = std::min(limit, sameBelow);
  }

  const std::optional<int64_t> distance = shift(lastHashes_, hashes_, stickyTop_, stickyBottom_);
  if (!distance) return FrameResult{.kind = Kind::lost};
  if (*distance == 0) return FrameResult{.kind = Kind::still};
  if (*distance < 0) return FrameResult{.kind = Kind::movedUp};

  if (!stickyKnown_) {
    // The first frame's footer leaves the body: the image ends with the
    // footer of the latest accepted frame instead.
    stickyKnown_ = true;
    body_.shrink(static_cast<size_t>(stickyBottom_ * rowBytes_));
  }
  const int64_t take = std::min(*distance, maxHeight_ - stitchedHeight());
  // The rows that came into view sit just above the footer band.
  const int64_t first = height_ - stickyBottom_ - *distance;
  append(frame.pixels + first * frame.rowBytes, frame.rowBytes, take);

  lastFooter_.resize(static_cast<size_t>(stickyBottom_ * rowBytes_));
  copyRows(lastFooter_.data(), frame.pixels + (height_ - stickyBottom_) * frame.rowBytes,
           frame.rowBytes, rowBytes_, stickyBottom_);
  lastHashes_.swap(hashes_);
  ++framesAdded_;
  return FrameResult::added(take);
}

std::vector<uint8_t> ScrollStitch::image() const {
  std::vector<uint8_t> pixels;
  pixels.reserve(body_.size() + lastFooter_.size());
  pixels.insert(pixels.end(), body_.data(), body_.data() + body_.size());
  if (stickyKnown_) pixels.insert(pixels.end(), lastFooter_.begin(), lastFooter_.end());
  return pixels;
}

std::vector<uint64_t> ScrollStitch::rowHashes(const Image::View& frame, int64_t ignoreRight) {
  if (!Image::isValid(frame)) return {};
  std::vector<uint64_t> hashes(static_cast<size_t>(frame.height));
  hashFrame(frame, ignoreRight, hashes.data());
  return hashes;
}

size_t detail::longestIndexRun(std::span<const uint64_t> hashes) {
  return BandIndex(hashes, 0, static_cast<int64_t>(hashes.size())).longestRun();
}

std::optional<int64_t> ScrollStitch::shift(std::span<const uint64_t> previous,
                                           std::span<const uint64_t> current, int64_t top,
                                           int64_t bottom) {
  const int64_t rows = static_cast<int64_t>(previous.size());
  if (current.size() != previous.size() || top < 0 || bottom < 0 || top > rows ||
      bottom > rows - top) {
    return std::nullopt;
  }
  const int64_t begin = top;
  const int64_t end = rows - bottom;
  const int64_t band = end - begin;
  if (band < minBandRows) return std::nullopt;

  const BandIndex index(previous, begin, end);
  // votes[d + band - 1] counts the rows that moved by d.
  std::vector<int64_t> votes(static_cast<size_t>(2 * band - 1), 0);
  int64_t usable = 0;
  for (int64_t y = begin; y < end; ++y) {
    const BandIndex::Entry* entry = index.find(current[static_cast<size_t>(y)]);
    if (entry == nullptr || entry->count >= commonCount) continue;
    ++usable;
    for (int64_t k = 0; k < entry->count; ++k) {
      ++votes[static_cast<size_t>(entry->rows[k] - y + band - 1)];
    }
  }
  if (usable < minUsableRows) return std::nullopt;

  int64_t best = 0;
  int64_t bestVotes = -1;
  for (int64_t d = 0; d < band; ++d) {
    for (const int64_t candidate : {d, -d}) {
      const int64_t count = votes[static_cast<size_t>(candidate + band - 1)];
      if (count > bestVotes) {
        best = candidate;
        bestVotes = count;
      }
    }
  }

  // A row at y now was at y + best before.
  int64_t compared = 0;
  int64_t equal = 0;
  for (int64_t y = std::max(begin, begin - best); y < std::min(end, end - best); ++y) {
    const uint64_t hash = current[static_cast<size_t>(y)];
    const BandIndex::Entry* entry = index.find(hash);
    if (entry != nullptr && entry->count >= commonCount) continue;
    ++compared;
    if (previous[static_cast<size_t>(y + best)] == hash) ++equal;
  }
  if (equal < minEqualRows ||
      static_cast<double>(equal) < minEqualShare * static_cast<double>(compared)) {
    return std::nullopt;
  }
  return best;
}

}  // namespace tracemark
