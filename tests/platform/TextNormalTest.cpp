#include <gtest/gtest.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TracemarkCore/platform/Text.h"

// Canonical equivalence against ICU itself. Long runs of combining marks are
// put in canonical order outside ICU, so every text here is compared, byte
// for byte, with what ICU's own normalisers make of the repaired text, on both
// sides of the run length at which that happens.
namespace tracemark {
namespace {

int signOf(int v) { return (v > 0) - (v < 0); }

// ICU's form of `text`, which must be well-formed.
std::string icuForm(const icu::Normalizer2* (*instance)(UErrorCode&), std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = instance(status);
  std::string out;
  icu::StringByteSink<std::string> sink(&out);
  normalizer->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                            sink, nullptr, status);
  EXPECT_TRUE(U_SUCCESS(status));
  return out;
}

std::string icuNfc(std::string_view text) {
  return icuForm(&icu::Normalizer2::getNFCInstance, text);
}
std::string icuNfd(std::string_view text) {
  return icuForm(&icu::Normalizer2::getNFDInstance, text);
}

std::string repeat(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Non-starters of many combining classes, each row's classes beside it.
constexpr std::array kMarks = {
    U'\u0334',     U'\u093C', U'\u3099', U'\u094D',     U'\u05B0',  // 1 7 8 9 10
    U'\u05BF',     U'\u0651', U'\u0E38', U'\u0E48',     U'\u0F71',  // 23 33 103 107 129
    U'\u0F72',     U'\u0F80', U'\u0F74', U'\u0321',     U'\u031B',  // 130 130 132 202 216
    U'\U0001D165', U'\u302A', U'\u0316', U'\u0323',                 // 216 218 220 220
    U'\U0001D16D', U'\u302B', U'\u0301', U'\u0300',                 // 226 228 230 230
    U'\u0307',     U'\u0308', U'\u0313', U'\u0302',     U'\u0315',  // 230 230 230 230 232
    U'\u035C',     U'\u035D', U'\u0345', U'\U000110BA',             // 233 234 240 7
};

// Scalars without a starter at the front of their decomposition: pairs of
// marks (U+0344 to two of class 230, the Tibetan vowels to 129 then 130 or
// 132) and singletons of marks (U+0340, U+0341, U+0343).
constexpr std::array kDecomposeToMarks = {U'\u0344', U'\u0F73', U'\u0F75', U'\u0F81',
                                          U'\u0340', U'\u0341', U'\u0343'};

// Starters of every kind that composition treats apart: plain letters that
// compose with the marks above, letters with marks inside (U+1E69 is s with
// two marks, U+01D5 u with two, U+1F82 alpha with three), singletons (the
// Angstrom and ohm signs), Hangul syllables and jamo, characters that combine
// backward with the one before them (U+0CC2, U+0B3E, U+1161, U+11A8, U+0DCF,
// U+11127) and their partners, and U+FFFD.
constexpr std::array kStarters = {
    U'a',      U's',      U'u',      U'A',      U'\u00E9',     U'\u03C9',     U'\u1E69',
    U'\u01D5', U'\u1F82', U'\u212B', U'\u2126', U'\uAC00',     U'\uAC01',     U'\uD7A3',
    U'\u1100', U'\u1161', U'\u11A8', U'\u0CC6', U'\u0CC2',     U'\u0CD5',     U'\u0B47',
    U'\u0B3E', U'\u0B57', U'\u0DD9', U'\u0DCF', U'\U00011099', U'\U00011131', U'\U00011127',
    U'\u4E00', U'\u304B', U'\u0F40', U'\uFFFD',
};

// Ill-formed bytes, each repaired to one, two or three U+FFFD.
constexpr std::array<std::string_view, 5> kIllFormed = {"\x80", "\xC0\xAF", "\xED\xA0\x80",
                                                        "\xF0\x9F\x98", "\xE2\x82"};

template <class Array>
auto pick(std::mt19937& rng, const Array& choices) {
  return choices[rng() % choices.size()];
}

// A few letters, each followed mostly by the handful of marks of real text
// but a third of the time by a run of 33 to 300 (the long runs ICU would sort
// by insertion), in which decomposing scalars, stray starters and ill-formed
// bytes turn up now and then.
std::string randomText(std::mt19937& rng) {
  std::string out;
  const size_t letters = 1 + rng() % 5;
  for (size_t l = 0; l < letters; ++l) {
    Text::appendScalar(out, pick(rng, kStarters));
    const size_t run = rng() % 3 == 0 ? 33 + rng() % 268 : rng() % 6;
    for (size_t m = 0; m < run; ++m) {
      const unsigned roll = rng() % 100;
      if (roll < 85) {
        Text::appendScalar(out, pick(rng, kMarks));
      } else if (roll < 95) {
        Text::appendScalar(out, pick(rng, kDecomposeToMarks));
      } else if (roll < 98) {
        Text::appendScalar(out, pick(rng, kStarters));
      } else {
        out += pick(rng, kIllFormed);
      }
    }
  }
  return out;
}

TEST(TextNormalTest, NfcAndNfdAreIcusBytesOnRandomMarkRuns) {
  std::mt19937 rng(20240611);
  for (int i = 0; i < 3000; ++i) {
    const std::string text = randomText(rng);
    const std::string repaired = Text::repairUtf8(text);
    ASSERT_EQ(Text::nfd(text), icuNfd(repaired)) << "text " << i << ": " << repaired;
    ASSERT_EQ(Text::nfc(text), icuNfc(repaired)) << "text " << i << ": " << repaired;
  }
}

// Every scalar that decomposes or is not a starter, Hangul syllables
// included, each followed by a run long enough to be ordered outside ICU;
// checked 32 scalars at a time, so that a fault names its neighbourhood.
TEST(TextNormalTest, EveryDecomposingScalarInALongRunIsIcusBytes) {
  const std::string run = repeat("\u0301\u0316", 17);  // 34 marks, descending classes
  std::vector<char32_t> scalars;
  for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
    if ((c < 0xD800 || c > 0xDFFF) &&
        (u_getIntPropertyValue(c, UCHAR_NFD_QUICK_CHECK) == UNORM_NO ||
         u_getCombiningClass(c) != 0)) {
      scalars.push_back(static_cast<char32_t>(c));
    }
  }
  for (size_t from = 0; from < scalars.size(); from += 32) {
    std::string text;
    for (size_t k = from; k < std::min(from + 32, scalars.size()); ++k) {
      Text::appendScalar(text, scalars[k]);
      text += run;
    }
    ASSERT_EQ(Text::nfd(text), icuNfd(text))
        << "from U+" << std::hex << static_cast<uint32_t>(scalars[from]);
    ASSERT_EQ(Text::nfc(text), icuNfc(text))
        << "from U+" << std::hex << static_cast<uint32_t>(scalars[from]);
  }
}

TEST(TextNormalTest, LongRunsReachCanonicalOrderAndCompose) {
  const std::string acute40 = repeat("\u0301", 40), below40 = repeat("\u0316", 40);
  struct Case {
    const char* name;
    std::string text;
    std::string nfd;
    std::string nfc;
  } cases[] = {
      // Every 220 moves before every 230; the first 230 then reaches the
      // letter, since nothing of its class or higher stands between them.
      {"marks of 230 then of 220", "a" + acute40 + below40, "a" + below40 + acute40,
       "\u00E1" + below40 + repeat("\u0301", 39)},
      {"alternating classes", "a" + repeat("\u0301\u0316", 40), "a" + below40 + acute40,
       "\u00E1" + below40 + repeat("\u0301", 39)},
      // U+1E69 is s, dot below (220), dot above (230): the 220s it carries
      // and the 40 after it gather before the dot above, and both recompose.
      {"letter decomposing to marks, then marks", "\u1E69" + repeat("\u0323", 40),
       "s" + repeat("\u0323", 41) + "\u0307", "\u1E69" + repeat("\u0323", 40)},
      // U+0F73 is 0F71 (129) then 0F72 (130), and it is never recomposed.
      {"scalars decomposing to marks only", "\u0F40" + repeat("\u0F73", 40),
       "\u0F40" + repeat("\u0F71", 40) + repeat("\u0F72", 40),
       "\u0F40" + repeat("\u0F71", 40) + repeat("\u0F72", 40)},
      // A character combining backward puts ICU's quick check to sorting
      // the run behind it; U+0CC2 does not compose with x.
      {"run behind a backward-combining starter", "x\u0CC2" + acute40 + below40,
       "x\u0CC2" + below40 + acute40, "x\u0CC2" + below40 + acute40},
      // LVT Hangul decomposes to three jamo and recomposes whole.
      {"Hangul syllable before a run", "\uAC01" + acute40 + below40,
       "\u1100\u1161\u11A8" + below40 + acute40, "\uAC01" + below40 + acute40},
      // The Angstrom sign is A with ring above (230), which joins the run:
      // the 220s pass it, then A takes the ring and the first acute (U+01FA).
      {"singleton before a run", "\u212B" + acute40 + below40, "A" + below40 + "\u030A" + acute40,
       "\u01FA" + below40 + repeat("\u0301", 39)},
      // A stray byte repairs to U+FFFD, a starter that splits the run.
      {"ill-formed byte inside a run", "a" + acute40 + "\x80" + below40 + "\u0301",
       "a" + acute40 + "\uFFFD" + below40 + "\u0301",
       "\u00E1" + repeat("\u0301", 39) + "\uFFFD" + below40 + "\u0301"},
      // Already in order: NFC leaves it, and the guard must not add marks.
      {"ordered run of one class", "b" + below40, "b" + below40, "b" + below40},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text::nfd(c.text), c.nfd) << c.name;
    EXPECT_EQ(Text::nfc(c.text), c.nfc) << c.name;
    EXPECT_TRUE(Text::canonicallyEqual(c.text, c.nfd)) << c.name;
    EXPECT_TRUE(Text::canonicallyEqual(c.nfc, c.nfd)) << c.name;
  }
}

// `scalars` in NFD with each run of non-starters shuffled into another order
// that keeps the marks of each class in their order: canonically equivalent.
std::u32string reordered(std::mt19937& rng, const std::u32string& scalars) {
  std::u32string out;
  for (size_t i = 0; i < scalars.size();) {
    if (u_getCombiningClass(static_cast<UChar32>(scalars[i])) == 0) {
      out += scalars[i++];
      continue;
    }
    std::array<std::u32string, 256> byClass;
    std::vector<uint8_t> classes;  // those with marks still to place
    for (; i < scalars.size(); ++i) {
      const auto cc = static_cast<uint8_t>(u_getCombiningClass(static_cast<UChar32>(scalars[i])));
      if (cc == 0) break;
      if (byClass[cc].empty()) classes.push_back(cc);
      byClass[cc] += scalars[i];
    }
    std::array<size_t, 256> placed{};
    while (!classes.empty()) {
      const size_t k = rng() % classes.size();
      const uint8_t cc = classes[k];
      out += byClass[cc][placed[cc]++];
      if (placed[cc] == byClass[cc].size()) classes.erase(classes.begin() + static_cast<long>(k));
    }
  }
  return out;
}

// The first two neighbouring marks of one class that differ, swapped: no
// longer equivalent. The text unchanged when it has none.
std::u32string swappedSameClass(std::u32string scalars) {
  for (size_t i = 1; i < scalars.size(); ++i) {
    const auto cc = u_getCombiningClass(static_cast<UChar32>(scalars[i]));
    if (cc != 0 && cc == u_getCombiningClass(static_cast<UChar32>(scalars[i - 1])) &&
        scalars[i] != scalars[i - 1]) {
      std::swap(scalars[i], scalars[i - 1]);
      break;
    }
  }
  return scalars;
}

TEST(TextNormalTest, EqualityAndOrderFollowIcusNfc) {
  std::mt19937 rng(77);
  std::string previous = "a";
  for (int i = 0; i < 1500; ++i) {
    const std::string text = randomText(rng);
    const std::string repaired = Text::repairUtf8(text);
    const std::u32string decomposed = Text::scalars(icuNfd(repaired));
    const std::string equivalent = Text::fromScalars(reordered(rng, decomposed));
    ASSERT_TRUE(Text::canonicallyEqual(text, equivalent)) << repaired;
    ASSERT_EQ(Text::canonicalCompare(text, equivalent), 0) << repaired;
    ASSERT_EQ(Text::canonicalHash(text), Text::canonicalHash(equivalent)) << repaired;
    const std::string others[] = {Text::fromScalars(swappedSameClass(decomposed)), previous};
    for (const std::string& other : others) {
      const std::string a = icuNfc(repaired), b = icuNfc(Text::repairUtf8(other));
      ASSERT_EQ(Text::canonicallyEqual(text, other), a == b) << repaired;
      ASSERT_EQ(Text::canonicalCompare(text, other), signOf(a.compare(b))) << repaired;
      ASSERT_EQ(Text::canonicalCompare(other, text), signOf(b.compare(a))) << repaired;
    }
    previous = text;
  }
}

}  // namespace
}  // namespace tracemark
