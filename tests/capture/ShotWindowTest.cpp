/*
 * These tests cover the steps that link a captured rectangle to a window and to the browser record
 * describing it. ShotWindow::pick chooses among window candidates by geometry.
 * BrowserWindow::parse reads one tab-separated record, browserWindows applies that to a whole
 * text, and matchBrowser selects a record by bounds first and by title second. Titles are compared
 * in the form that normalizedTitle produces, so its rules also decide which records can match.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/capture/ShotWindow.h"

namespace tracemark {
namespace {

using ShotWindow::BrowserWindow;
using ShotWindow::Candidate;

// The first candidate containing the capture's centre wins at once, however small it is. Only when
// none contains it does overlap area decide: wider covers 40 x 90 = 3600 against 3000 for left and
// right. Ties keep the earlier candidate, and an overlap of zero never qualifies.
TEST(ShotWindowTest, PickPrefersTheWindowUnderTheCentreThenTheLargestOverlap) {
  const Rect capture(100, 100, 100, 100);  // centre (150, 150)
  const Rect small(140, 140, 20, 20);
  const Rect large(0, 0, 400, 400);
  const Rect left(50, 100, 80, 100);    // overlaps 30 x 100
  const Rect right(170, 100, 80, 100);  // overlaps 30 x 100
  const Rect wider(160, 90, 100, 100);  // overlaps 40 x 90
  const Rect apart(300, 300, 50, 50);
  // Starts at x = 200, exactly where the capture ends, so the shared edge has no area and must not
  // count as overlap.
  const Rect touching(200, 100, 50, 50);
  struct Case {
    const char* name;
    std::vector<Rect> rects;           // candidates numbered from 1
    std::optional<uint32_t> expected;  // the picked number
  } cases[] = {
      {"first under the centre, though the later overlaps more", {small, large}, 1},
      {"under the centre beats a larger overlap", {wider, large}, 2},
      {"equal overlaps keep the earlier", {left, right}, 1},
      {"largest overlap", {left, wider, right}, 2},
      {"a non-overlapping first is replaced", {apart, right}, 2},
      {"nothing overlaps", {apart, touching}, std::nullopt},
      {"no candidates", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < c.rects.size(); ++i) {
      candidates.emplace_back(static_cast<uint32_t>(i + 1), 500, c.rects[i], "Title", "App");
    }
    std::optional<Candidate> picked = ShotWindow::pick(candidates, capture);
    EXPECT_EQ(picked ? std::optional<uint32_t>(picked->id) : std::nullopt, c.expected) << c.name;
    // Ids are the index plus one, so this finds the input again and checks that pick returned the
    // candidate with all its fields intact.
    if (picked) {
      EXPECT_EQ(*picked, candidates[picked->id - 1]) << c.name;
    }
  }
}

// The fields are left, top, right, bottom, mode, address and title. Edges become a size, so 10 to
// 110 gives a width of 100, and both width and height must be above zero. Each edge must be one
// complete finite number: surrounding spaces, a decimal comma, nan, infinities and 1e400, which
// exceeds a double, reject the record. Only the exact modes "incognito" and "true" mean private.
// The title is everything after the sixth tab, further tabs included.
TEST(ShotWindowTest, ParseReadsOneTabSeparatedRecord) {
  struct Case {
    const char* name;
    std::string line;
    std::optional<BrowserWindow> expected;
  } cases[] = {
      {"plain", "10\t20\t110\t220\tnormal\thttps://a.b\tTitle",
       BrowserWindow{Rect(10, 20, 100, 200), "https://a.b", "Title", false}},
      {"incognito", "0\t0\t1\t1\tincognito\tu\tt", BrowserWindow{Rect(0, 0, 1, 1), "u", "t", true}},
      {"true", "0\t0\t1\t1\ttrue\tu\tt", BrowserWindow{Rect(0, 0, 1, 1), "u", "t", true}},
      {"mode case counts", "0\t0\t1\t1\tIncognito\tu\tt",
       BrowserWindow{Rect(0, 0, 1, 1), "u", "t", false}},
      {"empty fields count", "0\t0\t1\t1\t\t\t", BrowserWindow{Rect(0, 0, 1, 1), "", "", false}},
      {"title keeps its tabs", "0\t0\t1\t1\t\tu\ta\tb\t",
       BrowserWindow{Rect(0, 0, 1, 1), "u", "a\tb\t", false}},
      {"C number syntax", "-1.5e1\t+2\t.5\t1E2\t\tu\tt",
       BrowserWindow{Rect(-15, 2, 15.5, 98), "u", "t", false}},
      {"hexadecimal reads as C does", "0x10\t0\t0x20\t1\t\tu\tt",
       BrowserWindow{Rect(16, 0, 16, 1), "u", "t", false}},
      {"six fields", "0\t0\t1\t1\t\tu", std::nullopt},
      {"right equals left", "5\t0\t5\t1\t\tu\tt", std::nullopt},
      {"bottom above top", "0\t9\t1\t1\t\tu\tt", std::nullopt},
      {"leading space", " 0\t0\t1\t1\t\tu\tt", std::nullopt},
      {"trailing space", "0 \t0\t1\t1\t\tu\tt", std::nullopt},
      {"empty edge", "\t0\t1\t1\t\tu\tt", std::nullopt},
      {"comma decimal", "0,5\t0\t1\t1\t\tu\tt", std::nullopt},
      {"nan", "nan\t0\t1\t1\t\tu\tt", std::nullopt},
      {"infinite edge", "0\t0\tinf\t1\t\tu\tt", std::nullopt},
      {"negative infinity", "-infinity\t0\t1\t1\t\tu\tt", std::nullopt},
      {"overflow", "0\t0\t1e400\t1\t\tu\tt", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(BrowserWindow::parse(c.line), c.expected) << c.name;
}

TEST(ShotWindowTest, BrowserWindowsKeepsEveryRecordThatParses) {
  // Three kinds of line break separate the records. CRLF must be consumed in full, because the
  // title runs to the end of its record and would otherwise be "A\r". Broken and blank lines are
  // skipped without ending the read.
  const std::string text =
      "0\t0\t10\t10\t\ta\tA\r\n"
      "broken\n\n"
      "0\t0\t20\t20\ttrue\tb\tB\u2028"
      "0\t0\t30\t30\t\tc\tC";
  const std::vector<BrowserWindow> expected = {
      {Rect(0, 0, 10, 10), "a", "A", false},
      {Rect(0, 0, 20, 20), "b", "B", true},
      {Rect(0, 0, 30, 30), "c", "C", false},
  };
  EXPECT_EQ(ShotWindow::browserWindows(text), expected);
  EXPECT_TRUE(ShotWindow::browserWindows("").empty());
}

// Marks are removed wherever they stand, inner spaces are kept. The leading mark sits in front of
// a space, so trimming before removing it would leave " Inbox (3)".
TEST(ShotWindowTest, NormalizedTitleDropsBidiMarksAndOuterSpace) {
  EXPECT_EQ(ShotWindow::normalizedTitle("\u200e Inbox\u2067 (3)\u2069 \n"), "Inbox (3)");
  EXPECT_EQ(ShotWindow::normalizedTitle("\u061c\u202a\u202e\u200f"), "");
  EXPECT_EQ(ShotWindow::normalizedTitle("a\u200bb"), "a\u200bb");  // a zero-width space stays
}

// Bounds narrow the list first; among those windows, one whose normalized title begins the
// captured title is preferred, otherwise the first of them is taken. If no bounds fit, titles are
// searched over all windows, and failing that a lone window is accepted whatever it shows. A blank
// window title is ignored, since an empty text would be the start of every title.
TEST(ShotWindowTest, MatchBrowserByBoundsThenTitle) {
  const Rect capture(100, 100, 800, 600);
  const BrowserWindow first{Rect(100, 100, 800, 600), "a", "Docs", false};
  const BrowserWindow second{Rect(100, 100, 800, 600), "b", "\u200eMail  ", false};
  // Position and size are each off by 3, the largest difference accepted. The right edge is off by
  // 6 (906 against 900), so the tolerance applies to x, y, width and height, not to the four
  // edges.
  const BrowserWindow off3{Rect(103, 97, 803, 597), "c", "Off", false};
  const BrowserWindow off35{Rect(100, 100, 800, 603.5), "d", "Far", false};
  const BrowserWindow elsewhere{Rect(0, 0, 10, 10), "e", "Mail", false};
  using Title = std::optional<std::string>;
  struct Case {
    const char* name;
    std::vector<BrowserWindow> windows;
    Title title;
    std::optional<std::string> expectedUrl;
  } cases[] = {
      {"title picks among same bounds", {first, second}, "Mail – Inbox", "b"},
      {"no title: first by bounds", {first, second}, std::nullopt, "a"},
      {"empty title: first by bounds", {second, first}, "", "b"},
      {"unmatched title falls back to bounds", {first, second}, "Calendar", "a"},
      {"3 points off matches", {off35, off3}, std::nullopt, "c"},
      {"3.5 points off does not", {off35, elsewhere}, std::nullopt, std::nullopt},
      {"title searched over all when no bounds match", {off35, elsewhere}, "Mail", "e"},
      {"prefix is case-sensitive", {off35, elsewhere}, "mail", std::nullopt},
      {"only window whatever it shows", {elsewhere}, "Calendar", "e"},
      {"empty window titles never match",
       {BrowserWindow{Rect(0, 0, 1, 1), "z", " ", false}, elsewhere},
       "Mail",
       "e"},
      {"no windows", {}, "Mail", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<BrowserWindow> hit = ShotWindow::matchBrowser(c.windows, c.title, capture);
    EXPECT_EQ(hit ? std::optional<std::string>(hit->url) : std::nullopt, c.expectedUrl) << c.name;
  }
}

// A window's title is compared with the start of the captured title only as
// far as it reaches: what follows (marks, ill-formed bytes, a long tail)
// decides only whether the match ends between two characters.
TEST(ShotWindowTest, MatchBrowserComparesTitlesAsFarAsTheyReach) {
  // No window in this test lies near this rectangle, which leaves the decision to the titles.
  const Rect capture(100, 100, 800, 600);
  const std::string tail(5000, 'x');
  struct Case {
    const char* name;
    std::string windowTitle, title;
    bool matches;
  } cases[] = {
      {"ill-formed bytes far after the match", "Caf\u00e9", "Cafe\u0301 " + tail + "\xFF", true},
      {"a mark far after the match", "Inbox", "Inbox " + tail + "\u0301", true},
      {"decomposed window title, composed capture title", "Cafe\u0301", "Caf\u00e9" + tail, true},
      {"the match ends inside a character", "Cafe", "Cafe\u0301" + tail, false},
      {"an ill-formed byte read as U+FFFD", "a\uFFFD", "a\x80" + tail, true},
      {"the flag's second indicator is in the title", "\U0001F1EB", "\U0001F1EB\U0001F1F7" + tail,
       false},
  };
  // Two windows are needed: a single one would be accepted without any title match. "Other" begins
  // none of the titles, so a hit can only be the window under test.
  for (const Case& c : cases) {
    const std::vector<BrowserWindow> windows = {
        {Rect(0, 0, 10, 10), "other", "Other", false},
        {Rect(0, 0, 10, 10), "window", c.windowTitle, false},
    };
    std::optional<BrowserWindow> hit = ShotWindow::matchBrowser(windows, c.title, capture);
    EXPECT_EQ(hit.has_value(), c.matches) << c.name;
  }
}

}  // namespace
}  // namespace tracemark
