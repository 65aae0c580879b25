#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "TracemarkCore/capture/ScrollFixture.h"
#include "TracemarkCore/capture/ScrollStitch.h"

namespace tracemark {

void PrintTo(const ScrollStitch::FrameResult& outcome, std::ostream* out) {
  static const char* const names[] = {"added", "started", "still", "movedUp", "lost", "full"};
  *out << names[static_cast<int>(outcome.kind)];
  if (outcome.kind == ScrollStitch::FrameResult::Kind::added) *out << "(" << outcome.rows << ")";
}

namespace {

using Kind = ScrollStitch::FrameResult::Kind;
using Hashes = std::vector<uint64_t>;

const ScrollStitch::FrameResult started{.kind = Kind::started};
const ScrollStitch::FrameResult still{.kind = Kind::still};
const ScrollStitch::FrameResult movedUp{.kind = Kind::movedUp};
const ScrollStitch::FrameResult lost{.kind = Kind::lost};
const ScrollStitch::FrameResult full{.kind = Kind::full};

Image::View viewOf(const std::vector<uint8_t>& bytes, int64_t width, int64_t height,
                   int64_t rowBytes = 0) {
  return Image::View{.pixels = bytes.data(),
                     .width = width,
                     .height = height,
                     .rowBytes = rowBytes == 0 ? width * 4 : rowBytes};
}

// FNV-1a 64 over one value per pixel, as the row hash is defined.
uint64_t fnv(const std::vector<uint32_t>& colours) {
  uint64_t hash = 0xCBF29CE484222325;
  for (uint32_t c : colours) hash = (hash ^ c) * 0x100000001B3;
  return hash;
}

// A hand-made scene of `width` x `height` frames: `header` fixed rows, the
// page through the viewport, `footer` fixed rows. Every page row differs from
// every other row, so distances are never in doubt. `width` is at most 64.
struct Scene {
  int64_t width = 16;
  int64_t height = 60;
  int64_t header = 5;
  int64_t footer = 4;

  int64_t viewport() const { return height - header - footer; }

  // Page row k: bytes (k low, k high, column, 255); fixed rows use columns
  // from 128 (header) and 192 (footer) in the third byte.
  void pageRow(std::vector<uint8_t>& out, int64_t k) const {
    for (int64_t x = 0; x < width; ++x) {
      out.insert(out.end(), {static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8),
                             static_cast<uint8_t>(x), 255});
    }
  }
  void fixedRow(std::vector<uint8_t>& out, int64_t y, uint8_t base) const {
    for (int64_t x = 0; x < width; ++x) {
      out.insert(out.end(), {static_cast<uint8_t>(y), 7, static_cast<uint8_t>(base + x), 255});
    }
  }

  std::vector<uint8_t> frame(int64_t offset) const {
    std::vector<uint8_t> bytes;
    for (int64_t y = 0; y < header; ++y) fixedRow(bytes, y, 128);
    for (int64_t t = 0; t < viewport(); ++t) pageRow(bytes, offset + t);
    for (int64_t y = height - footer; y < height; ++y) fixedRow(bytes, y, 192);
    return bytes;
  }

  // Header, page rows 0 up to `pageRows`, footer.
  std::vector<uint8_t> stitched(int64_t pageRows) const {
    std::vector<uint8_t> bytes;
    for (int64_t y = 0; y < header; ++y) fixedRow(bytes, y, 128);
    for (int64_t k = 0; k < pageRows; ++k) pageRow(bytes, k);
    for (int64_t y = height - footer; y < height; ++y) fixedRow(bytes, y, 192);
    return bytes;
  }

  ScrollStitch stitcher(int64_t maxHeight = 10000) const {
    return ScrollStitch({.width = width, .height = height, .maxHeight = maxHeight});
  }

  ScrollStitch::FrameResult add(ScrollStitch& stitch, int64_t offset) const {
    const std::vector<uint8_t> bytes = frame(offset);
    return stitch.add(viewOf(bytes, width, height));
  }
};

TEST(ScrollStitchTest, RowHashIsFnv1aOverTheLowThreeBytesOfEachPixel) {
  struct Case {
    const char* name;
    std::vector<uint8_t> row;
    int64_t ignoreRight;
    uint64_t expected;
  } cases[] = {
      {"FNV-1a 64 of \"a\"", {0x61, 0, 0, 0}, 0, 0xAF63DC4C8601EC8C},
      {"alpha never counts", {0x61, 0, 0, 0xFF}, 0, 0xAF63DC4C8601EC8C},
      {"bytes 1, 2, 3 form the word 0x030201", {1, 2, 3, 4}, 0, fnv({0x030201})},
      {"two pixels hash as the bytes \"ab\"", {0x61, 0, 0, 9, 0x62, 0, 0, 1}, 0, fnv({0x61, 0x62})},
      {"ignored columns leave the first", {0x61, 0, 0, 0, 0x62, 0, 0, 0}, 1, 0xAF63DC4C8601EC8C},
      {"the first pixel counts even when all are ignored",
       {0x61, 0, 0, 0, 0x62, 0, 0, 0},
       5,
       0xAF63DC4C8601EC8C},
      {"a negative count ignores nothing", {0x61, 0, 0, 0, 0x62, 0, 0, 0}, -3, fnv({0x61, 0x62})},
      {"the lowest count ignores nothing",
       {0x61, 0, 0, 0, 0x62, 0, 0, 0},
       std::numeric_limits<int64_t>::min(),
       fnv({0x61, 0x62})},
  };
  for (const Case& c : cases) {
    const int64_t width = static_cast<int64_t>(c.row.size()) / 4;
    EXPECT_EQ(ScrollStitch::rowHashes(viewOf(c.row, width, 1), c.ignoreRight), Hashes{c.expected})
        << c.name;
  }
}

TEST(ScrollStitchTest, RowHashesCoverEveryRowAndSkipTheStridePadding) {
  // 19 rows exercise both the rows hashed side by side and the rows left over.
  const int64_t width = 5, height = 19, stride = width * 4 + 12;
  std::vector<uint8_t> bytes(static_cast<size_t>(stride * height), 0xEE);
  Hashes expected;
  for (int64_t y = 0; y < height; ++y) {
    std::vector<uint32_t> colours;
    for (int64_t x = 0; x < width; ++x) {
      uint8_t* p = &bytes[static_cast<size_t>(y * stride + x * 4)];
      p[0] = static_cast<uint8_t>(y * 13 + x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x * 40);
      if (x < width - 2) colours.push_back(p[0] | p[1] << 8 | p[2] << 16);
    }
    expected.push_back(fnv(colours));
  }
  EXPECT_EQ(ScrollStitch::rowHashes(viewOf(bytes, width, height, stride), 2), expected);
  EXPECT_EQ(ScrollStitch::rowHashes(Image::View{}, 0), Hashes{});
  EXPECT_EQ(ScrollStitch::rowHashes(viewOf(bytes, width, height, width * 4 - 4), 0), Hashes{});
}

// Previous hashes 1...n, the current ones given.
Hashes counting(int64_t n) {
  Hashes hashes;
  for (int64_t i = 1; i <= n; ++i) hashes.push_back(static_cast<uint64_t>(i));
  return hashes;
}

// `previous` moved up by `by` rows: current[y] = previous[y + by], new hashes
// (from 1000) where nothing was.
Hashes moved(const Hashes& previous, int64_t by) {
  Hashes current;
  const int64_t n = static_cast<int64_t>(previous.size());
  for (int64_t y = 0; y < n; ++y) {
    current.push_back(y + by >= 0 && y + by < n ? previous[static_cast<size_t>(y + by)]
                                                : static_cast<uint64_t>(1000 + y));
  }
  return current;
}

TEST(ScrollStitchTest, ShiftFindsTheDistanceVotedForAndConfirmed) {
  const uint64_t blank = 99;
  // Twenty blank rows, then ten distinct ones: the blank rows would vote 17
  // times for 0 if they voted at all.
  Hashes blanks(20, blank);
  for (uint64_t i = 1; i <= 10; ++i) blanks.push_back(100 + i);
  // Each value twice in a row, then blanks: every voting row votes once for 2
  // and once for 3.
  Hashes pairs;
  for (uint64_t k = 0; k < 7; ++k) pairs.insert(pairs.end(), {k + 1, k + 1});
  pairs.insert(pairs.end(), 4, blank);
  Hashes tied(18, blank);
  for (size_t y = 0; y <= 10; y += 2) tied[y] = y / 2 + 2;

  // Six rows moved by 2 out of 10 compared (60%), and out of 11 (less).
  const Hashes twelve = counting(12);
  Hashes sixOfTen(12);
  for (size_t y = 0; y < 12; ++y) sixOfTen[y] = y < 6 ? twelve[y + 2] : 1000 + y;
  const Hashes thirteen = counting(13);
  Hashes sixOfEleven(13);
  for (size_t y = 0; y < 13; ++y) sixOfEleven[y] = y < 6 ? thirteen[y + 2] : 1000 + y;
  // Five rows moved by 2 and one by -7: six usable rows, five confirmations.
  Hashes fiveEqual = sixOfTen;
  fiveEqual[5] = 1005;
  fiveEqual[10] = twelve[3];
  // Only five rows found in the previous band at all.
  Hashes fiveUsable = sixOfTen;
  fiveUsable[5] = 1005;

  struct Case {
    const char* name;
    Hashes previous, current;
    int64_t top, bottom;
    std::optional<int64_t> expected;
  } cases[] = {
      {"moved up by 5", counting(30), moved(counting(30), 5), 0, 0, 5},
      {"moved down by 4", counting(30), moved(counting(30), -4), 0, 0, -4},
      {"unmoved", counting(30), counting(30), 0, 0, 0},
      {"within bands", counting(30), moved(counting(30), 3), 4, 4, 3},
      {"a band of 9 rows", counting(21), moved(counting(21), 1), 6, 6, 1},
      {"a band of 8 rows", counting(20), moved(counting(20), 1), 6, 6, std::nullopt},
      {"lengths differ", counting(30), counting(29), 0, 0, std::nullopt},
      {"blank rows never vote", blanks, moved(blanks, 3), 0, 0, 3},
      {"equal votes: the smaller distance", pairs, tied, 0, 0, 2},
      {"6 of 10 compared rows equal", twelve, sixOfTen, 0, 0, 2},
      {"6 of 11 compared rows equal", thirteen, sixOfEleven, 0, 0, std::nullopt},
      {"5 equal rows", twelve, fiveEqual, 0, 0, std::nullopt},
      {"5 usable rows", twelve, fiveUsable, 0, 0, std::nullopt},
      {"nothing in common", counting(30), moved(counting(30), 40), 0, 0, std::nullopt},
      {"no rows", {}, {}, 0, 0, std::nullopt},
      // Bands outside the frame give no distance rather than reading outside it.
      {"negative top", counting(30), moved(counting(30), 5), -5, 0, std::nullopt},
      {"negative bottom", counting(30), moved(counting(30), 5), 0, -1, std::nullopt},
      {"top beyond the frame", counting(30), moved(counting(30), 5), 31, 0, std::nullopt},
      {"bands overlapping", counting(30), moved(counting(30), 5), 20, 20, std::nullopt},
      {"huge bands", counting(30), moved(counting(30), 5), std::numeric_limits<int64_t>::max(),
       std::numeric_limits<int64_t>::max(), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScrollStitch::shift(c.previous, c.current, c.top, c.bottom), c.expected) << c.name;
  }
}

// The distance as the matching rules state it, with ordered maps and no
// shortcuts: what shift() must answer whatever its own index looks like.
std::optional<int64_t> plainShift(const Hashes& previous, const Hashes& current, int64_t top,
                                  int64_t bottom) {
  const auto n = static_cast<int64_t>(previous.size());
  if (static_cast<int64_t>(current.size()) != n || top < 0 || bottom < 0 || top > n ||
      bottom > n - top) {
    return std::nullopt;
  }
  const int64_t end = n - bottom;
  if (end - top < 9) return std::nullopt;
  std::map<uint64_t, std::vector<int64_t>> rows;
  for (int64_t y = top; y < end; ++y) rows[previous[static_cast<size_t>(y)]].push_back(y);
  const auto occurrences = [&rows](uint64_t hash) -> size_t {
    const auto found = rows.find(hash);
    return found == rows.end() ? 0 : found->second.size();
  };
  std::map<int64_t, int64_t> votes;
  int64_t usable = 0;
  for (int64_t y = top; y < end; ++y) {
    const uint64_t hash = current[static_cast<size_t>(y)];
    if (occurrences(hash) == 0 || occurrences(hash) >= 4) continue;
    ++usable;
    for (const int64_t x : rows[hash]) ++votes[x - y];
  }
  if (usable <= 5) return std::nullopt;
  // Most votes; then the smaller distance; then +k before -k.
  const auto before = [](std::pair<int64_t, int64_t> a, std::pair<int64_t, int64_t> b) {
    if (a.second != b.second) return a.second > b.second;
    if (std::abs(a.first) != std::abs(b.first)) return std::abs(a.first) < std::abs(b.first);
    return a.first > b.first;
  };
  std::pair<int64_t, int64_t> best = *votes.begin();
  for (const auto& vote : votes) {
    if (before(vote, best)) best = vote;
  }
  const int64_t s = best.first;
  int64_t compared = 0;
  int64_t equal = 0;
  for (int64_t y = top; y < end; ++y) {
    if (y + s < top || y + s >= end) continue;
    const uint64_t hash = current[static_cast<size_t>(y)];
    if (occurrences(hash) >= 4) continue;
    ++compared;
    if (previous[static_cast<size_t>(y + s)] == hash) ++equal;
  }
  if (equal < 6 || static_cast<double>(equal) < 0.6 * static_cast<double>(compared)) {
    return std::nullopt;
  }
  return s;
}

// Hash k of a family that the index once placed all in one slot: the index
// mixed h ^ (h >> 32), and these make that k << 47, whose product with any
// odd constant has no bit set below bit 47.
uint64_t chained(uint64_t k) { return (k << 47) ^ (k << 15); }

TEST(ScrollStitchTest, ShiftAnswersAsThePlainRulesOnRandomBands) {
  uint64_t state = 0x5EED;
  const auto next = [&state] {
    uint64_t z = (state += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  };
  const auto below = [&next](uint64_t n) { return n == 0 ? 0 : next() % n; };
  int64_t found = 0;
  for (int round = 0; round < 20'000; ++round) {
    const auto n = static_cast<int64_t>(below(60));
    // Few distinct values make repeats, blank runs and tied votes common.
    const uint64_t values = 2 + below(round % 3 == 0 ? 6 : 60);
    const bool crafted = round % 5 == 0;
    const auto value = [&] {
      const uint64_t v = 1 + below(values);
      return crafted ? chained(v) : v;
    };
    Hashes previous;
    for (int64_t y = 0; y < n; ++y) previous.push_back(value());
    const auto by = static_cast<int64_t>(below(static_cast<uint64_t>(n) + 1)) - n / 2;
    Hashes current;
    for (int64_t y = 0; y < n; ++y) {
      const bool inside = y + by >= 0 && y + by < n;
      current.push_back(inside && below(8) != 0 ? previous[static_cast<size_t>(y + by)] : value());
    }
    int64_t top = static_cast<int64_t>(below(static_cast<uint64_t>(n) / 3 + 1));
    int64_t bottom = static_cast<int64_t>(below(static_cast<uint64_t>(n) / 3 + 1));
    if (round % 97 == 0) top = -top - 1;
    if (round % 89 == 0) bottom += n;
    const std::optional<int64_t> expected = plainShift(previous, current, top, bottom);
    found += expected.has_value();
    ASSERT_EQ(ScrollStitch::shift(previous, current, top, bottom), expected)
        << "round " << round << ", n " << n << ", top " << top << ", bottom " << bottom;
  }
  EXPECT_GT(found, 2'000) << "the cases reach the verification often";
}

// 62,500 rows whose hashes once shared one probe chain. The index has 131,072
// slots for them (a load of 0.48), where random placement makes a run of 200
// occupied slots far less likely than one in a million; one chain would be a
// run of all 62,500.
TEST(ScrollStitchTest, RowsCraftedToShareASlotKeepTheIndexShort) {
  constexpr uint64_t kRows = 62'500;
  Hashes previous;
  for (uint64_t k = 1; k <= kRows; ++k) previous.push_back(chained(k));
  EXPECT_LE(detail::longestIndexRun(previous), 200u);
  // Moved up by 37 rows, with 37 new crafted rows at the bottom.
  Hashes current(previous.begin() + 37, previous.end());
  for (uint64_t k = kRows + 1; k <= kRows + 37; ++k) current.push_back(chained(k));
  EXPECT_EQ(ScrollStitch::shift(previous, current, 0, 0), 37);
  EXPECT_EQ(ScrollStitch::shift(current, previous, 0, 0), -37);
}

TEST(ScrollStitchTest, FirstFrameStartsAndIsTheImageWhole) {
  const Scene scene;
  ScrollStitch stitch = scene.stitcher();
  EXPECT_TRUE(stitch.image().empty());
  EXPECT_EQ(stitch.stitchedHeight(), 0);
  EXPECT_EQ(scene.add(stitch, 3), started);
  EXPECT_EQ(stitch.framesSeen(), 1);
  EXPECT_EQ(stitch.framesAdded(), 1);
  EXPECT_EQ(stitch.stitchedHeight(), 60);
  EXPECT_EQ(stitch.image(), scene.frame(3));
  EXPECT_EQ(stitch.body().size(), scene.frame(3).size());
}

TEST(ScrollStitchTest, ForwardStepsAppendTheRowsThatCameIntoView) {
  const Scene scene;  // 60 rows: header 5, viewport 51, footer 4
  ScrollStitch stitch = scene.stitcher();
  ASSERT_EQ(scene.add(stitch, 0), started);
  EXPECT_EQ(scene.add(stitch, 7), ScrollStitch::FrameResult::added(7));
  EXPECT_EQ(stitch.stickyTop(), 5);
  EXPECT_EQ(stitch.stickyBottom(), 4);
  // The first frame less its footer, then the 7 new rows.
  EXPECT_EQ(stitch.body().size(), static_cast<size_t>((60 - 4 + 7) * 64));
  EXPECT_EQ(scene.add(stitch, 15), ScrollStitch::FrameResult::added(8));
  EXPECT_EQ(stitch.stitchedHeight(), 75);
  EXPECT_EQ(stitch.framesAdded(), 3);
  EXPECT_EQ(stitch.image(), scene.stitched(15 + 51));
}

TEST(ScrollStitchTest, FramesThatDoNotMoveForwardLeaveTheImageAlone) {
  const Scene scene;
  ScrollStitch stitch = scene.stitcher();
  ASSERT_EQ(scene.add(stitch, 0), started);
  ASSERT_EQ(scene.add(stitch, 10), ScrollStitch::FrameResult::added(10));
  const std::vector<uint8_t> before = stitch.image();

  EXPECT_EQ(scene.add(stitch, 4), movedUp);
  EXPECT_EQ(scene.add(stitch, 10), still);  // the reference is still the frame at 10
  // Past the band: nothing in common with the reference.
  EXPECT_EQ(scene.add(stitch, 10 + 60), lost);

  // Changes only in alpha bytes and in the ignored right-most columns (2 of 16).
  std::vector<uint8_t> hidden = scene.frame(10);
  for (size_t row = 0; row < 60; ++row) {
    hidden[row * 64 + 3] = 0;
    hidden[row * 64 + 14 * 4] ^= 0x55;
    hidden[row * 64 + 15 * 4 + 2] ^= 0x55;
  }
  EXPECT_EQ(stitch.add(viewOf(hidden, 16, 60)), still);
  EXPECT_EQ(stitch.image(), before);
  EXPECT_EQ(stitch.framesAdded(), 2);

  // The next forward frame is compared with the frame at 10.
  EXPECT_EQ(scene.add(stitch, 20), ScrollStitch::FrameResult::added(10));
  EXPECT_EQ(stitch.image(), scene.stitched(20 + 51));
  EXPECT_EQ(stitch.framesSeen(), 7);
  EXPECT_EQ(stitch.framesAdded(), 3);
}

TEST(ScrollStitchTest, HeightCapCutsTheAppendThenReportsFull) {
  const Scene scene;
  ScrollStitch stitch = scene.stitcher(70);
  ASSERT_EQ(scene.add(stitch, 0), started);
  EXPECT_EQ(scene.add(stitch, 7), ScrollStitch::FrameResult::added(7));   // 67 rows
  EXPECT_EQ(scene.add(stitch, 15), ScrollStitch::FrameResult::added(3));  // 8 moved, room for 3
  EXPECT_EQ(stitch.stitchedHeight(), 70);
  EXPECT_EQ(scene.add(stitch, 20), full);
  EXPECT_EQ(scene.add(stitch, 15), still);  // identical to the reference
  // The upper rows that came into view are kept: page rows 0...60.
  EXPECT_EQ(stitch.image(), scene.stitched(61));

  // A cap no taller than a frame: every changed frame is refused.
  ScrollStitch small = scene.stitcher(50);
  ASSERT_EQ(scene.add(small, 0), started);
  EXPECT_EQ(scene.add(small, 5), full);
  EXPECT_EQ(scene.add(small, 0), still);
  EXPECT_EQ(small.image(), scene.frame(0));
}

TEST(ScrollStitchTest, FewChangedRowsAreStillAndLeaveTheBandsUnlearnt) {
  // Frames of distinct rows; the second changes `changed` rows from the middle
  // down. The bands are learnt (both capped at 2/5 of the height) only when
  // enough rows changed.
  struct Case {
    int64_t height, changed;
    bool enough;
  } cases[] = {
      {100, 3, false}, {100, 4, true},  {199, 3, false}, {199, 4, true},    {200, 3, false},
      {200, 4, true},  {250, 4, false}, {250, 5, true},  {1000, 19, false}, {1000, 20, true},
  };
  for (const Case& c : cases) {
    const Scene scene{.width = 4, .height = c.height, .header = 0, .footer = 0};
    std::vector<uint8_t> changed = scene.frame(0);
    for (int64_t y = c.height / 2; y < c.height / 2 + c.changed; ++y) changed[y * 16] ^= 0xFF;
    ScrollStitch stitch = scene.stitcher();
    ASSERT_EQ(scene.add(stitch, 0), started);
    EXPECT_EQ(stitch.add(viewOf(changed, 4, c.height)), still) << c.height << " " << c.changed;
    const int64_t limit = 2 * c.height / 5;
    EXPECT_EQ(stitch.stickyTop(), c.enough ? limit : 0) << c.height << " " << c.changed;
    EXPECT_EQ(stitch.stickyBottom(), c.enough ? limit : 0) << c.height << " " << c.changed;
  }
}

TEST(ScrollStitchTest, BandsAreCappedAtTwoFifthsOfTheFrame) {
  // Height 7: rows 3...6 change, so 3 rows stayed on top and the band is 2.
  const Scene scene{.width = 4, .height = 7, .header = 0, .footer = 0};
  std::vector<uint8_t> changed = scene.frame(0);
  for (int64_t y = 3; y < 7; ++y) changed[y * 16] ^= 0xFF;
  ScrollStitch stitch = scene.stitcher();
  ASSERT_EQ(scene.add(stitch, 0), started);
  EXPECT_EQ(stitch.add(viewOf(changed, 4, 7)), lost);  // a band of 5 rows
  EXPECT_EQ(stitch.stickyTop(), 2);
  EXPECT_EQ(stitch.stickyBottom(), 0);
}

TEST(ScrollStitchTest, BandOfEightRowsIsLostAndOfNineFindsTheStep) {
  const Scene eight{.width = 8, .height = 20, .header = 6, .footer = 6};
  ScrollStitch a = eight.stitcher();
  ASSERT_EQ(eight.add(a, 0), started);
  EXPECT_EQ(eight.add(a, 1), lost);

  const Scene nine{.width = 8, .height = 21, .header = 6, .footer = 6};
  ScrollStitch b = nine.stitcher();
  ASSERT_EQ(nine.add(b, 0), started);
  EXPECT_EQ(nine.add(b, 1), ScrollStitch::FrameResult::added(1));
  EXPECT_EQ(b.image(), nine.stitched(1 + 9));
}

TEST(ScrollStitchTest, FramesThatAreNotOfTheStitchersSizeAreLost) {
  const Scene scene;
  const std::vector<uint8_t> bytes = scene.frame(0);
  ScrollStitch stitch = scene.stitcher();
  const Image::View views[] = {
      Image::View{},
      viewOf(bytes, 15, 60),
      viewOf(bytes, 16, 59),
      viewOf(bytes, 16, 60, 60),  // rows shorter than the width
      Image::View{.pixels = nullptr, .width = 16, .height = 60, .rowBytes = 64},
  };
  for (const Image::View& view : views) EXPECT_EQ(stitch.add(view), lost);
  EXPECT_EQ(stitch.framesSeen(), 5);
  EXPECT_EQ(stitch.framesAdded(), 0);
  EXPECT_TRUE(stitch.image().empty());
  EXPECT_EQ(stitch.add(viewOf(bytes, 16, 60)), started);

  // A stitcher of no size takes nothing.
  for (const ScrollStitch::Setup setup : {ScrollStitch::Setup{.width = 0, .height = 60},
                                          ScrollStitch::Setup{.width = -16, .height = 60},
                                          ScrollStitch::Setup{.width = 16, .height = 0}}) {
    ScrollStitch none(setup);
    EXPECT_EQ(none.add(viewOf(bytes, setup.width, setup.height)), lost);
    EXPECT_EQ(none.stitchedHeight(), 0);
  }
}

TEST(ScrollStitchTest, RowsWithPaddingStitchAsTightRows) {
  const Scene scene;
  const int64_t stride = 64 + 20;
  ScrollStitch stitch = scene.stitcher();
  for (const int64_t offset : {0, 6, 13}) {
    const std::vector<uint8_t> tight = scene.frame(offset);
    // Padding differs from frame to frame and must never be read.
    std::vector<uint8_t> padded(static_cast<size_t>(stride * 60), static_cast<uint8_t>(offset));
    for (size_t y = 0; y < 60; ++y) {
      std::copy_n(tight.begin() + static_cast<std::ptrdiff_t>(y * 64), 64,
                  padded.begin() + static_cast<std::ptrdiff_t>(y * stride));
    }
    stitch.add(viewOf(padded, 16, 60, stride));
  }
  EXPECT_EQ(stitch.framesAdded(), 3);
  EXPECT_EQ(stitch.image(), scene.stitched(13 + 51));
}

TEST(ScrollStitchTest, IgnoredColumnsDefaultToAnEighthOfTheWidthUpTo40) {
  struct Case {
    int64_t width;
    std::optional<int64_t> ignoreRight;
    int64_t expected;
  } cases[] = {
      {100, std::nullopt, 12},
      {320, std::nullopt, 40},
      {2880, std::nullopt, 40},
      {7, std::nullopt, 0},
      {100, 0, 0},
      {100, 60, 60},
      {100, 500, 100},
      {100, -5, 0},
      {-8, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    const ScrollStitch stitch(
        {.width = c.width, .height = 10, .maxHeight = 10, .ignoreRight = c.ignoreRight});
    EXPECT_EQ(stitch.ignoreRight(), c.expected) << c.width;
  }
}

// The scene of width 200, height 300, header 40, footer 30 and a 1200-row page
// (seed 42), scrolled by 37 rows at a time to the end at 970.
TEST(ScrollStitchTest, StitchesTheSyntheticSceneToItsExpectedImage) {
  const std::optional<ScrollFixture> scene = ScrollFixture::make(
      {.width = 200, .height = 300, .header = 40, .footer = 30, .bodyHeight = 1200}, 42);
  ASSERT_TRUE(scene);
  ScrollStitch stitch({.width = 200, .height = 300, .maxHeight = 100000});
  EXPECT_EQ(stitch.ignoreRight(), 25);
  std::vector<int64_t> offsets;
  for (int64_t offset = 0; offset <= 962; offset += 37) offsets.push_back(offset);
  offsets.push_back(970);
  for (size_t i = 0; i < offsets.size(); ++i) {
    const std::vector<uint8_t> frame = scene->frame(offsets[i]);
    EXPECT_EQ(stitch.add(viewOf(frame, 200, 300)),
              i == 0 ? started : ScrollStitch::FrameResult::added(offsets[i] - offsets[i - 1]))
        << offsets[i];
  }
  EXPECT_EQ(stitch.stickyTop(), 40);
  EXPECT_EQ(stitch.stickyBottom(), 30);
  EXPECT_EQ(stitch.stitchedHeight(), 1270);
  EXPECT_TRUE(scene->rowsMatch(stitch.image(), scene->expected(970), 25));
}

// Random scenes scrolled by random steps of up to a third of the viewport
// stitch to exactly the expected image.
TEST(ScrollStitchTest, RandomScenesStitchToTheirExpectedImages) {
  // splitmix64, so the scenes are the same with every standard library.
  uint64_t state = 20240611;
  const auto next = [&state] {
    uint64_t z = (state += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  };
  const auto between = [&next](int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(next() % static_cast<uint64_t>(hi - lo + 1));
  };
  for (int round = 0; round < 40; ++round) {
    const int64_t width = between(100, 360);
    const int64_t header = between(0, 60);
    const int64_t footer = between(0, 50);
    const int64_t viewport = between(120, 320);
    const int64_t bodyHeight = viewport + between(0, 4 * viewport);
    const uint64_t seed = next();
    const std::optional<ScrollFixture> scene =
        ScrollFixture::make({.width = width,
                             .height = header + viewport + footer,
                             .header = header,
                             .footer = footer,
                             .bodyHeight = bodyHeight},
                            seed);
    ASSERT_TRUE(scene);
    ScrollStitch stitch({.width = width, .height = scene->height(), .maxHeight = 1 << 20});
    int64_t offset = 0;
    std::vector<uint8_t> frame = scene->frame(0);
    ASSERT_EQ(stitch.add(viewOf(frame, width, scene->height())), started);
    while (offset < scene->maxOffset()) {
      const int64_t step = std::min(between(1, viewport / 3), scene->maxOffset() - offset);
      offset += step;
      frame = scene->frame(offset);
      ASSERT_EQ(stitch.add(viewOf(frame, width, scene->height())),
                ScrollStitch::FrameResult::added(step))
          << "round " << round << ", offset " << offset;
    }
    EXPECT_TRUE(scene->rowsMatch(stitch.image(), scene->expected(offset), stitch.ignoreRight()))
        << "round " << round;
  }
}

}  // namespace
}  // namespace tracemark
