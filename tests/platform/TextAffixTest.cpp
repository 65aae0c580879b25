// The affix tests, the last cluster and the search for whole characters read
// only the part of a text they need. These tests hold them to plain models
// that segment and decompose the whole text first, on random texts built to
// hit what makes segmentation depend on far-away bytes: marks, joiners,
// regional indicators, Hangul, prepended marks, CR LF and ill-formed UTF-8.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/platform/Text.h"

namespace tracemark {
namespace {

// The affix tests as they stood when they segmented the whole text first.
bool modelHasPrefix(std::string_view text, std::string_view affix) {
  if (affix.empty()) return true;
  const std::string target = Text::nfd(affix);
  const std::vector<size_t> bounds = Text::graphemeBoundaries(text);
  size_t matched = 0;
  for (size_t k = 1; k < bounds.size(); ++k) {
    const std::string cluster = Text::nfd(text.substr(bounds[k - 1], bounds[k] - bounds[k - 1]));
    if (target.compare(matched, cluster.size(), cluster) != 0 ||
        matched + cluster.size() > target.size()) {
      return false;
    }
    matched += cluster.size();
    if (matched == target.size()) return true;
  }
  return false;
}

bool modelHasSuffix(std::string_view text, std::string_view affix) {
  if (affix.empty()) return true;
  const std::string target = Text::nfd(affix);
  const std::vector<size_t> bounds = Text::graphemeBoundaries(text);
  size_t unmatched = target.size();
  for (size_t k = bounds.size() - 1; k > 0; --k) {
    const std::string cluster = Text::nfd(text.substr(bounds[k - 1], bounds[k] - bounds[k - 1]));
    if (cluster.size() > unmatched ||
        target.compare(unmatched - cluster.size(), cluster.size(), cluster) != 0) {
      return false;
    }
    unmatched -= cluster.size();
    if (unmatched == 0) return true;
  }
  return false;
}

std::string_view modelLastGrapheme(std::string_view text) {
  const std::vector<size_t> bounds = Text::graphemeBoundaries(text);
  return text.substr(bounds.size() > 1 ? bounds[bounds.size() - 2] : 0);
}

// Every offset at which a byte search finds the needle on seams at both ends.
std::vector<size_t> modelRuns(const Text::Characters& view, std::string_view needle, size_t from) {
  std::vector<size_t> out;
  const std::string& text = view.decomposed();
  for (size_t at = text.find(needle, from); at != std::string::npos;
       at = text.find(needle, at + 1)) {
    if (view.isSeam(at) && view.isSeam(at + needle.size())) out.push_back(at);
  }
  return out;
}

// Pieces of random texts. Each group stresses one rule of segmentation.
const std::vector<std::string_view>& pieces() {
  static const std::vector<std::string_view> all = {
      // ASCII, CR LF and controls
      "a", "b", "e", "K", " ", "-", "\r", "\n", "\r\n", "\x07",
      // below the marks: Latin-1 letters, the soft hyphen, the copyright sign
      "\u00e9", "\u00c9", "\u00f1", "\u00ad", "\u00a9",
      // combining marks, in both orders, and letters that decompose
      "\u0301", "\u0323", "\u0302", "\u0308", "e\u0301", "\u1e09", "\u212a", "\u212b", "\u2126",
      "\u037e", "\u0f73",
      // Hangul syllables and jamo
      "\ud55c", "\u1112", "\u1161", "\u11ab",
      // regional indicators, emoji, joiners and modifiers
      "\U0001F1EB", "\U0001F1F7", "\U0001F44D", "\u200d", "\ufe0f", "\U0001F3FB",
      // a prepended mark, a spacing mark, a consonant and a virama
      "\u0600", "\u0903", "\u0915", "\u094d",
      // ill-formed: stray continuation, truncated, overlong, surrogate, invalid
      "\x80", "\xC3", "\xE0\x80", "\xF0\x9F\x98", "\xFF", "\xED\xA0\x80", "\xC0\xAF"};
  return all;
}

// A random text of up to `most` pieces; some texts draw from a narrow range of
// the pieces, so that long runs of one kind (marks, indicators) occur.
std::string randomText(std::mt19937& random, size_t most) {
  const std::vector<std::string_view>& all = pieces();
  const size_t count = std::uniform_int_distribution<size_t>(0, most)(random);
  size_t low = 0, high = all.size() - 1;
  switch (random() % 6) {
    case 0:
      high = 9;  // ASCII
      break;
    case 1:
      high = 14;  // below the marks
      break;
    case 2:
      low = 15, high = 25;  // marks
      break;
    case 3:
      low = 30, high = 35;  // indicators and emoji
      break;
    default:
      break;
  }
  std::uniform_int_distribution<size_t> pick(low, high);
  std::string out;
  for (size_t k = 0; k < count; ++k) out += all[pick(random)];
  return out;
}

// An affix to try against `text`: a cut of the text at any byte, sometimes
// recomposed or decomposed, or another random text.
std::string randomAffix(std::mt19937& random, const std::string& text, bool front) {
  const size_t cut = std::uniform_int_distribution<size_t>(0, text.size())(random);
  std::string affix = front ? text.substr(0, cut) : text.substr(cut);
  switch (random() % 5) {
    case 0:
      return Text::nfc(affix);
    case 1:
      return Text::nfd(affix);
    case 2:
      return randomText(random, 4);
    default:
      return affix;
  }
}

TEST(TextAffixTest, AffixTestsAnswerAsWholeTextSegmentation) {
  std::mt19937 random(41);
  for (int trial = 0; trial < 6000; ++trial) {
    // Texts well past the first stretch walked back from the end.
    const std::string text = randomText(random, trial % 3 == 0 ? 200 : 40);
    const std::string prefix = randomAffix(random, text, true);
    const std::string suffix = randomAffix(random, text, false);
    ASSERT_EQ(Text::hasPrefix(text, prefix), modelHasPrefix(text, prefix))
        << testing::PrintToString(text) << " / " << testing::PrintToString(prefix);
    ASSERT_EQ(Text::hasSuffix(text, suffix), modelHasSuffix(text, suffix))
        << testing::PrintToString(text) << " / " << testing::PrintToString(suffix);
    ASSERT_EQ(Text::lastGrapheme(text), modelLastGrapheme(text)) << testing::PrintToString(text);
  }
}

// The shapes where a short stretch misleads: the text beyond the affix holds
// what the affix does not (marks, ill-formed bytes, a joiner before an emoji,
// an odd run of indicators), and a cluster runs across a stretch's edge.
TEST(TextAffixTest, AffixTestsIgnoreWhatLiesBeyondTheirReach) {
  const auto repeat = [](std::string_view piece, int times) {
    std::string out;
    for (int k = 0; k < times; ++k) out += piece;
    return out;
  };
  const std::string filler(300, 'x');
  const std::string flagPairs = repeat("\U0001F1EB\U0001F1F7", 75);
  struct Case {
    const char* name;
    std::string text, affix;
    bool prefix, suffix;
  } cases[] = {
      {"ill-formed far after an accented prefix", "\u00e9t\u00e9" + filler + "\xFF",
       "e\u0301te\u0301", true, false},
      {"ill-formed far before an accented suffix", "\xC3" + filler + "caf\u00e9", "cafe\u0301",
       false, true},
      {"a mark just past the affix", "ab\u0301" + filler, "ab", false, false},
      {"a mark far past the affix", "ab" + filler + "\u0301", "ab", true, false},
      // The Kelvin sign is three bytes and decomposes to the one byte "K".
      {"Kelvin signs at the start", "\u212a\u212a" + filler, "KK", true, false},
      {"Kelvin signs at the end", filler + "\u212a\u212a", "KK", false, true},
      // Indicators pair from the start of their run: 150 make 75 whole flags.
      {"an even run of indicators", flagPairs, "\U0001F1EB\U0001F1F7", true, true},
      // One more in front shifts every pair, and the last indicator is alone.
      {"an odd run of indicators", "\U0001F1EB" + flagPairs, "\U0001F1F7", false, true},
      {"a joined emoji sequence longer than a stretch",
       "\U0001F44D" + repeat("\u200d\U0001F44D", 40), "\u200d\U0001F44D", false, false},
      {"a mark run longer than a stretch", "q" + repeat("\u0301", 100), "\u0301", false, false},
      // The cluster before "tail" is 601 bytes: too long to match, whatever it holds.
      {"a long cluster before the matched ones", "q" + repeat("\u0301", 300) + "tail", "\u0301tail",
       false, false},
      {"the clusters after a long one", "q" + repeat("\u0301", 300) + "tail", "tail", false, true},
      {"the clusters after a joined emoji sequence",
       "\U0001F44D" + repeat("\u200d\U0001F44D", 40) + "ok", "\U0001F44Dok", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text::hasPrefix(c.text, c.affix), c.prefix) << c.name;
    EXPECT_EQ(Text::hasSuffix(c.text, c.affix), c.suffix) << c.name;
    EXPECT_EQ(Text::hasPrefix(c.text, c.affix), modelHasPrefix(c.text, c.affix)) << c.name;
    EXPECT_EQ(Text::hasSuffix(c.text, c.affix), modelHasSuffix(c.text, c.affix)) << c.name;
    EXPECT_EQ(Text::lastGrapheme(c.text), modelLastGrapheme(c.text)) << c.name;
  }
}

// The last cluster is found by walking back in stretches from the end; one
// that reaches further back than a stretch is still whole.
TEST(TextAffixTest, LastGraphemeLongerThanAStretch) {
  std::string joined = "\U0001F44D", marked = "q", flags = "\U0001F1EB";
  for (int k = 0; k < 40; ++k) joined += "\u200d\U0001F44D";
  for (int k = 0; k < 100; ++k) marked += "\u0301";
  for (int k = 0; k < 40; ++k) flags += "\U0001F1EB\U0001F1F7";
  struct Case {
    const char* name;
    std::string text;
    size_t length;  // of the last cluster, in bytes
  } cases[] = {
      // Each joiner glues the next emoji to the sequence before it.
      {"an emoji sequence of 41 joined emoji", "ab" + joined, joined.size()},
      {"a letter and 100 marks", "ab" + marked, marked.size()},
      // 81 indicators: the 81st has no partner.
      {"an odd run of indicators", "ab" + flags, 4},
      {"an even run of indicators", "ab" + flags + "\U0001F1F7", 8},
      {"CR LF after a long text", std::string(500, 'a') + "\r\n", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text::lastGrapheme(c.text), c.text.substr(c.text.size() - c.length)) << c.name;
  }
}

TEST(TextAffixTest, FindEachVisitsEveryWholeRunInOrder) {
  std::mt19937 random(4141);
  for (int trial = 0; trial < 4000; ++trial) {
    const std::string text = randomText(random, 60);
    const Text::Characters view(text);
    const std::string& decomposed = view.decomposed();
    // A needle cut from the text at any byte, so that it recurs and often
    // begins or ends inside a character; or a short random one.
    std::string needle;
    if (random() % 3 != 0 && !decomposed.empty()) {
      const size_t at = random() % decomposed.size();
      needle = decomposed.substr(at, 1 + random() % 6);
    } else {
      needle = Text::nfd(randomText(random, 2));
    }
    const size_t from = std::uniform_int_distribution<size_t>(0, decomposed.size() + 1)(random);
    const std::vector<size_t> expected = modelRuns(view, needle, from);
    std::vector<size_t> runs;
    view.findEach(needle, from, [&](size_t at) {
      runs.push_back(at);
      return true;
    });
    ASSERT_EQ(runs, expected) << testing::PrintToString(text) << " / "
                              << testing::PrintToString(needle) << " from " << from;
    ASSERT_EQ(view.find(needle, from), expected.empty() ? Text::Characters::npos : expected[0]);
  }
}

TEST(TextAffixTest, FindEachOnRepeatsAndEdges) {
  constexpr size_t npos = Text::Characters::npos;
  struct Case {
    const char* name;
    std::string text, needle;
    size_t from;
    std::vector<size_t> runs;
  } cases[] = {
      {"overlapping runs", "aaaa", "aa", 0, {0, 1, 2}},
      {"a border resumes the scan", "abababx", "abab", 0, {0, 2}},
      {"from inside a run", "aaaa", "aa", 1, {1, 2}},
      {"from the end", "aaaa", "aa", 4, {}},
      {"from past the end", "aaaa", "", 5, {}},
      {"empty needle at every seam", "e\u0301a", "", 0, {0, 3, 4}},
      {"a run ending inside a character is skipped", "ae\u0301ae", "ae", 0, {4}},
      {"a run starting inside a character is skipped", "e\u0301\u0301x", "\u0301x", 0, {}},
      {"CR LF is one character", "\r\n\r\n", "\n\r", 0, {}},
  };
  for (const Case& c : cases) {
    const Text::Characters view(c.text);
    std::vector<size_t> runs;
    view.findEach(c.needle, c.from, [&](size_t at) {
      runs.push_back(at);
      return true;
    });
    EXPECT_EQ(runs, c.runs) << c.name;
    EXPECT_EQ(view.find(c.needle, c.from), c.runs.empty() ? npos : c.runs[0]) << c.name;
  }
}

}  // namespace
}  // namespace tracemark
