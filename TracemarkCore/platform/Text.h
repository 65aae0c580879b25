// Every Unicode question the library asks, answered through ICU: UTF-8
// validity, grapheme clusters, canonical equivalence, root-locale case
// mapping, the two trimming sets, character properties and ICU regular
// expressions. Text is UTF-8 std::string throughout; nothing here consults
// the process locale, <cctype> or std::regex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "TracemarkCore/platform/FunctionRef.h"

namespace tracemark::Text {

// ---- UTF-8 and scalars ----------------------------------------------------

// True when `text` is well-formed UTF-8 (no surrogates, no overlongs).
bool isValidUtf8(std::string_view text);

// True when every byte of `text` is ASCII (below 0x80); true for "". ASCII
// text is its own NFC, so callers test this before asking ICU anything.
inline bool isAscii(std::string_view text) {
  // Eight bytes at a time, with no early exit: texts that are not ASCII are
  // rare.
  uint64_t bits = 0;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    bits |= word;
  }
  for (; i < text.size(); ++i) bits |= static_cast<unsigned char>(text[i]);
  return (bits & 0x8080808080808080ull) == 0;
}

// `text` with each maximal ill-formed subsequence replaced by one U+FFFD;
// well-formed text comes back unchanged.
std::string repairUtf8(std::string_view text);

// The end of `text` within `budget` UTF-8 bytes, preferring a line start:
// the whole text when it fits; empty when the budget is 0 or less; otherwise
// the text from the first line start (a byte just after a line feed) at or
// after byte size - budget, else exactly the last `budget` bytes. A line
// feed that is the last byte never decides the start. A start inside a
// multi-byte character leaves its stray bytes, each maximal ill-formed
// subsequence read as one U+FFFD (so the result is valid UTF-8 and may exceed
// the budget by two bytes per stray byte).
std::string tail(std::string_view text, int64_t budget);

// The Unicode scalars of `text` (ill-formed bytes read as U+FFFD).
std::u32string scalars(std::string_view text);

// The first scalar, or absent for empty text.
[[nodiscard]] std::optional<char32_t> firstScalar(std::string_view text);

// Appends `c` as UTF-8 (a surrogate or out-of-range value appends U+FFFD).
void appendScalar(std::string& out, char32_t c);

// UTF-8 text of the scalars.
std::string fromScalars(std::u32string_view scalars);

// Number of UTF-16 code units `text` takes (the unit of regex ranges).
size_t utf16Length(std::string_view text);

// UTF-16 conversions (ill-formed input reads as U+FFFD).
std::u16string toUtf16(std::string_view text);
std::string fromUtf16(std::u16string_view text);

// ---- Grapheme clusters -----------------------------------------------------

// Byte offsets of the extended grapheme cluster boundaries of `text`, from 0
// to text.size() inclusive ({0} for empty text). CR LF is one cluster.
std::vector<size_t> graphemeBoundaries(std::string_view text);

// Number of extended grapheme clusters.
size_t graphemeCount(std::string_view text);

// The first `count` clusters (the whole text when it has fewer).
std::string graphemePrefix(std::string_view text, size_t count);

// The clusters of `text` as separate strings.
std::vector<std::string> graphemes(std::string_view text);

// The last cluster of `text` (empty for empty text), found by walking back
// from the end, so its cost does not grow with the text before it.
std::string_view lastGrapheme(std::string_view text);

// ---- Canonical equivalence ---------------------------------------------------

// Canonically composed form (NFC) and decomposed form (NFD), byte for byte
// ICU's. Every comparison below normalises through the same step, whose cost
// is linear in the text except that a long run of combining marks costs
// n log n in its length (ICU alone would take its square).
std::string nfc(std::string_view text);
std::string nfd(std::string_view text);

// True when the texts are canonically equivalent (equal NFC forms).
bool canonicallyEqual(std::string_view a, std::string_view b);

// Order of the Unicode scalar values of the NFC forms (byte order of NFC
// UTF-8, not UTF-16 order): negative, zero or positive.
int canonicalCompare(std::string_view a, std::string_view b);

// A hash that agrees with canonicallyEqual: the process's keyed hash of the
// NFC form, so texts from outside cannot choose to share a bucket. It differs
// from one process to the next.
size_t canonicalHash(std::string_view text);

// Function objects for maps and sets keyed by text under canonical
// equivalence.
struct CanonicalLess {
  bool operator()(std::string_view a, std::string_view b) const {
    return canonicalCompare(a, b) < 0;
  }
};
struct CanonicalHash {
  size_t operator()(std::string_view text) const { return canonicalHash(text); }
};
struct CanonicalEqual {
  bool operator()(std::string_view a, std::string_view b) const { return canonicallyEqual(a, b); }
};

// A set of texts in which canonically equivalent texts are one.
using CanonicalSet = std::unordered_set<std::string, CanonicalHash, CanonicalEqual>;

// True when `text` begins (ends) with `affix` under canonical equivalence and
// the match ends (begins) on a grapheme boundary of `text`: "e\u0301" does not
// begin with "e". Every text begins and ends with "". The cost follows the
// affix and the clusters compared with it, not the rest of the text (a run of
// regional indicators at the end is read back to its start to pair them).
bool hasPrefix(std::string_view text, std::string_view affix);
bool hasSuffix(std::string_view text, std::string_view affix);

// True when some run of whole clusters of `text` is canonically equivalent to
// `needle`: "cafe\u0301" contains "\u00e9" but not "e". Every text contains "".
bool contains(std::string_view text, std::string_view needle);

// A text prepared for many questions about its characters (grapheme
// clusters): its NFD form and the seams between its characters in that form.
// Two characters are canonically equivalent exactly when their decomposed
// bytes are equal, so a caller that asks about one text again and again (a
// search over many people) segments and normalises it once. ASCII text
// without a carriage return is its own form with a character per byte.
class Characters {
 public:
  static constexpr size_t npos = std::string_view::npos;

  explicit Characters(std::string_view text);

  // The NFD form of the text.
  const std::string& decomposed() const { return text_; }

  // The number of characters.
  size_t size() const { return ends_.empty() ? text_.size() : ends_.size(); }

  // Where character `k` (below size()) begins in decomposed(), and its bytes.
  size_t offset(size_t k) const { return ends_.empty() || k == 0 ? k : ends_[k - 1]; }
  std::string_view at(size_t k) const;

  // True when byte `offset` of decomposed() lies between two characters, at
  // its start or at its end.
  bool isSeam(size_t offset) const;

  // The index of the first character at or after index `from` whose bytes
  // are `character` (one character in NFD); npos when there is none.
  size_t indexOf(std::string_view character, size_t from = 0) const;

  // Whether the text begins with `needle`, given in NFD, ending on a seam.
  bool beginsWith(std::string_view needle) const;

  // The first byte offset, at or after `from`, at which `needle` (given in
  // NFD) stands in decomposed() as a run of whole characters; npos when there
  // is none or `from` is past the end. An empty needle stands at every seam.
  // Linear in the needle and in the text after `from`.
  size_t find(std::string_view needle, size_t from = 0) const;

  // Calls visit(offset) for every offset that find() accepts, in increasing
  // order and overlapping runs included, until it returns false. One pass,
  // linear in the needle and in the text after `from`, however many runs
  // there are.
  void findEach(std::string_view needle, size_t from, FunctionRef<bool(size_t)> visit) const;

 private:
  std::string text_;
  std::vector<size_t> ends_;  // where each character ends; empty: one per byte
};

// A stretch of a text as byte offsets: [begin, end).
struct ByteRange {
  size_t begin = 0;
  size_t end = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// Finds one text inside others under canonical equivalence, as whole
// grapheme clusters: with target "e\u0301" the precomposed "\u00E9" is
// found, while target "e" is not found inside "e\u0301" and "ab" is not found
// in "ab\u0301". Case-sensitive. The target is normalised once, so keep the
// finder for repeated searches. Plain ASCII is searched without ICU.
class CanonicalFinder {
 public:
  explicit CanonicalFinder(std::string_view target);

  // The first stretch of `text` that begins at or after byte `from`, starts
  // and ends on grapheme boundaries and is canonically equivalent to the
  // target. Absent when there is none, when the target is empty or when
  // `from` is past the end. Worst case linear in the text times the target.
  [[nodiscard]] std::optional<ByteRange> find(std::string_view text, size_t from = 0) const;

 private:
  std::string target_;  // NFD
};

// The byte offset of the first grapheme cluster at or after `from` (a
// boundary) that is one of `stops`, each compared as a whole cluster under
// canonical equivalence ("\r\n" is one cluster, so a stop "\n" does not end
// at it); text.size() when none is.
size_t findCluster(std::string_view text, size_t from,
                   std::initializer_list<std::string_view> stops);

// ---- Case ------------------------------------------------------------------

// Full case mappings in the root locale, whatever the process locale: "ß"
// upper-cases to "SS", "I" lower-cases to "i" (never the Turkish dotless ı).
std::string lower(std::string_view text);
std::string upper(std::string_view text);

// Full default case folding ("ß" folds to "ss"); ASCII text folds to its
// ASCII lower case without consulting ICU.
std::string caseFold(std::string_view text);

// caseFold(nfc(name)): the form in which a case-insensitive file system
// compares names, so that "Re\u0301sume\u0301" and "RÉSUMÉ" give one key.
std::string fileNameKey(std::string_view name);

// True when fileNameKey(name) equals `key`; an ASCII name is compared in
// place, without allocating.
bool hasFileNameKey(std::string_view name, std::string_view key);

// Case-insensitive comparison under canonical equivalence: the NFC forms of
// the case-folded NFD forms, compared by scalar values.
bool caseInsensitiveEqual(std::string_view a, std::string_view b);
int caseInsensitiveCompare(std::string_view a, std::string_view b);

// ---- Trimming ----------------------------------------------------------------

// True for the tab and the space separators (category Zs).
bool isBlank(char32_t c);

// True for the line breaks: U+000A to U+000D, U+0085 and the line and
// paragraph separators (U+2028, U+2029).
bool isLineBreak(char32_t c);

// True for blanks and line breaks: the tab, category Z (Zs, Zl, Zp), U+000A
// to U+000D and U+0085.
bool isBlankOrLineBreak(char32_t c);

// `text` without the blanks (or blanks and line breaks) at both ends,
// trimmed scalar by scalar. NBSP is a blank; a line feed is only a line break.
std::string trimBlanks(std::string_view text);
std::string trimBlanksAndLineBreaks(std::string_view text);

// `text` without the scalars for which `drop` holds at both ends, trimmed
// scalar by scalar like the two sets above.
std::string trimWhere(std::string_view text, FunctionRef<bool(char32_t)> drop);

// ---- Character properties (of one scalar) ---------------------------------------

bool isWhiteSpace(char32_t c);  // the White_Space property
bool isAlphabetic(char32_t c);  // the Alphabetic property
bool isUppercase(char32_t c);   // the Uppercase property
bool isNumeric(char32_t c);     // Numeric_Type other than None
bool isFormat(char32_t c);      // general category Cf
bool isControl(char32_t c);     // general category Cc

// The general category as its two-letter short name ("Lu", "Zs", "Cf", ...).
std::string generalCategory(char32_t c);

// ---- Regular expressions -------------------------------------------------

// A compiled ICU regular expression. Compile once (function-local static) and
// share: matching is const and safe from any thread. Ranges are in UTF-16
// code units of the subject, as the platform reports them.
class Regex {
 public:
  struct Options {
    bool caseInsensitive = false;
    bool dotAll = false;
    bool multiline = false;
  };

  struct Range {
    size_t location = 0;  // UTF-16 units
    size_t length = 0;    // UTF-16 units
  };

  struct Match {
    Range range;                               // the whole match
    std::vector<std::optional<Range>> groups;  // capture groups 1..n; absent when unmatched
    std::vector<std::optional<std::string>> groupTexts;  // their UTF-8 texts
    std::string text;                                    // the whole match as UTF-8
  };

  // Compiles `pattern` (ICU syntax); absent when the pattern does not compile.
  [[nodiscard]] static std::optional<Regex> make(std::string_view pattern, Options options);
  [[nodiscard]] static std::optional<Regex> make(std::string_view pattern) {
    return make(pattern, Options{});
  }

  // The first match in `subject`, searching from UTF-16 offset `from`.
  [[nodiscard]] std::optional<Match> firstMatch(std::string_view subject, size_t from = 0) const;

  // Every non-overlapping match, in order.
  std::vector<Match> allMatches(std::string_view subject) const;

  // True when the pattern matches the whole subject.
  bool matchesWhole(std::string_view subject) const;

  // True when the pattern matches somewhere in the subject.
  bool search(std::string_view subject) const { return firstMatch(subject).has_value(); }

  // Every match replaced by `replacement` (ICU template syntax: $1, \$); the
  // subject unchanged when the template names a group the pattern lacks.
  std::string replaceAll(std::string_view subject, std::string_view replacement) const;

  ~Regex();
  Regex(const Regex&);
  Regex& operator=(const Regex&);
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;

 private:
  struct Impl;
  explicit Regex(std::shared_ptr<const Impl> impl);
  std::shared_ptr<const Impl> impl_;
};

}  // namespace tracemark::Text
