// Every Unicode question the library asks, answered through ICU: UTF-8
// validity, grapheme clusters, canonical equivalence, root-locale case
// mapping, the two trimming sets, character properties and ICU regular
// expressions. Text is UTF-8 std::string throughout; nothing here consults
// the process locale, <cctype> or std::regex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tracemark::Text {

// ---- UTF-8 and scalars ----------------------------------------------------

// True when `text` is well-formed UTF-8 (no surrogates, no overlongs).
bool isValidUtf8(std::string_view text);

// `text` with each maximal ill-formed subsequence replaced by one U+FFFD;
// well-formed text comes back unchanged.
std::string repairUtf8(std::string_view text);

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

// ---- Canonical equivalence ---------------------------------------------------

// Canonically composed form (NFC) and decomposed form (NFD).
std::string nfc(std::string_view text);
std::string nfd(std::string_view text);

// True when the texts are canonically equivalent (equal NFC forms).
bool canonicallyEqual(std::string_view a, std::string_view b);

// Order of the Unicode scalar values of the NFC forms (byte order of NFC
// UTF-8, not UTF-16 order): negative, zero or positive.
int canonicalCompare(std::string_view a, std::string_view b);

// A hash that agrees with canonicallyEqual.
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
  bool operator()(std::string_view a, std::string_view b) const {
    return canonicallyEqual(a, b);
  }
};

// True when `text` begins (ends) with `affix` under canonical equivalence and
// the match ends (begins) on a grapheme boundary of `text`: "e\u0301" does not
// begin with "e". Every text begins and ends with "".
bool hasPrefix(std::string_view text, std::string_view affix);
bool hasSuffix(std::string_view text, std::string_view affix);

// ---- Case ------------------------------------------------------------------

// Full case mappings in the root locale, whatever the process locale: "ß"
// upper-cases to "SS", "I" lower-cases to "i" (never the Turkish dotless ı).
std::string lower(std::string_view text);
std::string upper(std::string_view text);

// Full default case folding.
std::string caseFold(std::string_view text);

// Case-insensitive comparison under canonical equivalence: the NFC forms of
// the case-folded NFD forms, compared by scalar values.
bool caseInsensitiveEqual(std::string_view a, std::string_view b);
int caseInsensitiveCompare(std::string_view a, std::string_view b);

// ---- Trimming ----------------------------------------------------------------

// True for the tab and the space separators (category Zs).
bool isBlank(char32_t c);

// True for blanks and line breaks: the tab, category Z (Zs, Zl, Zp), U+000A
// to U+000D and U+0085.
bool isBlankOrLineBreak(char32_t c);

// `text` without the blanks (or blanks and line breaks) at both ends,
// trimmed scalar by scalar. NBSP is a blank; a line feed is only a line break.
std::string trimBlanks(std::string_view text);
std::string trimBlanksAndLineBreaks(std::string_view text);

// ---- Character properties (of one scalar) ---------------------------------------

bool isWhiteSpace(char32_t c);  // the White_Space property
bool isAlphabetic(char32_t c);  // the Alphabetic property
bool isUppercase(char32_t c);   // the Uppercase property
bool isNumeric(char32_t c);     // Numeric_Type other than None
bool isFormat(char32_t c);      // general category Cf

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
    Range range;                              // the whole match
    std::vector<std::optional<Range>> groups;  // capture groups 1..n; absent when unmatched
    std::vector<std::optional<std::string>> groupTexts;  // their UTF-8 texts
    std::string text;                         // the whole match as UTF-8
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
