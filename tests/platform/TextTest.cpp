/*
 * Pins down how the Text functions treat UTF-8 strings: repair of ill-formed bytes, grapheme
 * clusters, normal forms, canonical and caseless comparison, trimming, scalar properties and
 * regular expressions. Most tests run a table through one function and then through its
 * counterparts, so that related functions must agree on the same input. Two tests build
 * pseudo-random texts from fixed seeds, one checking segmentation against ICU and the other
 * checking invariants. One fixture changes the process-wide locale and puts it back afterwards,
 * and the last test shares one compiled pattern between threads.
 */
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include <clocale>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "TracemarkCore/platform/Text.h"

namespace tracemark {
namespace {

// Reduces a comparison result to -1, 0 or 1, since the tests rely only on its sign: for v = -7
// this is 0 - 1 = -1.
int signOf(int v) { return (v > 0) - (v < 0); }

// The number of U+FFFD depends on how far a sequence stays well-formed. F0 9F 98 could still begin
// a valid character, so the three bytes give one replacement; F4 cannot be followed by 90, so each
// byte of F4 90 80 80 gives its own. Literals are split before "A" because A is a hex digit and
// would otherwise join the escape.
TEST(TextTest, RepairReplacesEachMaximalIllFormedSubsequenceOnce) {
  struct Case {
    const char* name;
    std::string in;
    std::string repaired;
  } cases[] = {
      {"well-formed text is kept", "a\u00e9\U0001F600", "a\u00e9\U0001F600"},
      {"truncated four-byte sequence is one subpart",
       "\xF0\x9F\x98"
       "A",
       "\uFFFD"
       "A"},
      {"overlong C0 AF is two", "\xC0\xAF", "\uFFFD\uFFFD"},
      {"encoded surrogate is three", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF is four", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"truncated three-byte sequence at the end", "x\xE2\x82", "x\uFFFD"},
      {"lone continuation byte", "a\x80z", "a\uFFFDz"},
      {"FF never starts a sequence", "\xFF\xFE", "\uFFFD\uFFFD"},
      {"a real U+FFFD is well-formed", "\uFFFD", "\uFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text::repairUtf8(c.in), c.repaired) << c.name;
    // A text is valid exactly when repair leaves it unchanged. The row with a real U+FFFD shows
    // that the replacement character itself must not be taken for damage.
    EXPECT_EQ(Text::isValidUtf8(c.in), c.in == c.repaired) << c.name;
    // Repair must always end in valid UTF-8, whatever went in.
    EXPECT_TRUE(Text::isValidUtf8(Text::repairUtf8(c.in))) << c.name;
    // Readers see the same scalars as the repair.
    EXPECT_EQ(Text::scalars(c.in), Text::scalars(c.repaired)) << c.name;
    // Conversion to UTF-16 must make the same replacements as the repair, so the round trip gives
    // the repaired text and not the original bytes.
    EXPECT_EQ(Text::fromUtf16(Text::toUtf16(c.in)), c.repaired) << c.name;
  }
}

// isAscii reads eight bytes at a time, then the rest one by one: a byte at
// or past 0x80 must count wherever it falls.
TEST(TextTest, IsAsciiSeesEveryByte) {
  // The lengths are chosen around the eight-byte step. Nine DEL bytes fill one word and leave one
  // byte over, so 0x7F has to pass on both paths, while "abcdefg\x80" puts the high byte at index
  // 7, the last place in the first word.
  struct Case {
    const char* name;
    std::string text;
    bool ascii;
  } cases[] = {
      {"empty", "", true},
      {"short", "abc", true},
      {"DEL, the last ASCII byte", std::string(9, '\x7F'), true},
      {"sixteen bytes, two whole words", "0123456789abcdef", true},
      {"first byte of a word", std::string("\xC3\xA9") + "abcdefgh", false},
      {"last byte of the first word", "abcdefg\x80", false},
      {"first byte after the words", "abcdefgh\x80", false},
      {"last byte of a long tail", "abcdefghijklmno\xFF", false},
      {"a decomposed accent after a word", "a_long_key_e\xCC\x81", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Text::isAscii(c.text), c.ascii) << c.name;
}

TEST(TextTest, ScalarsAndUtf16Units) {
  const std::string text = "a\U0001F600\u00e9";
  EXPECT_EQ(Text::scalars(text), (std::u32string{U'a', 0x1F600, 0xE9}));
  // One unit each for a and e acute and a surrogate pair for U+1F600 make 1 + 2 + 1 = 4.
  EXPECT_EQ(Text::utf16Length(text), 4u);
  EXPECT_EQ(Text::toUtf16(text), u"a\U0001F600\u00e9");
  EXPECT_EQ(Text::fromScalars(Text::scalars(text)), text);
  // The truncated sequence counts as one U+FFFD, which is one unit, and A adds the second.
  EXPECT_EQ(Text::utf16Length("\xF0\x9F\x98"
                              "A"),
            2u);

  // The x also ends the first hex escape, as it is not a hex digit.
  EXPECT_EQ(Text::fromUtf16(u"\xD800x\xDC00"), "\uFFFDx\uFFFD");  // lone surrogates
  // Surrogate values and values above U+10FFFF are not scalars, so each is replaced on encoding
  // instead of producing ill-formed UTF-8.
  EXPECT_EQ(Text::fromScalars(std::u32string{0xD800, 0x110000, U'k'}), "\uFFFD\uFFFDk");

  // Only an empty text has no first scalar. Ill-formed input still has one, U+FFFD, so callers
  // cannot use nullopt to detect bad bytes.
  EXPECT_EQ(Text::firstScalar(""), std::nullopt);
  EXPECT_EQ(Text::firstScalar("\U0001F600!"), char32_t{0x1F600});
  EXPECT_EQ(Text::firstScalar("\xC0\xAF"), char32_t{0xFFFD});
}

// Boundaries are byte offsets into the text as given, not into its repaired form: the truncated
// sequence F0 9F 98 ends at 3, although its U+FFFD would also take three bytes, and a lone FF ends
// one byte after it starts. The list begins with 0 and ends with the size of the text.
TEST(TextTest, GraphemeClusters) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<size_t> boundaries;
  } cases[] = {
      {"empty", "", {0}},
      {"ASCII", "ab", {0, 1, 2}},
      {"CR LF is one", "a\r\nb", {0, 1, 3, 4}},
      {"CR CR LF is two", "\r\r\n", {0, 1, 3}},
      {"LF CR is two", "\n\r", {0, 1, 2}},
      {"base and combining mark", "e\u0301x", {0, 3, 4}},
      {"emoji ZWJ family", "\U0001F468\u200D\U0001F469\u200D\U0001F467", {0, 18}},
      {"two flags", "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", {0, 8, 16}},
      {"Hangul jamo L V T", "\u1100\u1161\u11A8", {0, 9}},
      {"mark after a line feed stands alone", "\n\u0301", {0, 1, 3}},
      {"ill-formed bytes count as one U+FFFD each",
       "\xF0\x9F\x98"
       "A",
       {0, 3, 4}},
      {"a mark extends an ill-formed byte", "a\xFF\u0301", {0, 1, 4}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text::graphemeBoundaries(c.text), c.boundaries) << c.name;
    // n clusters have n + 1 boundaries. An empty text has the single boundary 0 and so a count of
    // 0.
    EXPECT_EQ(Text::graphemeCount(c.text), c.boundaries.size() - 1) << c.name;
    // Walking back from the end finds the same last cluster.
    const size_t last = c.boundaries.size() > 1 ? c.boundaries[c.boundaries.size() - 2] : 0;
    EXPECT_EQ(Text::lastGrapheme(c.text), c.text.substr(last)) << c.name;
  }
  // The length counts clusters, so 2 takes a and the whole CR LF, three bytes. A length beyond the
  // end gives the whole text.
  EXPECT_EQ(Text::graphemePrefix("a\r\nb", 2), "a\r\n");
  EXPECT_EQ(Text::graphemePrefix("e\u0301x", 1), "e\u0301");
  EXPECT_EQ(Text::graphemePrefix("ab", 5), "ab");
  EXPECT_EQ(Text::graphemePrefix("ab", 0), "");
  EXPECT_EQ(Text::graphemes("e\u0301\r\n\U0001F1EB\U0001F1F7"),
            (std::vector<std::string>{"e\u0301", "\r\n", "\U0001F1EB\U0001F1F7"}));
}

// Covers composition, decomposition, reordering of marks and the algorithmic Hangul mappings. The
// ASCII row must come back as it went in.
TEST(TextTest, NormalForms) {
  EXPECT_EQ(Text::nfc("e\u0301"), "\u00e9");
  EXPECT_EQ(Text::nfd("\u00e9"), "e\u0301");
  EXPECT_EQ(Text::nfc("\u212B"), "\u00c5");                // ANGSTROM SIGN is a singleton
  // The dot below has combining class 220 and the acute 230, so the dot moves in front.
  EXPECT_EQ(Text::nfd("q\u0301\u0323"), "q\u0323\u0301");  // marks in canonical order
  EXPECT_EQ(Text::nfc("\uAC00"), "\uAC00");
  EXPECT_EQ(Text::nfd("\uAC00"), "\u1100\u1161");
  EXPECT_EQ(Text::nfc("plain"), "plain");
  // The U+FFFD now stands between e and the accent, which keeps the two from composing to U+00E9.
  EXPECT_EQ(Text::nfc("e\xFF\u0301"), "e\uFFFD\u0301");  // repaired, then normalised
}

// Equality, order and hash must rest on the same equivalence, or the containers keyed by them
// would lose or duplicate entries. So each row goes through all of them.
TEST(TextTest, CanonicalEqualityOrderAndHash) {
  struct Case {
    const char* name;
    std::string a, b;
    int order;  // sign of canonicalCompare(a, b)
  } cases[] = {
      {"NFC and NFD of e acute", "caf\u00e9", "cafe\u0301", 0},
      {"Angstrom sign and A ring", "\u212B", "A\u030A", 0},
      {"marks in either order", "q\u0301\u0323", "q\u0323\u0301", 0},
      {"Hangul syllable and jamo", "\uAC00", "\u1100\u1161", 0},
      {"identical ASCII", "abc", "abc", 0},
      {"ASCII order", "abc", "abd", -1},
      {"prefix sorts first", "ab", "abc", -1},
      // Raw bytes put "e\u0301" before "f"; its NFC form U+00E9 comes after.
      {"decomposed text orders by its composed form", "e\u0301", "f", 1},
      // UTF-16 order would put U+1F600 (D83D DE00) before U+FF61.
      {"scalar order, not UTF-16 order", "\uFF61", "\U0001F600", -1},
      {"e and e acute differ", "e", "\u00e9", -1},
      {"upper case is not equal", "A", "a", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text::canonicallyEqual(c.a, c.b), c.order == 0) << c.name;
    EXPECT_EQ(signOf(Text::canonicalCompare(c.a, c.b)), c.order) << c.name;
    // Swapping the arguments must flip the sign, as an ordered container needs; equal texts stay
    // at 0 both ways.
    EXPECT_EQ(signOf(Text::canonicalCompare(c.b, c.a)), -c.order) << c.name;
    // Only equal texts are bound to share a hash. Unequal ones may collide, so nothing is asserted
    // about them.
    if (c.order == 0) {
      EXPECT_EQ(Text::canonicalHash(c.a), Text::canonicalHash(c.b)) << c.name;
    }
  }
}

// The five keys fall into three classes: two spellings of e acute at the end of the word, two of A
// with ring, and the plain "cafe". Each map must hold one entry per class and count its spellings
// together.
TEST(TextTest, CanonicalKeysMergeEquivalentTexts) {
  std::map<std::string, int, Text::CanonicalLess> ordered;
  std::unordered_map<std::string, int, Text::CanonicalHash, Text::CanonicalEqual> hashed;
  for (const char* key : {"caf\u00e9", "cafe\u0301", "\u212B", "\u00c5", "cafe"}) {
    ++ordered[key];
    ++hashed[key];
  }
  EXPECT_EQ(ordered.size(), 3u);
  EXPECT_EQ(hashed.size(), 3u);
  EXPECT_EQ(ordered.at("caf\u00e9"), 2);
  // This spelling was never inserted. The lookup works only if the hash and the equality both
  // treat it as U+212B and U+00C5.
  EXPECT_EQ(hashed.at("A\u030A"), 2);
  // Plain e (65) sorts before U+00E9, and c (63) before U+00C5, so "cafe" comes first.
  EXPECT_EQ(ordered.begin()->first, "cafe");
}

TEST(TextTest, PrefixAndSuffixMatchOnlyWholeClustersUnderEquivalence) {
  struct Case {
    const char* name;
    std::string text, affix;
    bool prefix, suffix;
  } cases[] = {
      {"empty affix", "abc", "", true, true},
      {"empty text and affix", "", "", true, true},
      {"affix longer than text", "abc", "xabc", false, false},
      {"ASCII", "abcab", "ab", true, true},
      {"whole text", "abc", "abc", true, true},
      {"base without its mark", "e\u0301x", "e", false, false},
      {"composed affix of decomposed text", "e\u0301xe\u0301", "\u00e9", true, true},
      {"decomposed affix of composed text", "\u00e9x\u00e9", "e\u0301", true, true},
      {"composed letter does not begin with its base", "\u00e9", "e", false, false},
      {"lone mark is not a suffix", "xe\u0301", "\u0301", false, false},
      {"marks in the other canonical order", "q\u0301\u0323", "q\u0323\u0301", true, true},
      {"CR of a CR LF", "\r\n", "\r", false, false},
      {"LF of a CR LF", "a\r\n", "\n", false, false},
      {"whole CR LF", "\r\na\r\n", "\r\n", true, true},
      {"half a flag", "\U0001F1EB\U0001F1F7", "\U0001F1EB", false, false},
      {"first of two flags", "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", "\U0001F1EB\U0001F1F7",
       true, false},
      // Regional indicators pair from the start of the text, not from its end.
      {"last two of three flags", "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA\U0001F1EE\U0001F1F9",
       "\U0001F1E9\U0001F1EA\U0001F1EE\U0001F1F9", false, true},
      {"indicators across a flag boundary", "x\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA",
       "\U0001F1F7\U0001F1E9\U0001F1EA", false, false},
      {"ill-formed bytes as whole clusters",
       "\xFF"
       "a\xC0",
       "\uFFFD"
       "a",
       true, false},
      {"affix spanning clusters", "\u00e9\u00e8z", "e\u0301e\u0300", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text::hasPrefix(c.text, c.affix), c.prefix) << c.name;
    // In the three-flag row the suffix starts at byte 8, where the second flag begins, so it
    // matches. In the row after it the affix would start in the middle of a flag, so it does not.
    EXPECT_EQ(Text::hasSuffix(c.text, c.affix), c.suffix) << c.name;
  }
}

// The same rule as for prefixes, at any position. An empty needle counts as contained, whereas
// CanonicalFinder returns nothing for an empty target.
TEST(TextTest, ContainsMatchesOnlyWholeClustersUnderEquivalence) {
  struct Case {
    const char* name;
    std::string text, needle;
    bool contains;
  } cases[] = {
      {"empty needle", "abc", "", true},
      {"empty text", "", "a", false},
      {"ASCII inside", "xabcx", "abc", true},
      {"ASCII later occurrence", "abxab", "xa", true},
      {"absent", "abc", "cb", false},
      {"base without its mark", "cafe\u0301s", "cafe", false},
      {"composed needle in decomposed text", "le cafe\u0301 ici", "\u00e9 i", true},
      {"decomposed needle in composed text", "le caf\u00e9 ici", "fe\u0301", true},
      {"composed letter does not hold its base", "caf\u00e9", "e", false},
      {"lone mark", "cafe\u0301", "\u0301", false},
      {"marks in the other canonical order", "xq\u0301\u0323y", "q\u0323\u0301", true},
      {"CR of a CR LF", "a\r\nb", "\r", false},
      {"LF of a CR LF", "a\r\nb", "\nb", false},
      {"whole CR LF", "a\r\nb", "a\r\n", true},
      {"half a flag", "x\U0001F1EB\U0001F1F7", "\U0001F1F7", false},
      {"a second try finds a whole run", "e\u0301e", "e", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Text::contains(c.text, c.needle), c.contains) << c.name;
}

// Two kinds of position are in use and must not be mixed: offset, isSeam and find work in bytes of
// the decomposed text, while size, at and indexOf work in clusters. Here the decomposed text has 8
// bytes but 6 clusters.
TEST(TextTest, CharactersAnswerOnWholeDecomposedClusters) {
  constexpr size_t npos = Text::Characters::npos;
  const Text::Characters composed("caf\u00e9 x");
  EXPECT_EQ(composed.decomposed(), "cafe\u0301 x");
  ASSERT_EQ(composed.size(), 6u);
  EXPECT_EQ(composed.at(3), "e\u0301");
  // Cluster 4 is the space. It follows c, a and f at one byte each and e with its accent at three,
  // so it starts at byte 6.
  EXPECT_EQ(composed.offset(4), 6u);
  EXPECT_TRUE(composed.isSeam(3));
  EXPECT_FALSE(composed.isSeam(4));  // inside "e\u0301"
  // The end of the text, byte 8, is a seam too; a position past it is not one and gives false.
  EXPECT_TRUE(composed.isSeam(8));
  EXPECT_FALSE(composed.isSeam(9));
  EXPECT_EQ(composed.find("e"), npos);
  EXPECT_EQ(composed.find("e\u0301"), 3u);
  // The search includes its start offset: x is at byte 7, so starting there finds it and starting
  // at 8 does not.
  EXPECT_EQ(composed.find("x", 7), 7u);
  EXPECT_EQ(composed.find("x", 8), npos);
  EXPECT_TRUE(composed.beginsWith("caf"));
  EXPECT_FALSE(composed.beginsWith("cafe"));
  // The same x that find puts at byte 7 is cluster 5.
  EXPECT_EQ(composed.indexOf("x"), 5u);
  EXPECT_EQ(composed.indexOf("e"), npos);
  EXPECT_EQ(composed.indexOf("e\u0301", 4), npos);

  // ASCII text is not always one byte per cluster: CR LF takes two, so b is cluster 2 although it
  // is byte 3.
  const Text::Characters ascii("a\r\nb");
  ASSERT_EQ(ascii.size(), 3u);
  EXPECT_EQ(ascii.at(1), "\r\n");
  EXPECT_EQ(ascii.find("\n"), npos);
  EXPECT_EQ(ascii.indexOf("b", 1), 2u);

  const Text::Characters plain("abca");
  EXPECT_EQ(plain.size(), 4u);
  EXPECT_EQ(plain.indexOf("a", 1), 3u);
  // A start equal to the size is allowed and finds nothing.
  EXPECT_EQ(plain.indexOf("a", 4), npos);
  EXPECT_EQ(plain.find("ca"), 2u);

  // With no clusters, 0 is both start and end, so it is still a seam, and an empty prefix still
  // matches.
  const Text::Characters empty("");
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_TRUE(empty.isSeam(0));
  EXPECT_TRUE(empty.beginsWith(""));
  EXPECT_EQ(empty.indexOf("a"), npos);
}

// Text of scalars below U+0300 is segmented without ICU's break rules, so it
// must agree with them: controls, the soft hyphen, CR LF, the copyright sign
// (an emoji base), Latin letters and spacing modifiers.
TEST(TextTest, SegmentationBelowTheMarksAgreesWithIcu) {
  // Each fragment is one scalar below U+0300, hence one UTF-16 unit and one or two UTF-8 bytes.
  // The offset table below depends on this; a fragment from U+0800 upwards would break its step of
  // 1 or 2.
  const char* fragments[] = {"a", "Z", "\r", "\n", "\x01", "\u007f", "\u0085", "\u00ad",
                             "\u00a0", "\u00a9", "\u00e9", "\u0100", "\u02b0", "\u02ff"};
  UErrorCode status = U_ZERO_ERROR;
  // The root locale keeps the reference boundaries independent of the machine's settings.
  std::unique_ptr<icu::BreakIterator> icu(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  ASSERT_TRUE(U_SUCCESS(status));
  // The fixed seed makes a failing text come up again on the next run with the same standard
  // library.
  std::mt19937 random(20240612);
  std::uniform_int_distribution<size_t> pick(0, std::size(fragments) - 1);
  for (int n = 0; n < 300; ++n) {
    std::string text;
    std::vector<size_t> utf8Offset{0};  // of each UTF-16 unit; every scalar here is one unit
    for (int k = 0; k < 10; ++k) {
      text += fragments[pick(random)];
      while (utf8Offset.back() < text.size()) {
        size_t i = utf8Offset.back();
        i += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : 2;
        utf8Offset.push_back(i);
      }
    }
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    // The iterator walks over this string, so it has to stay alive until the loop below is done.
    icu->setText(unicode);
    std::vector<size_t> expected;
    for (int32_t b = icu->first(); b != icu::BreakIterator::DONE; b = icu->next()) {
      // ICU reports boundaries in UTF-16 units, and the table turns them into the byte offsets
      // that graphemeBoundaries returns. The final boundary equals the number of units, which is
      // why the table needs its extra entry.
      expected.push_back(utf8Offset[static_cast<size_t>(b)]);
    }
    EXPECT_EQ(Text::graphemeBoundaries(text), expected) << text;
  }
}

// Texts stitched from fragments that stress segmentation and normalisation,
// including ill-formed bytes.
std::vector<std::string> generatedTexts() {
  // No fragment begins with a continuation byte, so a truncated sequence stays ill-formed whatever
  // follows it. Marks, joiners, flag halves and jamo, on the other hand, can merge with their
  // neighbours and move the boundaries.
  const char* fragments[] = {
      "a",      "Z",      " ",        "\r",           "\n",           "\u0301",
      "\u0323", "\u00e9", "\u212B",   "\U0001F1EB",   "\U0001F1F7",   "\u200D",
      "\u1100", "\u1161", "\u11A8",   "\U0001F468",   "\u00a0",       "\u00df",
      "\xFF",   "\xC0",   "\xE2\x82", "\xF0\x9F\x98", "\xED\xA0\x80", "\u0130",
  };
  std::mt19937 random(20240611);
  std::uniform_int_distribution<size_t> pick(0, std::size(fragments) - 1);
  // Length 0 is included, so the empty text can turn up among the results.
  std::uniform_int_distribution<int> length(0, 8);
  std::vector<std::string> out;
  for (int n = 0; n < 400; ++n) {
    std::string text;
    for (int k = length(random); k > 0; --k) text += fragments[pick(random)];
    out.push_back(text);
  }
  return out;
}

// Checks laws that hold for any input, so no expected values are written down. A failure prints
// the text, and for clusters also the boundary index, which is enough to rebuild the case.
TEST(TextTest, GeneratedTextsKeepTheInvariants) {
  for (const std::string& text : generatedTexts()) {
    const std::string repaired = Text::repairUtf8(text);
    ASSERT_TRUE(Text::isValidUtf8(repaired)) << text;
    // Taken on the unrepaired text, because the cuts below are made in its own bytes.
    const std::vector<size_t> bounds = Text::graphemeBoundaries(text);
    ASSERT_EQ(bounds.front(), 0u) << text;
    ASSERT_EQ(bounds.back(), text.size()) << text;
    // Strictly rising boundaries mean that no cluster is empty and none is listed twice. For an
    // empty text the only boundary is 0 and the loop does nothing.
    for (size_t k = 1; k < bounds.size(); ++k) ASSERT_LT(bounds[k - 1], bounds[k]) << text;
    // Each whole-cluster prefix and suffix matches, also in the other normal form.
    for (size_t k = 0; k < bounds.size(); ++k) {
      // At k = 0 the head is empty and the tail is the whole text; at the last boundary it is the
      // reverse. Both extremes have to match as well.
      const std::string head = text.substr(0, bounds[k]);
      const std::string tail = text.substr(bounds[k]);
      EXPECT_TRUE(Text::hasPrefix(text, head)) << text << " / " << k;
      // Normalising also repairs, so for ill-formed input this compares raw bytes in the text with
      // U+FFFD in the prefix.
      EXPECT_TRUE(Text::hasPrefix(text, Text::nfc(head))) << text << " / " << k;
      EXPECT_TRUE(Text::hasSuffix(text, Text::nfd(tail))) << text << " / " << k;
      // Tries each run of neighbouring clusters, starting with the empty run at m = k.
      for (size_t m = k; m < bounds.size(); ++m) {
        const std::string run = text.substr(bounds[k], bounds[m] - bounds[k]);
        EXPECT_TRUE(Text::contains(text, run)) << text << " / " << k << "-" << m;
        EXPECT_TRUE(Text::contains(text, Text::nfc(run))) << text << " / " << k << "-" << m;
      }
    }
    EXPECT_TRUE(Text::canonicallyEqual(text, Text::nfd(text))) << text;
    EXPECT_EQ(Text::canonicalCompare(Text::nfc(text), Text::nfd(text)), 0) << text;
    EXPECT_EQ(Text::canonicalHash(text), Text::canonicalHash(Text::nfc(text))) << text;
    // Mapping can change the letters and not just their case: sharp s becomes SS in upper case and
    // stays in lower case. Folding takes both to ss, so the two results still compare equal.
    EXPECT_TRUE(Text::caseInsensitiveEqual(Text::upper(text), Text::lower(text))) << text;
    EXPECT_EQ(Text::utf16Length(text), Text::toUtf16(text).size()) << text;
    // Going through scalars loses the ill-formed bytes, so the result is the repaired text and not
    // the input.
    EXPECT_EQ(Text::fromScalars(Text::scalars(text)), repaired) << text;
  }
}

// Sets the process locale (C library and ICU's default) to Turkish for one
// test, where the dotted and dotless i map differently.
class TurkishLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // A null argument only asks for the current locale. The answer is copied because a later
    // setlocale call may overwrite the string it points to.
    if (const char* old = std::setlocale(LC_ALL, nullptr)) oldLocale_ = old;
    std::setlocale(LC_ALL, "tr_TR.UTF-8");  // may be missing; ICU's default still changes
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("tr_TR", &status);
  }
  void TearDown() override {
    // Both settings belong to the whole process, so leaving them Turkish would affect the tests
    // that run afterwards.
    std::setlocale(LC_ALL, oldLocale_.c_str());
    UErrorCode status = U_ZERO_ERROR;
    // Null makes ICU take the system's default locale again.
    uloc_setDefault(nullptr, &status);
  }

 private:
  // Used if the query in SetUp returns null; "C" is the locale in which a program starts.
  std::string oldLocale_ = "C";
};

TEST_F(TurkishLocale, CaseMappingUsesTheRootLocale) {
  struct Case {
    const char* in;
    const char* upper;
    const char* lower;
    const char* folded;
  } cases[] = {
      {"I", "I", "i", "i"},
      {"i", "I", "i", "i"},
      {"\u0131", "I", "\u0131", "\u0131"},                   // dotless i
      {"\u0130", "\u0130", "i\u0307", "i\u0307"},            // dotted capital I
      {"stra\u00dfe", "STRASSE", "stra\u00dfe", "strasse"},  // full mappings
      {"\u039F\u0394\u039F\u03A3", "\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2",
       "\u03BF\u03B4\u03BF\u03C3"},  // final sigma when lowering, not when folding
      {"Mixed ASCII 42", "MIXED ASCII 42", "mixed ascii 42", "mixed ascii 42"},
      // The bytes next to the letters ('@', '[', '`', '{') stay as they are.
      {"@AZ[`az{\t", "@AZ[`AZ{\t", "@az[`az{\t", "@az[`az{\t"},
      {"\xC0\xAF", "\uFFFD\uFFFD", "\uFFFD\uFFFD", "\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text::upper(c.in), c.upper) << c.in;
    EXPECT_EQ(Text::lower(c.in), c.lower) << c.in;
    // Folding is not the same as lowering. It gives one sigma wherever the letter stands, so a
    // word-final sigma can match an inner one, and it expands sharp s. Dotless i folds to itself,
    // although its upper case is I.
    EXPECT_EQ(Text::caseFold(c.in), c.folded) << c.in;
  }
}

// Composing first gives both spellings of an accented name the same key. Accents are kept, and
// full folding can change the length, as with sharp s.
TEST(TextTest, FileNameKeysFoldComposedForms) {
  struct Case {
    const char* name;
    const char* key;
  } cases[] = {
      {"Docs", "docs"},
      {"R\u00c9SUM\u00c9", "r\u00e9sum\u00e9"},
      {"Re\u0301sume\u0301", "r\u00e9sum\u00e9"},  // composed first, then folded
      {"Stra\u00dfe", "strasse"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text::fileNameKey(c.name), c.key) << c.name;
    // The direct test has to agree with building the key and comparing it.
    EXPECT_TRUE(Text::hasFileNameKey(c.name, c.key)) << c.name;
  }
  // The name is folded but the key is taken as it is. That is why "Docs" is no key even for
  // "docs", and why a key with sharp s cannot match: the folded name holds ss.
  struct Miss {
    const char* name;
    const char* key;
  } misses[] = {
      {"Docs", "doc"},   // shorter key
      {"docs", "Docs"},  // a key is always folded: capitals never match
      {"Docs", "docs "}, {"R\u00c9SUM\u00c9", "resume"}, {"Stra\u00dfe", "stra\u00dfe"},
  };
  for (const Miss& m : misses) EXPECT_FALSE(Text::hasFileNameKey(m.name, m.key)) << m.name;
}

TEST(TextTest, CaseInsensitiveComparisonFoldsUnderEquivalence) {
  struct Case {
    const char* name;
    std::string a, b;
    int order;
  } cases[] = {
      {"ASCII", "Hello", "hELLO", 0},
      {"sharp s folds to ss", "Stra\u00dfe", "STRASSE", 0},
      {"composed and decomposed capitals", "\u00c9T\u00c9", "e\u0301te\u0301", 0},
      {"dotted capital I folds to i and a dot", "\u0130", "i\u0307", 0},
      {"dotless i is not i", "\u0131", "I", 1},
      {"folding comes before ordering", "apple", "Banana", -1},
      {"ASCII prefix", "ab", "AbC", -1},
      {"different letters", "b", "A", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text::caseInsensitiveEqual(c.a, c.b), c.order == 0) << c.name;
    EXPECT_EQ(signOf(Text::caseInsensitiveCompare(c.a, c.b)), c.order) << c.name;
    EXPECT_EQ(signOf(Text::caseInsensitiveCompare(c.b, c.a)), -c.order) << c.name;
  }
}

TEST(TextTest, TrimmingSets) {
  // The second flag covers both groups, and the expectation for isLineBreak is derived from the
  // two: a line feed is false, true and thus a line break, while a space is true, true and thus
  // not.
  struct Case {
    char32_t c;
    bool blank, blankOrLineBreak;
  } scalars[] = {
      {U' ', true, true},     {U'\t', true, true},  {0x00A0, true, true},  {0x3000, true, true},
      {0x202F, true, true},   {U'\n', false, true}, {U'\r', false, true},  {0x0B, false, true},
      {0x0C, false, true},    {0x85, false, true},  {0x2028, false, true}, {0x2029, false, true},
      {0x200B, false, false}, {0x1C, false, false}, {U'x', false, false},  {0xFEFF, false, false},
  };
  for (const Case& c : scalars) {
    EXPECT_EQ(Text::isBlank(c.c), c.blank) << std::hex << uint32_t(c.c);
    EXPECT_EQ(Text::isBlankOrLineBreak(c.c), c.blankOrLineBreak) << std::hex << uint32_t(c.c);
    // No scalar is both a blank and a line break.
    EXPECT_EQ(Text::isLineBreak(c.c), c.blankOrLineBreak && !c.blank) << std::hex << uint32_t(c.c);
  }

  struct TrimCase {
    const char* name;
    std::string in, blanks, blanksAndLineBreaks;
  } texts[] = {
      {"NBSP trimmed, newline kept", "\u00a0\nx\n\t", "\nx\n", "x"},
      {"inner blanks kept", " a \u00a0 b ", "a \u00a0 b", "a \u00a0 b"},
      {"only blanks", " \t\u3000", "", ""},
      {"line separators", "\u2028x\u0085\r\n", "\u2028x\u0085\r\n", "x"},
      {"zero width space is no blank", "\u200bx ", "\u200bx", "\u200bx"},
      {"ill-formed bytes stop trimming", " \xFF ", "\xFF", "\xFF"},
      {"empty", "", "", ""},
  };
  // Trimming stops at the first scalar outside the set, from either end. In the first row
  // trimBlanks removes the no-break space and the tab and stops at the line feeds. Ill-formed
  // bytes are kept as they are, not repaired.
  for (const TrimCase& c : texts) {
    EXPECT_EQ(Text::trimBlanks(c.in), c.blanks) << c.name;
    EXPECT_EQ(Text::trimBlanksAndLineBreaks(c.in), c.blanksAndLineBreaks) << c.name;
  }

  // Any set, scalar by scalar: a quote before a combining mark goes, the mark stays.
  const auto quote = [](char32_t c) { return c == U'"' || c == U'<' || c == U'>'; };
  // From the front < and the quote go, from the back > and the quote. The quote between a and b is
  // shielded by the letters and stays.
  EXPECT_EQ(Text::trimWhere("<\"a\"b\">", quote), "a\"b");
  EXPECT_EQ(Text::trimWhere("\"\u0301x", quote), "\u0301x");
  // When every scalar is in the set the two ends meet and nothing is left.
  EXPECT_EQ(Text::trimWhere("\"<\"", quote), "");
  EXPECT_EQ(Text::trimWhere("", quote), "");
}

// Each row lists what the predicates must say about the first scalar only; the b in "Ab" and the x
// after the no-break space play no part. The properties are separate from the category: U+0085 and
// ESC are both Cc, but only the first is white space.
TEST(TextTest, PropertiesOfTheFirstScalar) {
  struct Case {
    std::string text;
    bool whiteSpace, alphabetic, uppercase, numeric, format;
    const char* category;
  } cases[] = {
      {"Ab", false, true, true, false, false, "Lu"},
      {"a", false, true, false, false, false, "Ll"},
      {"5", false, false, false, true, false, "Nd"},
      {"\u00bd", false, false, false, true, false, "No"},
      // Letter-like numbers: u_isupper and u_isdigit say no to these.
      {"\u2167", false, true, true, true, false, "Nl"},
      {"\u4e09", false, true, false, true, false, "Lo"},
      {"\u00a0x", true, false, false, false, false, "Zs"},
      {"\u0085", true, false, false, false, false, "Cc"},
      {"\x1b", false, false, false, false, false, "Cc"},
      {"\x7f", false, false, false, false, false, "Cc"},
      {"\u2028", true, false, false, false, false, "Zl"},
      {"\u200b", false, false, false, false, true, "Cf"},
      {"\ufeff", false, false, false, false, true, "Cf"},
      {"\u0301", false, false, false, false, false, "Mn"},
      {"\U0001F600", false, false, false, false, false, "So"},
  };
  for (const Case& c : cases) {
    const std::optional<char32_t> first = Text::firstScalar(c.text);
    // Stops the test here, because the lines below dereference the value.
    ASSERT_TRUE(first.has_value()) << c.text;
    EXPECT_EQ(Text::isWhiteSpace(*first), c.whiteSpace) << c.text;
    EXPECT_EQ(Text::isAlphabetic(*first), c.alphabetic) << c.text;
    EXPECT_EQ(Text::isUppercase(*first), c.uppercase) << c.text;
    EXPECT_EQ(Text::isNumeric(*first), c.numeric) << c.text;
    EXPECT_EQ(Text::isFormat(*first), c.format) << c.text;
    // The category is a C string, so it is wrapped in std::string to compare characters and not
    // pointers.
    EXPECT_EQ(Text::isControl(*first), std::string(c.category) == "Cc") << c.text;
    EXPECT_EQ(Text::generalCategory(*first), c.category) << c.text;
  }
  // The last code point is a noncharacter, which counts as unassigned.
  EXPECT_EQ(Text::generalCategory(0x10FFFF), "Cn");
}

// A bad pattern is reported by an empty optional, so callers must check before use. The samples
// are an open group, an open set, a repeat whose maximum is below its minimum, and a lone
// backslash. An empty pattern is valid.
TEST(TextTest, RegexRejectsPatternsThatDoNotCompile) {
  for (const char* pattern : {"(", "[a-", "a{2,1}", "\\"}) {
    EXPECT_FALSE(Text::Regex::make(pattern).has_value()) << pattern;
  }
  EXPECT_TRUE(Text::Regex::make("").has_value());
}

TEST(TextTest, RegexRangesAreInUtf16Units) {
  const auto re = Text::Regex::make("(\\d+)-(x)?");
  ASSERT_TRUE(re.has_value());
  // U+1F600 takes two units and four bytes; e acute one unit and two bytes.
  const auto m = re->firstMatch("\U0001F600\u00e912-y");
  ASSERT_TRUE(m.has_value());
  // The emoji fills units 0 and 1 and e acute unit 2, so 12- covers units 3 to 5. In bytes it
  // would start at 6.
  EXPECT_EQ(m->range.location, 3u);
  EXPECT_EQ(m->range.length, 3u);
  EXPECT_EQ(m->text, "12-");
  // Groups do not include the whole match, so index 0 is the first pair of parentheses in the
  // pattern.
  ASSERT_EQ(m->groups.size(), 2u);
  ASSERT_TRUE(m->groups[0].has_value());
  EXPECT_EQ(m->groups[0]->location, 3u);
  EXPECT_EQ(m->groups[0]->length, 2u);
  EXPECT_EQ(m->groupTexts[0], "12");
  // The optional group took no part in the match. It keeps its place in both lists as an empty
  // optional, so later groups would not shift.
  EXPECT_FALSE(m->groups[1].has_value());
  EXPECT_FALSE(m->groupTexts[1].has_value());

  const auto b = Text::Regex::make("b");
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->firstMatch("\xFF"
                          "b")
                ->range.location,
            1u);  // one U+FFFD before it
  // The match is at unit 2 but byte 4, so the text comes out right only if units are converted to
  // bytes.
  EXPECT_EQ(b->firstMatch("\U0001F600b")->text, "b");
}

TEST(TextTest, RegexSearchWholeMatchAndAllMatches) {
  const auto digits = Text::Regex::make("\\d+");
  ASSERT_TRUE(digits.has_value());
  EXPECT_TRUE(digits->matchesWhole("123"));
  // The whole subject must match; digits at the start are not enough, while search accepts them
  // anywhere.
  EXPECT_FALSE(digits->matchesWhole("123a"));
  EXPECT_TRUE(digits->search("a123"));
  EXPECT_FALSE(digits->search("abc"));

  struct Span {
    size_t location, length;
    std::string text;
  };
  // The emoji takes units 2 and 3, so 22 starts at 4 and, after c at 6, 333 starts at 7.
  const std::vector<Span> expected = {{1, 1, "1"}, {4, 2, "22"}, {7, 3, "333"}};
  const std::vector<Text::Regex::Match> all = digits->allMatches("a1\U0001F60022c333");
  ASSERT_EQ(all.size(), expected.size());
  for (size_t k = 0; k < all.size(); ++k) {
    EXPECT_EQ(all[k].range.location, expected[k].location) << k;
    EXPECT_EQ(all[k].range.length, expected[k].length) << k;
    EXPECT_EQ(all[k].text, expected[k].text) << k;
  }

  // Empty matches advance instead of repeating.
  const auto empty = Text::Regex::make("x*");
  ASSERT_TRUE(empty.has_value());
  const std::vector<Text::Regex::Match> gaps = empty->allMatches("ab");
  // An empty match is found before a, before b and at the end of the text, at 0, 1 and 2.
  ASSERT_EQ(gaps.size(), 3u);
  for (size_t k = 0; k < gaps.size(); ++k) EXPECT_EQ(gaps[k].range.location, k);

  const auto ab = Text::Regex::make("ab");
  ASSERT_TRUE(ab.has_value());
  // A start position limits where a match may begin, but the reported location still counts from
  // the beginning of the subject.
  EXPECT_EQ(ab->firstMatch("abab", 1)->range.location, 2u);
  EXPECT_FALSE(ab->firstMatch("abab", 3).has_value());
  // A start far past the end gives no match, just like one with too little text left.
  EXPECT_FALSE(ab->firstMatch("abab", 99).has_value());
}

// Each pattern runs twice on the same subject, first with default options and then with one
// switched on, so the change in the result comes from that option alone.
TEST(TextTest, RegexOptions) {
  struct Case {
    const char* pattern;
    Text::Regex::Options options;
    const char* subject;
    bool found;
  } cases[] = {
      {"abc", {}, "xABC", false}, {"abc", {.caseInsensitive = true}, "xABC", true},
      {"a.b", {}, "a\nb", false}, {"a.b", {.dotAll = true}, "a\nb", true},
      {"^b$", {}, "a\nb", false}, {"^b$", {.multiline = true}, "a\nb", true},
  };
  for (const Case& c : cases) {
    const auto re = Text::Regex::make(c.pattern, c.options);
    ASSERT_TRUE(re.has_value()) << c.pattern;
    EXPECT_EQ(re->search(c.subject), c.found) << c.pattern << " in " << c.subject;
  }
}

// In a replacement, $1 and $2 insert groups and a backslash makes the next character literal: the
// C++ literal "\\$" is the two characters \$ and inserts a plain dollar sign. A subject without a
// match comes back as it was.
TEST(TextTest, RegexReplaceAll) {
  struct Case {
    const char* pattern;
    const char* subject;
    const char* replacement;
    const char* result;
  } cases[] = {
      {"(\\w+)@(\\w+)", "joe@host, ann@box", "$2 at $1", "host at joe, box at ann"},
      {"a", "\U0001F600a\U0001F600a", "\\$", "\U0001F600$\U0001F600$"},
      {"z", "abc", "y", "abc"},
      {"a", "banana", "$9", "banana"},  // no group 9: the subject comes back unchanged
  };
  for (const Case& c : cases) {
    const auto re = Text::Regex::make(c.pattern);
    ASSERT_TRUE(re.has_value()) << c.pattern;
    EXPECT_EQ(re->replaceAll(c.subject, c.replacement), c.result) << c.pattern;
  }
}

TEST(TextTest, SharedRegexAndSegmentationAcrossThreads) {
  const auto re = Text::Regex::make("\\p{L}+");
  ASSERT_TRUE(re.has_value());
  std::vector<std::thread> threads;
  // One counter per thread, created before any thread starts, so the vector never moves and no two
  // threads write the same element. That is why no lock is needed.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    // The index is captured by value because the loop changes it while the threads run; everything
    // else is shared by reference.
    threads.emplace_back([&, t] {
      const Text::Regex copy = *re;  // copies share the compiled pattern
      for (int k = 0; k < 200; ++k) {
        // The runs of letters are ab, the accented word and cd; the digits and spaces separate
        // them.
        if (copy.allMatches("ab 12 \u00e9t\u00e9 cd").size() != 3) ++failures[t];
        if (Text::graphemeCount("e\u0301\r\n\U0001F1EB\U0001F1F7") != 3) ++failures[t];
      }
    });
  }
  // All threads must finish before the counters are read, and before the locals they refer to go
  // out of scope.
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace tracemark
