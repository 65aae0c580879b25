#include "TracemarkCore/platform/Text.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <utility>

#include "TracemarkCore/platform/Immortal.h"
#include "TracemarkCore/platform/KeyedHash.h"

namespace tracemark::Text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// ICU measures strings in int32_t; longer texts never reach it.
constexpr size_t kIcuMax = static_cast<size_t>(INT32_MAX);

// Decodes the scalar at `i` and advances `i`. A maximal ill-formed
// subsequence reads as one U+FFFD (`ok` false), the way ICU's U8_NEXT
// delimits it.
char32_t decodeAt(std::string_view text, size_t& i, bool& ok) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const size_t length = text.size();
  UChar32 c;
  U8_NEXT(s, i, length, c);
  ok = c >= 0;
  return ok ? static_cast<char32_t>(c) : kReplacement;
}

char32_t decodeAt(std::string_view text, size_t& i) {
  bool ok;
  return decodeAt(text, i, ok);
}

// Decodes the scalar that ends at `i` and moves `i` to its start; anything
// but a well-formed sequence ending exactly at `i` reads as one U+FFFD byte.
char32_t decodeBefore(std::string_view text, size_t& i) {
  size_t start = i - 1;
  while (start > 0 && i - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
    --start;
  }
  size_t next = start;
  bool ok;
  const char32_t c = decodeAt(text, next, ok);
  if (ok && next == i) {
    i = start;
    return c;
  }
  --i;
  return kReplacement;
}

// `text` itself when well-formed, otherwise its repair in `storage`.
std::string_view wellFormed(std::string_view text, std::string& storage) {
  if (isValidUtf8(text)) return text;
  storage = repairUtf8(text);
  return storage;
}

icu::StringPiece piece(std::string_view text) {
  return icu::StringPiece(text.data(), static_cast<int32_t>(text.size()));
}

// ---- Grapheme clusters

// The character break iterator every thread clones its own from: creating
// one loads rules, cloning is cheap, and an iterator is not thread-safe. Null
// when ICU has no break data.
const icu::BreakIterator* characterPrototype() {
  static const Immortal<std::unique_ptr<icu::BreakIterator>> shared([] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) it.reset();
    return it;
  }());
  return shared->get();
}

// This thread's character break iterator.
icu::BreakIterator* characterIterator() {
  const icu::BreakIterator* prototype = characterPrototype();
  thread_local const std::unique_ptr<icu::BreakIterator> local(prototype ? prototype->clone()
                                                                         : nullptr);
  return local.get();
}

enum class Direction { forward, backward };

// Calls visit(offset) for the boundaries in `bounds` in `direction` until it
// returns false.
template <class Visit>
void visitEach(const std::vector<size_t>& bounds, Direction direction, Visit& visit) {
  if (direction == Direction::forward) {
    for (size_t b : bounds) {
      if (!visit(b)) return;
    }
  } else {
    for (size_t k = bounds.size(); k > 0; --k) {
      if (!visit(bounds[k - 1])) return;
    }
  }
}

// Boundaries at every scalar: used only when ICU cannot segment the text.
std::vector<size_t> scalarBoundaries(std::string_view text) {
  std::vector<size_t> out{0};
  for (size_t i = 0; i < text.size();) {
    decodeAt(text, i);
    out.push_back(i);
  }
  return out;
}

struct UTextCloser {
  UText* text;
  ~UTextCloser() { utext_close(text); }
};

// The grapheme walk over well-formed UTF-8: byte offsets come straight from a
// UText over the bytes, and the walk stops as soon as `visit` has seen enough.
template <class Visit>
void walkWellFormed(std::string_view text, Direction direction, Visit& visit) {
  icu::BreakIterator* it = characterIterator();
  if (it == nullptr || text.size() > kIcuMax) {
    visitEach(scalarBoundaries(text), direction, visit);
    return;
  }
  UErrorCode status = U_ZERO_ERROR;
  UText ut = UTEXT_INITIALIZER;
  const UTextCloser closer{&ut};
  utext_openUTF8(&ut, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_SUCCESS(status)) it->setText(&ut, status);
  if (U_FAILURE(status)) {
    visitEach(scalarBoundaries(text), direction, visit);
    return;
  }
  if (direction == Direction::forward) {
    for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) {
      if (!visit(static_cast<size_t>(b))) return;
    }
  } else {
    for (int32_t b = it->last(); b != icu::BreakIterator::DONE; b = it->previous()) {
      if (!visit(static_cast<size_t>(b))) return;
    }
  }
}

bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// True when `text` is well-formed UTF-8 of scalars below U+0300 (ASCII, Latin-1
// and the Latin extensions), where no rule of segmentation joins two scalars
// but CR LF: the combining marks, joiners, spacing marks, prepended marks,
// Hangul jamo and regional indicators all lie above. Their two-byte forms
// lead with 0xC2 to 0xCB.
bool isBelowMarks(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) continue;
    if (byte < 0xC2 || byte > 0xCB || i + 1 == text.size() || !isContinuation(text[i + 1])) {
      return false;
    }
    ++i;
  }
  return true;
}

// Calls visit(offset) for each grapheme boundary of `text`, from 0 upwards or
// from text.size() downwards, until it returns false, having first checked the
// whole text. The iterator is this thread's, so `visit` must not segment text
// itself.
template <class Visit>
void walkWhole(std::string_view text, Direction direction, Visit& visit) {
  if (isBelowMarks(text)) {
    // Every scalar below the combining marks is its own cluster, except that
    // CR LF is one.
    const auto crlfAt = [&](size_t i) {
      return i > 0 && i < text.size() &&
             ((text[i - 1] == '\r' && text[i] == '\n') || isContinuation(text[i]));
    };
    if (direction == Direction::forward) {
      for (size_t i = 0; i <= text.size(); ++i) {
        if (!crlfAt(i) && !visit(i)) return;
      }
    } else {
      for (size_t i = text.size() + 1; i > 0; --i) {
        if (!crlfAt(i - 1) && !visit(i - 1)) return;
      }
    }
    return;
  }
  if (isValidUtf8(text)) {
    walkWellFormed(text, direction, visit);
    return;
  }
  // Segment the repair and map its offsets back: each U+FFFD stands for one
  // ill-formed subsequence of the original.
  std::string repaired;
  std::vector<size_t> origin;  // original offset of each repaired byte offset
  repaired.reserve(text.size());
  origin.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    bool ok;
    decodeAt(text, i, ok);
    const size_t before = repaired.size();
    if (ok) {
      repaired.append(text.substr(start, i - start));
    } else {
      appendScalar(repaired, kReplacement);
    }
    origin.insert(origin.end(), repaired.size() - before, start);
  }
  origin.push_back(text.size());
  auto mapped = [&](size_t b) { return visit(origin[b]); };
  walkWellFormed(repaired, direction, mapped);
}

// ---- Walking part of a text
//
// Every rule of segmentation decides a boundary from the text before it and
// the one scalar after it, so the boundaries of a stretch that begins on a
// boundary of the whole text and ends where a scalar ends are the whole
// text's, except the stretch's own end. The ill-formed subsequences of a
// stretch are the whole text's too when the stretch is cut where a scalar or
// ill-formed subsequence of the whole text begins (a "step" below). That lets
// the searches that only look at the ends of a text segment those ends alone.

// True when the walks may segment stretches of `text`: with ICU's iterator,
// and short enough that the repair of any stretch stays within ICU's reach,
// as it does for the whole text. Otherwise the whole text is walked, as it
// always was, so that the answers cannot differ.
bool walksInStretches(std::string_view text) {
  return text.size() <= kIcuMax / 3 && characterIterator() != nullptr;
}

// The start of the step (the scalar, or the maximal ill-formed subsequence)
// that holds byte `i` < text.size(), decoding from 0. Any byte that is not a
// continuation byte starts a step; a continuation byte belongs to a lead at
// most three bytes before it, or stands alone.
size_t stepStart(std::string_view text, size_t i) {
  size_t lead = i;
  while (lead > 0 && i - lead < 3 && isContinuation(text[lead])) --lead;
  if (isContinuation(text[lead])) return i;
  size_t start = lead;
  for (size_t next = lead;; start = next) {
    decodeAt(text, next);
    if (next > i) return start;
  }
}

// The first step start at or after `i`, or text.size().
size_t stepAtOrAfter(std::string_view text, size_t i) {
  if (i >= text.size()) return text.size();
  const size_t start = stepStart(text, i);
  if (start == i) return i;
  size_t next = start;
  decodeAt(text, next);
  return next;
}

// A second iterator of this thread for the probes below, so that they never
// disturb a walk in progress.
icu::BreakIterator* probeIterator() {
  const icu::BreakIterator* prototype = characterPrototype();
  thread_local const std::unique_ptr<icu::BreakIterator> local(prototype ? prototype->clone()
                                                                         : nullptr);
  return local.get();
}

enum class Answer { yes, no, unknown };

UGraphemeClusterBreak clusterBreak(char32_t c) {
  return static_cast<UGraphemeClusterBreak>(
      u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK));
}

bool isPictographic(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EXTENDED_PICTOGRAPHIC) != 0;
}

// Whether the whole of `text` has a boundary at byte `at` (0 < at <
// text.size()), told from the scalars on either side and, for an emoji after
// a joiner, the marks and emoji before the joiner. Unknown where a rule looks
// further back than that: a regional indicator pairs with the one before it
// by the parity of their whole run (and from ICU 74 an Indic consonant joins
// a conjunct after a virama). Marks and joiners begin a cluster only after a
// control, CR or LF; pairs the rules decide alone are asked of ICU.
Answer boundaryAt(std::string_view text, size_t at) {
  if (stepStart(text, at) != at) return Answer::no;
  const size_t previous = stepStart(text, at - 1);
  size_t next = previous;
  const char32_t before = decodeAt(text, next);
  next = at;
  const char32_t after = decodeAt(text, next);
  if (before < 0x80 && after < 0x80) {
    return before == '\r' && after == '\n' ? Answer::no : Answer::yes;
  }
  const UGraphemeClusterBreak kind = clusterBreak(after);
  if (kind == U_GCB_EXTEND || kind == U_GCB_ZWJ || kind == U_GCB_SPACING_MARK) {
    const UGraphemeClusterBreak kindBefore = clusterBreak(before);
    return kindBefore == U_GCB_CONTROL || kindBefore == U_GCB_CR || kindBefore == U_GCB_LF
               ? Answer::yes
               : Answer::no;
  }
  if (kind == U_GCB_REGIONAL_INDICATOR) return Answer::unknown;
  if (before == 0x200D && isPictographic(after)) {
    // An emoji, then marks, then the joiner: one sequence.
    for (size_t i = previous; i > 0;) {
      i = stepStart(text, i - 1);
      size_t end = i;
      const char32_t c = decodeAt(text, end);
      if (clusterBreak(c) != U_GCB_EXTEND) return isPictographic(c) ? Answer::no : Answer::yes;
    }
    return Answer::yes;
  }
#if U_ICU_VERSION_MAJOR_NUM >= 74
  const UGraphemeClusterBreak kindBefore = clusterBreak(before);
  if (after >= 0x80 && (kindBefore == U_GCB_EXTEND || kindBefore == U_GCB_ZWJ)) {
    return Answer::unknown;
  }
#endif
  icu::BreakIterator* it = probeIterator();
  if (it == nullptr) return Answer::unknown;
  std::string pair;
  appendScalar(pair, before);
  const auto split = static_cast<int32_t>(pair.size());
  appendScalar(pair, after);
  UErrorCode status = U_ZERO_ERROR;
  UText ut = UTEXT_INITIALIZER;
  const UTextCloser closer{&ut};
  utext_openUTF8(&ut, pair.data(), static_cast<int64_t>(pair.size()), &status);
  if (U_SUCCESS(status)) it->setText(&ut, status);
  if (U_FAILURE(status)) return Answer::unknown;
  return it->isBoundary(split) != 0 ? Answer::yes : Answer::no;
}

// A boundary of the whole of `text` below `end` (<= text.size()) from which
// to walk down to `end`: the first one found looking forward from byte `i`
// (0 < i < end), so that a long cluster before `i` is not crossed for
// nothing, else the first looking back from `i`; 0 when there is none.
size_t boundaryNear(std::string_view text, size_t i, size_t end) {
  for (size_t at = i; at < end; ++at) {
    if (boundaryAt(text, at) == Answer::yes) return at;
  }
  for (size_t at = i - 1; at > 0; --at) {
    if (boundaryAt(text, at) == Answer::yes) return at;
  }
  return 0;
}

// The first boundary of the whole of `text` at or after byte `from` (0 < from
// <= text.size()), text.size() when none lies before it; absent when one
// cannot be told there.
std::optional<size_t> firstBoundaryFrom(std::string_view text, size_t from) {
  for (size_t at = from; at < text.size(); ++at) {
    switch (boundaryAt(text, at)) {
      case Answer::yes:
        return at;
      case Answer::unknown:
        return std::nullopt;
      case Answer::no:
        break;
    }
  }
  return text.size();
}

// Where a walk forward that needs no boundary beyond byte `reach` may stop
// reading: the first step start after it, where the boundaries up to `reach`
// are all decided.
size_t readFor(std::string_view text, size_t reach) {
  if (!walksInStretches(text) || reach >= text.size()) return text.size();
  return stepAtOrAfter(text, reach + 1);
}

// How many bytes the first walk back from the end covers; each later one
// covers twice as many as the one before.
constexpr size_t kFirstStretch = 64;

// Calls visit(offset) for each grapheme boundary of `text`, from 0 upwards or
// from text.size() downwards, until it returns false. Walking down, the text
// is segmented in stretches from the end, each starting on a boundary found
// by boundaryNear, so the cost follows what `visit` asks for rather
// than the length of the text. The iterator is this thread's, so `visit` must
// not segment text itself.
template <class Visit>
void walkBoundaries(std::string_view text, Direction direction, Visit visit) {
  if (direction == Direction::forward || !walksInStretches(text)) {
    walkWhole(text, direction, visit);
    return;
  }
  size_t end = text.size();
  bool more = true;
  for (size_t stretch = kFirstStretch;; stretch *= 2) {
    const size_t begin = end > stretch ? boundaryNear(text, end - stretch, end) : 0;
    // The stretch's end was the start of the previous one, and visited there.
    const bool endVisited = end < text.size();
    auto shifted = [&](size_t b) {
      if (endVisited && begin + b == end) return true;
      more = visit(begin + b);
      return more;
    };
    walkWhole(text.substr(begin, end - begin), Direction::backward, shifted);
    if (!more || begin == 0) return;
    end = begin;
  }
}

// Cluster boundaries of one text, asked about near one place at a time, for
// searches that look at a few spots of a long text. Between two ASCII bytes
// the answer is plain (every ASCII scalar is its own cluster except CR LF,
// and none of them extends or is extended by its neighbour); elsewhere ICU
// is set up on the text the first time it is needed. The iterator is this
// thread's, so nothing else may segment text while a walk is in use.
class ClusterWalk {
 public:
  explicit ClusterWalk(std::string_view text) : text_(text) {}
  ~ClusterWalk() {
    if (state_ == State::open) utext_close(&ut_);
  }
  ClusterWalk(const ClusterWalk&) = delete;
  ClusterWalk& operator=(const ClusterWalk&) = delete;

  // True when a cluster boundary lies at byte `at` (0 and size() included).
  bool isBoundary(size_t at) {
    if (at == 0 || at >= text_.size()) return true;
    const auto before = static_cast<unsigned char>(text_[at - 1]);
    const auto here = static_cast<unsigned char>(text_[at]);
    if (before < 0x80 && here < 0x80) return !(before == '\r' && here == '\n');
    if (icu::BreakIterator* it = iterator()) return it->isBoundary(static_cast<int32_t>(at)) != 0;
    return isScalarStart(at);
  }

  // The end of the cluster that begins at byte `at` (< size()).
  size_t next(size_t at) {
    const auto here = static_cast<unsigned char>(text_[at]);
    if (here < 0x80) {
      if (at + 1 == text_.size()) return at + 1;
      const auto after = static_cast<unsigned char>(text_[at + 1]);
      if (after < 0x80) return here == '\r' && after == '\n' ? at + 2 : at + 1;
    }
    if (icu::BreakIterator* it = iterator()) {
      const int32_t end = it->following(static_cast<int32_t>(at));
      return end == icu::BreakIterator::DONE ? text_.size() : static_cast<size_t>(end);
    }
    decodeAt(text_, at);
    return at;
  }

 private:
  enum class State { unset, open, unavailable };

  bool isScalarStart(size_t at) const {
    return (static_cast<unsigned char>(text_[at]) & 0xC0) != 0x80;
  }

  // Null when ICU cannot segment this text; scalars then stand for clusters.
  icu::BreakIterator* iterator() {
    if (state_ == State::unset) {
      state_ = State::unavailable;
      icu::BreakIterator* it = characterIterator();
      if (it == nullptr || text_.size() > kIcuMax) return nullptr;
      UErrorCode status = U_ZERO_ERROR;
      utext_openUTF8(&ut_, text_.data(), static_cast<int64_t>(text_.size()), &status);
      if (U_FAILURE(status)) return nullptr;
      state_ = State::open;
      it->setText(&ut_, status);
      if (U_FAILURE(status)) return nullptr;
      iterator_ = it;
    }
    return iterator_;
  }

  std::string_view text_;
  UText ut_ = UTEXT_INITIALIZER;
  State state_ = State::unset;
  icu::BreakIterator* iterator_ = nullptr;
};

// ---- Normalisation

// ICU caches its normalisers; this only keeps the lookup off the hot path.
template <const icu::Normalizer2* (*get)(UErrorCode&)>
const icu::Normalizer2* cachedNormalizer() {
  static const icu::Normalizer2* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = get(status);
    return U_SUCCESS(status) ? n : nullptr;
  }();
  return instance;
}

const icu::Normalizer2* nfcNormalizer() {
  return cachedNormalizer<&icu::Normalizer2::getNFCInstance>();
}

const icu::Normalizer2* nfdNormalizer() {
  return cachedNormalizer<&icu::Normalizer2::getNFDInstance>();
}

// ICU puts non-starters in canonical order by insertion, each walking back
// over every mark of a higher class before it: a run of k marks costs k
// squared, and a name or title from another machine can be one 80 KB run. A
// run can only hold the non-starters of consecutive scalars that lack a
// decomposition boundary before them, plus the trailing marks of the scalar
// before those, and no decomposition is longer than four scalars; so while no
// more than this many such scalars follow one another ICU's cost per run stays
// a few thousand steps, and past it `normalized` puts the text in order itself.
constexpr size_t kLongMarkRun = 32;

// One bit for each scalar of the first two planes (where the marks and the
// emoji are) that lacks a decomposition boundary before it, so that the scan
// for long runs costs ordinary text a table lookup per scalar rather than a
// call into ICU. Empty without ICU's data.
using BoundaryBits = std::array<uint64_t, 0x20000 / 64>;

const BoundaryBits& withoutBoundaryBefore() {
  static const BoundaryBits bits = [] {
    BoundaryBits out{};
    const icu::Normalizer2* decomposer = nfdNormalizer();
    for (UChar32 c = 0; c < 0x20000 && decomposer != nullptr; ++c) {
      if (!decomposer->hasBoundaryBefore(c)) out[c >> 6] |= uint64_t{1} << (c & 63);
    }
    return out;
  }();
  return bits;
}

struct NormalScan {
  bool wellFormed = true;
  bool longMarkRun = false;  // meaningful only when well-formed
};

// One pass in place of isValidUtf8, so that ordinary text pays nothing more
// for the guard: whether `text` is well-formed (stopping at the first fault)
// and whether it has more than kLongMarkRun consecutive scalars without a
// decomposition boundary before them.
NormalScan scanForNormalizing(const icu::Normalizer2& decomposer, std::string_view text) {
  const BoundaryBits& bits = withoutBoundaryBefore();
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const size_t length = text.size();
  NormalScan scan;
  size_t run = 0;
  for (size_t i = 0; i < length;) {
    if (s[i] < 0x80) {
      run = 0;
      ++i;
      continue;
    }
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) {
      scan.wellFormed = false;
      return scan;
    }
    const bool boundary =
        c < 0x20000 ? ((bits[c >> 6] >> (c & 63)) & 1) == 0 : decomposer.hasBoundaryBefore(c) != 0;
    run = boundary ? 0 : run + 1;
    scan.longMarkRun |= run > kLongMarkRun;
  }
  return scan;
}

// NFD by its definition, in n log n however the marks arrive: each scalar's
// full canonical decomposition (the NFD instance's, Hangul included), then
// each run of non-starters stably sorted by the normaliser's own combining
// classes, which is the order ICU reaches by insertion. `text` is well-formed.
std::string sortedDecomposition(const icu::Normalizer2& decomposer, std::string_view text) {
  struct Mark {
    uint8_t combiningClass;
    char32_t scalar;
  };
  std::string out;
  out.reserve(text.size());
  std::vector<Mark> run;
  const auto flush = [&] {
    std::stable_sort(run.begin(), run.end(), [](const Mark& a, const Mark& b) {
      return a.combiningClass < b.combiningClass;
    });
    for (const Mark& m : run) appendScalar(out, m.scalar);
    run.clear();
  };
  const auto add = [&](char32_t c) {
    const uint8_t combiningClass = decomposer.getCombiningClass(static_cast<UChar32>(c));
    if (combiningClass == 0) {
      flush();
      appendScalar(out, c);
    } else {
      run.push_back({combiningClass, c});
    }
  };
  icu::UnicodeString decomposition;
  for (size_t i = 0; i < text.size();) {
    const char32_t c = decodeAt(text, i);
    if (c < 0x80) {
      flush();
      out.push_back(static_cast<char>(c));
    } else if (!decomposer.getDecomposition(static_cast<UChar32>(c), decomposition)) {
      add(c);
    } else {
      for (int32_t k = 0; k < decomposition.length();) {
        const UChar32 d = decomposition.char32At(k);
        k += U16_LENGTH(d);
        add(static_cast<char32_t>(d));
      }
    }
  }
  flush();
  return out;
}

// `text` in the normaliser's form, allocating only when the text is not
// already in it (ASCII always is). The view points into `text` or `storage`.
std::string_view normalized(const icu::Normalizer2* normalizer, std::string_view text,
                            std::string& storage) {
  if (isAscii(text)) return text;
  // Both instances come from one data file: they are there or missing together.
  const icu::Normalizer2* decomposer = nfdNormalizer();
  if (normalizer == nullptr || decomposer == nullptr) {
    std::string repaired;
    storage.assign(wellFormed(text, repaired));
    return storage;
  }
  std::string repaired;
  std::string_view src = text;
  NormalScan scan;
  // Every scalar of a long run takes two bytes or more, so short texts (most
  // names and keys) have no room for one and skip the scan.
  if (text.size() < 2 * (kLongMarkRun + 1)) {
    src = wellFormed(text, repaired);
  } else {
    scan = scanForNormalizing(*decomposer, src);
    if (!scan.wellFormed) {
      repaired = repairUtf8(text);
      src = repaired;
      scan = scanForNormalizing(*decomposer, src);
    }
  }
  if (src.size() > kIcuMax) {
    storage.assign(src);
    return storage;
  }
  // Before ICU sees a long run, even its quick check, which reorders a run
  // that follows a character combining backward.
  if (scan.longMarkRun) {
    std::string decomposed = sortedDecomposition(*decomposer, src);
    if (normalizer == decomposer) {
      if (decomposed == text) return text;
      storage = std::move(decomposed);
      return storage;
    }
    // ICU composes text already in canonical order in linear time; a
    // decomposition past ICU's reach goes the way it always went.
    if (decomposed.size() <= kIcuMax) {
      std::string out;
      icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(decomposed.size()));
      UErrorCode status = U_ZERO_ERROR;
      normalizer->normalizeUTF8(0, piece(decomposed), sink, nullptr, status);
      if (!U_SUCCESS(status)) out.assign(src);
      if (out == text) return text;
      storage = std::move(out);
      return storage;
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  if (normalizer->isNormalizedUTF8(piece(src), status) && U_SUCCESS(status)) {
    if (src.data() == text.data()) return text;
    storage = std::move(repaired);
    return storage;
  }
  std::string out;
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(src.size()));
  status = U_ZERO_ERROR;
  normalizer->normalizeUTF8(0, piece(src), sink, nullptr, status);
  storage = U_SUCCESS(status) ? std::move(out) : std::string(src);
  return storage;
}

int sign(int v) { return (v > 0) - (v < 0); }

// ---- Case

enum class CaseOp { lower, upper, fold };

// Full case mapping in the root locale ("" = root; a null locale would mean
// the process default). Ill-formed input is repaired first.
std::string mapCase(std::string_view text, CaseOp op) {
  if (isAscii(text)) {
    std::string out(text);
    for (char& ch : out) {
      if (op == CaseOp::upper ? (ch >= 'a' && ch <= 'z') : (ch >= 'A' && ch <= 'Z')) {
        ch = static_cast<char>(ch ^ 0x20);
      }
    }
    return out;
  }
  std::string repaired;
  const std::string_view src = wellFormed(text, repaired);
  if (src.size() > kIcuMax) return std::string(src);
  std::string out;
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(src.size()));
  UErrorCode status = U_ZERO_ERROR;
  switch (op) {
    case CaseOp::lower:
      icu::CaseMap::utf8ToLower("", 0, piece(src), sink, nullptr, status);
      break;
    case CaseOp::upper:
      icu::CaseMap::utf8ToUpper("", 0, piece(src), sink, nullptr, status);
      break;
    case CaseOp::fold:
      icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT, piece(src), sink, nullptr, status);
      break;
  }
  return U_SUCCESS(status) ? out : std::string(src);
}

char asciiFold(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch ^ 0x20) : ch; }

// NFC(fold(NFD(text))): the key that case-insensitive comparison orders by.
std::string caseKey(std::string_view text) {
  std::string storage;
  const std::string folded = caseFold(normalized(nfdNormalizer(), text, storage));
  std::string keyStorage;
  const std::string_view key = normalized(nfcNormalizer(), folded, keyStorage);
  return std::string(key);
}

// ---- Trimming

template <class Pred>
std::string trimmed(std::string_view text, Pred keep) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t next = begin;
    if (!keep(decodeAt(text, next))) break;
    begin = next;
  }
  size_t end = text.size();
  while (end > begin) {
    size_t prev = end;
    if (!keep(decodeBefore(text, prev))) break;
    end = prev;
  }
  return std::string(text.substr(begin, end - begin));
}

// ---- Regular expressions

// UTF-16 of `text` in an ICU string (ill-formed input reads as U+FFFD).
icu::UnicodeString toUnicodeString(std::string_view text) {
  const size_t units = utf16Length(text);
  if (units == 0 || units > kIcuMax) return icu::UnicodeString();
  icu::UnicodeString out;
  char16_t* buffer = out.getBuffer(static_cast<int32_t>(units));
  if (buffer == nullptr) return icu::UnicodeString();
  size_t n = 0;
  for (size_t i = 0; i < text.size();) {
    const char32_t c = decodeAt(text, i);
    if (c > 0xFFFF) {
      buffer[n++] = static_cast<char16_t>(U16_LEAD(c));
      buffer[n++] = static_cast<char16_t>(U16_TRAIL(c));
    } else {
      buffer[n++] = static_cast<char16_t>(c);
    }
  }
  out.releaseBuffer(static_cast<int32_t>(n));
  return out;
}

std::string fromUnicodeString(const icu::UnicodeString& s) {
  return fromUtf16(std::u16string_view(s.getBuffer(), static_cast<size_t>(s.length())));
}

}  // namespace

// ---- UTF-8 and scalars

bool isValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    bool ok;
    decodeAt(text, i, ok);
    if (!ok) return false;
  }
  return true;
}

std::string repairUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    bool ok;
    decodeAt(text, i, ok);
    if (ok) {
      out.append(text.substr(start, i - start));
    } else {
      appendScalar(out, kReplacement);
    }
  }
  return out;
}

std::string tail(std::string_view text, int64_t budget) {
  const size_t n = text.size();
  if (budget >= 0 && static_cast<uint64_t>(budget) >= n) return std::string(text);
  if (budget <= 0) return std::string();
  const size_t cut = n - static_cast<size_t>(budget);
  // The first line feed at cut - 1 ... n - 2 starts the tail just after it.
  const size_t feed = text.substr(0, n - 1).find('\n', cut - 1);
  const size_t start = feed == std::string_view::npos ? cut : feed + 1;
  return repairUtf8(text.substr(start));
}

std::u32string scalars(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) out.push_back(decodeAt(text, i));
  return out;
}

std::optional<char32_t> firstScalar(std::string_view text) {
  if (text.empty()) return std::nullopt;
  size_t i = 0;
  return decodeAt(text, i);
}

void appendScalar(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string fromScalars(std::u32string_view scalars) {
  std::string out;
  out.reserve(scalars.size());
  for (char32_t c : scalars) appendScalar(out, c);
  return out;
}

size_t utf16Length(std::string_view text) {
  size_t units = 0;
  for (size_t i = 0; i < text.size();) units += decodeAt(text, i) > 0xFFFF ? 2 : 1;
  return units;
}

std::u16string toUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char32_t c = decodeAt(text, i);
    if (c > 0xFFFF) {
      out.push_back(static_cast<char16_t>(U16_LEAD(c)));
      out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string fromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (U16_IS_LEAD(u) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
      appendScalar(out, static_cast<char32_t>(U16_GET_SUPPLEMENTARY(u, text[i + 1])));
      ++i;
    } else {
      appendScalar(out, u);  // a lone surrogate becomes U+FFFD
    }
  }
  return out;
}

// ---- Grapheme clusters

std::vector<size_t> graphemeBoundaries(std::string_view text) {
  std::vector<size_t> out;
  walkBoundaries(text, Direction::forward, [&](size_t b) {
    out.push_back(b);
    return true;
  });
  return out;
}

size_t graphemeCount(std::string_view text) { return graphemeBoundaries(text).size() - 1; }

std::string graphemePrefix(std::string_view text, size_t count) {
  const std::vector<size_t> bounds = graphemeBoundaries(text);
  return std::string(text.substr(0, bounds[std::min(count, bounds.size() - 1)]));
}

std::string_view lastGrapheme(std::string_view text) {
  size_t start = text.size();
  walkBoundaries(text, Direction::backward, [&](size_t b) {
    start = b;
    return b == text.size();
  });
  return text.substr(start);
}

std::vector<std::string> graphemes(std::string_view text) {
  const std::vector<size_t> bounds = graphemeBoundaries(text);
  std::vector<std::string> out;
  out.reserve(bounds.size() - 1);
  for (size_t k = 1; k < bounds.size(); ++k) {
    out.emplace_back(text.substr(bounds[k - 1], bounds[k] - bounds[k - 1]));
  }
  return out;
}

// ---- Canonical equivalence

std::string nfc(std::string_view text) {
  std::string storage;
  return std::string(normalized(nfcNormalizer(), text, storage));
}

std::string nfd(std::string_view text) {
  std::string storage;
  return std::string(normalized(nfdNormalizer(), text, storage));
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (isAscii(a) && isAscii(b)) return false;
  std::string sa, sb;
  return normalized(nfcNormalizer(), a, sa) == normalized(nfcNormalizer(), b, sb);
}

int canonicalCompare(std::string_view a, std::string_view b) {
  // std::string_view compares bytes as unsigned char, and the byte order of
  // UTF-8 is the order of its scalar values.
  if (a == b) return 0;
  std::string sa, sb;
  return sign(normalized(nfcNormalizer(), a, sa).compare(normalized(nfcNormalizer(), b, sb)));
}

size_t canonicalHash(std::string_view text) {
  std::string storage;
  return static_cast<size_t>(KeyedHash::ofBytes(normalized(nfcNormalizer(), text, storage)));
}

// A grapheme boundary never falls inside a run of combining marks (marks
// extend the cluster before them, and after a control there is nothing to
// reorder with), so the NFD of a prefix that ends on a boundary is the
// concatenation of its clusters' NFDs. Matching cluster by cluster against
// NFD(affix) therefore tests canonical equivalence of that prefix, and the walk
// stops at the first cluster that does not fit.
//
// No scalar decomposes to fewer than a third of its bytes (the Kelvin sign is
// three bytes and decomposes to "K"; an ill-formed subsequence reads as three
// bytes of U+FFFD), so a prefix that matches ends within 3 x target.size()
// bytes, and only that much of the text is segmented: past it the walk has
// decomposed more than the target and stops on its own.
bool hasPrefix(std::string_view text, std::string_view affix) {
  if (affix.empty()) return true;
  std::string targetStorage, clusterStorage;
  const std::string_view target = normalized(nfdNormalizer(), affix, targetStorage);
  const std::string_view head = text.substr(0, readFor(text, 3 * target.size()));
  size_t previous = 0, matched = 0;
  bool found = false;
  walkBoundaries(head, Direction::forward, [&](size_t b) {
    if (b == 0) return true;
    const std::string_view cluster =
        normalized(nfdNormalizer(), head.substr(previous, b - previous), clusterStorage);
    previous = b;
    if (target.substr(matched, cluster.size()) != cluster) return false;
    matched += cluster.size();
    found = matched == target.size();
    return !found;
  });
  return found;
}

// By the bound in hasPrefix, a suffix that matches begins within
// 3 x target.size() bytes of the end. When the first boundary from there can
// be told, the clusters after it are all that can match: the cluster before
// it begins further back and decomposes to more than the target, however long
// it is.
bool hasSuffix(std::string_view text, std::string_view affix) {
  if (affix.empty()) return true;
  std::string targetStorage, clusterStorage;
  const std::string_view target = normalized(nfdNormalizer(), affix, targetStorage);
  std::string_view tail = text;
  if (walksInStretches(text) && text.size() > 3 * target.size()) {
    if (const std::optional<size_t> from =
            firstBoundaryFrom(text, text.size() - 3 * target.size())) {
      tail = text.substr(*from);
    }
  }
  size_t next = tail.size(), unmatched = target.size();
  bool found = false;
  walkBoundaries(tail, Direction::backward, [&](size_t b) {
    if (b == tail.size()) return true;
    const std::string_view cluster =
        normalized(nfdNormalizer(), tail.substr(b, next - b), clusterStorage);
    next = b;
    if (cluster.size() > unmatched ||
        target.substr(unmatched - cluster.size(), cluster.size()) != cluster) {
      return false;
    }
    unmatched -= cluster.size();
    found = unmatched == 0;
    return !found;
  });
  return found;
}

bool contains(std::string_view text, std::string_view needle) {
  if (needle.empty()) return true;
  std::string storage;
  return Characters(text).find(normalized(nfdNormalizer(), needle, storage)) != Characters::npos;
}

// As in hasPrefix, the clusters' NFDs laid end to end are the NFD of the
// text, so a match that begins and ends on their seams is a run of whole
// characters equivalent to the needle.
Characters::Characters(std::string_view text) {
  if (isAscii(text) && text.find('\r') == std::string_view::npos) {
    text_ = text;
    return;
  }
  text_.reserve(text.size());
  std::string storage;
  size_t previous = 0;
  walkBoundaries(text, Direction::forward, [&](size_t b) {
    if (b > 0) {
      text_ += normalized(nfdNormalizer(), text.substr(previous, b - previous), storage);
      ends_.push_back(text_.size());
      previous = b;
    }
    return true;
  });
}

std::string_view Characters::at(size_t k) const {
  const size_t begin = offset(k);
  return std::string_view(text_).substr(begin, ends_.empty() ? 1 : ends_[k] - begin);
}

size_t Characters::indexOf(std::string_view character, size_t from) const {
  if (ends_.empty() && character.size() == 1) {
    const size_t at = from < text_.size() ? text_.find(character[0], from) : std::string::npos;
    return at == std::string::npos ? npos : at;
  }
  for (size_t k = from; k < size(); ++k) {
    if (at(k) == character) return k;
  }
  return npos;
}

bool Characters::isSeam(size_t offset) const {
  if (ends_.empty() || offset == 0) return offset <= text_.size();
  return std::binary_search(ends_.begin(), ends_.end(), offset);
}

bool Characters::beginsWith(std::string_view needle) const {
  return std::string_view(text_).substr(0, needle.size()) == needle && isSeam(needle.size());
}

size_t Characters::find(std::string_view needle, size_t from) const {
  // Most searches end at the first place the needle's first byte stands,
  // with a whole run there or none at all; only the others need the scan.
  if (!needle.empty() && from < text_.size()) {
    const void* lead = std::memchr(text_.data() + from, needle[0], text_.size() - from);
    if (lead == nullptr) return npos;
    from = static_cast<size_t>(static_cast<const char*>(lead) - text_.data());
    if (std::string_view(text_).substr(from, needle.size()) == needle && isSeam(from) &&
        isSeam(from + needle.size())) {
      return from;
    }
  }
  size_t first = npos;
  findEach(needle, from, [&](size_t at) {
    first = at;
    return false;
  });
  return first;
}

// One Knuth-Morris-Pratt scan: after each occurrence, and after each byte
// that breaks a partial match, the scan goes on from what the needle's
// borders say is already matched, so no byte of the text is compared more
// than twice however often the needle recurs. The seams are looked up with
// two cursors that only move forward, as the occurrences do.
void Characters::findEach(std::string_view needle, size_t from,
                          FunctionRef<bool(size_t)> visit) const {
  const std::string_view text(text_);
  if (from > text.size()) return;
  const auto seamAt = [&](size_t& cursor, size_t offset) {
    if (ends_.empty() || offset == 0) return offset <= text.size();
    while (cursor < ends_.size() && ends_[cursor] < offset) ++cursor;
    return cursor < ends_.size() && ends_[cursor] == offset;
  };
  size_t startCursor =
      static_cast<size_t>(std::lower_bound(ends_.begin(), ends_.end(), from) - ends_.begin());
  size_t endCursor = startCursor;
  const size_t m = needle.size();
  if (m == 0) {
    for (size_t at = from; at <= text.size(); ++at) {
      if (seamAt(startCursor, at) && !visit(at)) return;
    }
    return;
  }
  // Nothing to prepare when the needle's first byte never comes.
  if (std::memchr(text.data() + from, needle[0], text.size() - from) == nullptr) return;
  // border[i]: the length of the longest proper prefix of needle[0, i] that
  // is also its suffix. Typed queries are short and searched in many texts,
  // so their table stays on the stack.
  std::array<size_t, 64> inlineBorder;
  std::vector<size_t> heapBorder;
  if (m > inlineBorder.size()) heapBorder.resize(m);
  size_t* const border = m > inlineBorder.size() ? heapBorder.data() : inlineBorder.data();
  border[0] = 0;
  for (size_t i = 1, k = 0; i < m; ++i) {
    while (k > 0 && needle[i] != needle[k]) k = border[k - 1];
    if (needle[i] == needle[k]) ++k;
    border[i] = k;
  }
  size_t matched = 0;
  for (size_t i = from; i < text.size(); ++i) {
    if (matched == 0) {
      const void* lead = std::memchr(text.data() + i, needle[0], text.size() - i);
      if (lead == nullptr) return;
      i = static_cast<size_t>(static_cast<const char*>(lead) - text.data());
    }
    while (matched > 0 && text[i] != needle[matched]) matched = border[matched - 1];
    if (text[i] == needle[matched]) ++matched;
    if (matched == m) {
      const size_t at = i + 1 - m;
      if (seamAt(startCursor, at) && seamAt(endCursor, i + 1) && !visit(at)) return;
      matched = border[m - 1];
    }
  }
}

// ---- Searching under canonical equivalence

namespace {

// The first UTF-8 byte of the canonical decomposition of `c`, or absent when
// the cluster it begins may reorder in NFD (its decomposition starts with a
// scalar of non-zero combining class), so that its first byte cannot be told
// from `c` alone.
std::optional<unsigned char> firstDecomposedByte(char32_t c) {
  const icu::Normalizer2* normalizer = nfdNormalizer();
  icu::UnicodeString decomposition;
  if (normalizer != nullptr &&
      normalizer->getDecomposition(static_cast<UChar32>(c), decomposition)) {
    c = static_cast<char32_t>(decomposition.char32At(0));
  }
  if (u_getCombiningClass(static_cast<UChar32>(c)) != 0) return std::nullopt;
  std::string bytes;
  appendScalar(bytes, c);
  return static_cast<unsigned char>(bytes[0]);
}

// The NFD of one cluster; ASCII is its own.
std::string_view decomposedCluster(std::string_view cluster, std::string& storage) {
  if (cluster.size() == 1 && static_cast<unsigned char>(cluster[0]) < 0x80) return cluster;
  return normalized(nfdNormalizer(), cluster, storage);
}

// The end of the stretch at `at` (a boundary) whose clusters decompose to
// exactly `target`, or absent.
std::optional<size_t> matchAt(ClusterWalk& walk, std::string_view text, size_t at,
                              std::string_view target, bool asciiTarget) {
  if (asciiTarget) {
    // Over ASCII text an ASCII target is a plain comparison: ASCII clusters
    // are their own NFD. Only a non-ASCII byte (the Kelvin sign is "K")
    // needs the walk below.
    size_t k = 0;
    while (k < target.size() && at + k < text.size() && text[at + k] == target[k]) ++k;
    if (k == target.size()) {
      if (walk.isBoundary(at + k)) return at + k;
      return std::nullopt;
    }
    if (at + k == text.size() || static_cast<unsigned char>(text[at + k]) < 0x80) {
      return std::nullopt;
    }
  }
  std::string storage;
  size_t matched = 0;
  while (matched < target.size() && at < text.size()) {
    const size_t end = walk.next(at);
    const std::string_view form = decomposedCluster(text.substr(at, end - at), storage);
    if (target.substr(matched, form.size()) != form) return std::nullopt;
    matched += form.size();
    at = end;
  }
  if (matched < target.size()) return std::nullopt;
  return at;
}

// The offset of the first byte in [from, limit) that is not ASCII, or
// `limit`; eight bytes at a time.
size_t nextNonAscii(std::string_view text, size_t from, size_t limit) {
  constexpr uint64_t highBits = 0x8080808080808080ull;
  size_t i = from;
  for (; i + 8 <= limit; i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if ((word & highBits) != 0) break;
  }
  while (i < limit && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

// How far ahead a search checks that the text is ASCII: a search that
// stops early (one per match when replacing) looks no further than this.
constexpr size_t kAsciiBlock = 256;

std::optional<ByteRange> findWith(ClusterWalk& walk, std::string_view text, size_t from,
                                  std::string_view target) {
  if (target.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(target[0]);
  const bool asciiTarget = isAscii(target);
  // Bytes from i up to asciiEnd are known to be ASCII.
  size_t asciiEnd = from;
  for (size_t i = from; i < text.size();) {
    if (asciiEnd <= i) asciiEnd = nextNonAscii(text, i, std::min(text.size(), i + kAsciiBlock));
    size_t next;
    if (i < asciiEnd) {
      // An ASCII run: a cluster that begins in it decomposes to its own
      // first byte, so only the target's lead byte can start a match.
      const void* hit = lead < 0x80 ? std::memchr(text.data() + i, lead, asciiEnd - i) : nullptr;
      if (hit == nullptr) {
        i = asciiEnd;
        continue;
      }
      i = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
      next = i + 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
      ++i;  // inside a scalar: no cluster begins here
      continue;
    } else {
      next = i;
      bool ok;
      const char32_t scalar = decodeAt(text, next, ok);
      // An ill-formed sequence reads as U+FFFD.
      const std::optional<unsigned char> first =
          ok ? firstDecomposedByte(scalar) : std::optional<unsigned char>(0xEF);
      if (first && *first != lead) {
        i = next;
        continue;
      }
    }
    if (walk.isBoundary(i)) {
      if (const std::optional<size_t> end = matchAt(walk, text, i, target, asciiTarget)) {
        return ByteRange{i, *end};
      }
    }
    i = next;
  }
  return std::nullopt;
}

}  // namespace

CanonicalFinder::CanonicalFinder(std::string_view target) : target_(nfd(target)) {}

std::optional<ByteRange> CanonicalFinder::find(std::string_view text, size_t from) const {
  ClusterWalk walk(text);
  return findWith(walk, text, from, target_);
}

size_t findCluster(std::string_view text, size_t from,
                   std::initializer_list<std::string_view> stops) {
  std::vector<std::string> forms;
  forms.reserve(stops.size());
  for (std::string_view stop : stops) forms.push_back(nfd(stop));
  ClusterWalk walk(text);
  std::string storage;
  for (size_t at = from; at < text.size();) {
    const size_t end = walk.next(at);
    const std::string_view form = decomposedCluster(text.substr(at, end - at), storage);
    for (const std::string& stop : forms) {
      if (form == stop) return at;
    }
    at = end;
  }
  return text.size();
}

// ---- Case

std::string lower(std::string_view text) { return mapCase(text, CaseOp::lower); }

std::string upper(std::string_view text) { return mapCase(text, CaseOp::upper); }

std::string caseFold(std::string_view text) {
  // Folding maps the ASCII capitals to small letters and leaves every other
  // ASCII byte as it is, so ASCII text, by far the most common, needs no
  // tables.
  if (isAscii(text)) {
    std::string folded(text);
    for (char& ch : folded) ch = asciiFold(ch);
    return folded;
  }
  return mapCase(text, CaseOp::fold);
}

std::string fileNameKey(std::string_view name) {
  std::string storage;
  return caseFold(normalized(nfcNormalizer(), name, storage));
}

bool hasFileNameKey(std::string_view name, std::string_view key) {
  // An ASCII name folds byte by byte, so it is compared as it is read; a
  // difference is final only when no scalar beyond ASCII follows, which could
  // compose with the byte before it.
  size_t i = 0;
  if (name.size() == key.size()) {
    while (i < name.size() && static_cast<unsigned char>(name[i]) < 0x80 &&
           asciiFold(name[i]) == key[i]) {
      ++i;
    }
    if (i == name.size()) return true;
  }
  if (isAscii(name.substr(i))) return false;
  return fileNameKey(name) == key;
}

bool caseInsensitiveEqual(std::string_view a, std::string_view b) {
  return caseInsensitiveCompare(a, b) == 0;
}

int caseInsensitiveCompare(std::string_view a, std::string_view b) {
  if (isAscii(a) && isAscii(b)) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      const auto ca = static_cast<unsigned char>(asciiFold(a[i]));
      const auto cb = static_cast<unsigned char>(asciiFold(b[i]));
      if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  }
  return sign(caseKey(a).compare(caseKey(b)));
}

// ---- Trimming

bool isBlank(char32_t c) {
  return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isLineBreak(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Categories Zl and Zp hold only U+2028 and U+2029.
bool isBlankOrLineBreak(char32_t c) { return isLineBreak(c) || isBlank(c); }

std::string trimBlanks(std::string_view text) { return trimmed(text, isBlank); }

std::string trimBlanksAndLineBreaks(std::string_view text) {
  return trimmed(text, isBlankOrLineBreak);
}

std::string trimWhere(std::string_view text, FunctionRef<bool(char32_t)> drop) {
  return trimmed(text, drop);
}

// ---- Character properties

bool isWhiteSpace(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0;
}

bool isAlphabetic(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

bool isUppercase(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE) != 0;
}

bool isNumeric(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isFormat(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_FORMAT_CHAR; }

bool isControl(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR; }

std::string generalCategory(char32_t c) {
  const char* name = u_getPropertyValueName(
      UCHAR_GENERAL_CATEGORY, u_charType(static_cast<UChar32>(c)), U_SHORT_PROPERTY_NAME);
  return name != nullptr ? name : "Cn";
}

// ---- Regular expressions

// The compiled pattern is immutable and shared by every copy; each call makes
// its own matcher, which is what makes matching safe from any thread.
struct Regex::Impl {
  // A moved-from Regex has no Impl and matches nothing.
  static std::unique_ptr<icu::RegexMatcher> matcher(const std::shared_ptr<const Impl>& impl,
                                                    const icu::UnicodeString& subject) {
    return impl != nullptr ? impl->matcher(subject) : nullptr;
  }

  std::unique_ptr<icu::RegexPattern> pattern;

  std::unique_ptr<icu::RegexMatcher> matcher(const icu::UnicodeString& subject) const {
    if (pattern == nullptr) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(subject, status));
    if (U_FAILURE(status)) m.reset();
    return m;
  }
};

namespace {

std::optional<Regex::Range> rangeOf(const icu::RegexMatcher& m, int32_t group) {
  UErrorCode status = U_ZERO_ERROR;
  const int32_t start = m.start(group, status);
  const int32_t end = m.end(group, status);
  if (U_FAILURE(status) || start < 0 || end < start) return std::nullopt;
  return Regex::Range{static_cast<size_t>(start), static_cast<size_t>(end - start)};
}

std::string textOf(const icu::UnicodeString& subject, const Regex::Range& r) {
  return fromUtf16(std::u16string_view(subject.getBuffer(), static_cast<size_t>(subject.length()))
                       .substr(r.location, r.length));
}

Regex::Match matchOf(const icu::RegexMatcher& m, const icu::UnicodeString& subject) {
  Regex::Match match;
  match.range = rangeOf(m, 0).value_or(Regex::Range{});
  match.text = textOf(subject, match.range);
  const int32_t groups = m.groupCount();
  match.groups.reserve(static_cast<size_t>(groups));
  match.groupTexts.reserve(static_cast<size_t>(groups));
  for (int32_t g = 1; g <= groups; ++g) {
    const std::optional<Regex::Range> r = rangeOf(m, g);
    match.groups.push_back(r);
    match.groupTexts.push_back(r ? std::optional<std::string>(textOf(subject, *r)) : std::nullopt);
  }
  return match;
}

}  // namespace

std::optional<Regex> Regex::make(std::string_view pattern, Options options) {
  if (pattern.size() > kIcuMax) return std::nullopt;
  uint32_t flags = 0;
  if (options.caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
  if (options.dotAll) flags |= UREGEX_DOTALL;
  if (options.multiline) flags |= UREGEX_MULTILINE;
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  std::unique_ptr<icu::RegexPattern> compiled(
      icu::RegexPattern::compile(toUnicodeString(pattern), flags, parseError, status));
  if (U_FAILURE(status) || compiled == nullptr) return std::nullopt;
  auto impl = std::make_shared<Impl>();
  impl->pattern = std::move(compiled);
  return Regex(std::move(impl));
}

std::optional<Regex::Match> Regex::firstMatch(std::string_view subject, size_t from) const {
  const icu::UnicodeString s = toUnicodeString(subject);
  if (from > static_cast<size_t>(s.length())) return std::nullopt;
  const std::unique_ptr<icu::RegexMatcher> m = Impl::matcher(impl_, s);
  if (m == nullptr) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  if (!m->find(static_cast<int64_t>(from), status) || U_FAILURE(status)) return std::nullopt;
  return matchOf(*m, s);
}

std::vector<Regex::Match> Regex::allMatches(std::string_view subject) const {
  const icu::UnicodeString s = toUnicodeString(subject);
  std::vector<Match> out;
  const std::unique_ptr<icu::RegexMatcher> m = Impl::matcher(impl_, s);
  if (m == nullptr) return out;
  UErrorCode status = U_ZERO_ERROR;
  while (m->find(status) && U_SUCCESS(status)) out.push_back(matchOf(*m, s));
  return out;
}

bool Regex::matchesWhole(std::string_view subject) const {
  const icu::UnicodeString s = toUnicodeString(subject);
  const std::unique_ptr<icu::RegexMatcher> m = Impl::matcher(impl_, s);
  if (m == nullptr) return false;
  UErrorCode status = U_ZERO_ERROR;
  return m->matches(status) && U_SUCCESS(status);
}

std::string Regex::replaceAll(std::string_view subject, std::string_view replacement) const {
  const icu::UnicodeString s = toUnicodeString(subject);
  const std::unique_ptr<icu::RegexMatcher> m = Impl::matcher(impl_, s);
  if (m == nullptr) return std::string(subject);
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString result = m->replaceAll(toUnicodeString(replacement), status);
  if (U_FAILURE(status)) return std::string(subject);
  return fromUnicodeString(result);
}

Regex::Regex(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
Regex::~Regex() = default;
Regex::Regex(const Regex&) = default;
Regex& Regex::operator=(const Regex&) = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

}  // namespace tracemark::Text
