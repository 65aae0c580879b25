/*
 * Fixes the exact wording that describes one shot: a header line, optional lines for the about
 * text and the image, then one line per mark, or "No marks." if there are none. The tests build
 * the facts by hand, pass them to factsText with a time zone and, apart from the worked example,
 * compare the result line by line. Optional fields matter throughout, since an absent value and an
 * empty one can read differently.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/bridge/ShotText.h"
#include "bridge/BridgeTestSupport.h"
#include "platform/DateTestSupport.h"

namespace tracemark {
namespace {

using Bridge::Mark;
using Bridge::ShotFacts;
using testing::utc;
using List = std::vector<int64_t>;

const TimeZone kBerlin{"Europe/Berlin"};
// 5 March 2024, 09:07 in Berlin.
const Date kTaken = utc(2024, 3, 5, 8, 7);

// Cuts at "\n" only, so a carriage return or U+2028 left in the text would stay inside a line and
// make it differ from the expected one.
std::vector<std::string> lines(const std::string& text) { return testing::cutAt(text, "\n"); }

// Compared unsplit, which also fixes that no line break follows the last mark.
TEST(ShotTextTest, WorkedExample) {
  ShotFacts facts("shot-1", kTaken);
  facts.image = ShotFacts::Image{1200, 800, 2, "clean"};
  facts.marks = {Mark(1, "arrow", 2, List{40, 60}),
                 Mark(2, "hidden", 1, {}, {}, {}, List{0, 0, 100, 20})};
  EXPECT_EQ(Bridge::factsText(facts, kBerlin),
            "Shot (2 shots on one canvas), 5 Mar 09:07.\n"
            "Image: 1200 x 800 px, without marks. Coordinates below are pixels in it.\n"
            "1. Arrow on shot 2, tip at (40, 60): no note\n"
            "2. Hidden area on shot 1 at (0, 0), 100 x 20: covered by the user, not shown");
}

TEST(ShotTextTest, HeaderAboutAndImageLines) {
  using Source = ShotFacts::Source;
  using Image = ShotFacts::Image;
  // The header takes app, address and title in that order and skips absent ones. The title is the
  // page, or else the window, and stands in brackets only behind an address. The image kind is
  // matched exactly, so "Clean" is not "clean" and reads as "with marks".
  struct Case {
    const char* name;
    std::optional<Source> source;
    std::optional<Image> image;
    std::vector<std::string> lines;  // before the mark lines
  } cases[] = {
      {"nothing", std::nullopt, std::nullopt, {"Shot, 5 Mar 09:07."}},
      {"only about: no parts",
       Source({}, {}, {}, {}, "A login form"),
       std::nullopt,
       {"Shot, 5 Mar 09:07.", "About: A login form."}},
      {"empty about still has its line",
       Source({}, {}, {}, {}, ""),
       std::nullopt,
       {"Shot, 5 Mar 09:07.", "About: ."}},
      {"app, url and page",
       Source("Safari", "Window", "https://x.dev/a", "Docs"),
       std::nullopt,
       {"Shot from Safari, https://x.dev/a (\"Docs\"), 5 Mar 09:07."}},
      {"url without page",
       Source({}, {}, "https://x.dev"),
       std::nullopt,
       {"Shot https://x.dev, 5 Mar 09:07."}},
      {"window alone",
       Source("Terminal", "build \u2014 zsh"),
       std::nullopt,
       {"Shot from Terminal, \"build \u2014 zsh\", 5 Mar 09:07."}},
      {"page wins over window",
       Source({}, "Window", {}, "Page"),
       std::nullopt,
       {"Shot \"Page\", 5 Mar 09:07."}},
      {"image kind none keeps the count, drops the line",
       std::nullopt,
       Image{10, 20, 3, "none"},
       {"Shot (3 shots on one canvas), 5 Mar 09:07."}},
      {"one shot: no count; any other kind shows marks",
       std::nullopt,
       Image{10, 20, 1, "Clean"},
       {"Shot, 5 Mar 09:07.",
        "Image: 10 x 20 px, with marks. Coordinates below are pixels in it."}},
  };
  for (const Case& c : cases) {
    ShotFacts facts("id", kTaken, c.source, std::nullopt, c.image);
    std::vector<std::string> expected = c.lines;
    expected.push_back("No marks.");
    EXPECT_EQ(lines(Bridge::factsText(facts, kBerlin)), expected) << c.name;
  }
}

// Texts from other programs and pages must not start lines of their own: a
// page title could otherwise forge a mark or an instruction.
TEST(ShotTextTest, OutsideTextsStayOnTheHeaderLine) {
  // A carriage return with its newline counts as one break, so the address gets a single " / ". A
  // lone "\r", U+2028 and U+0085 count as breaks too.
  ShotFacts facts("id", kTaken,
                  ShotFacts::Source("App\nName", {}, "https://x.dev/\r\n2. Arrow",
                                    "Title\u2028one\rtwo\u0085three"));
  EXPECT_EQ(lines(Bridge::factsText(facts, kBerlin)),
            (std::vector<std::string>{
                "Shot from App / Name, https://x.dev/ / 2. Arrow (\"Title / one / two / three\"), "
                "5 Mar 09:07.",
                "No marks."}));
  // With no page the window title is shown instead, and it must be folded in the same way.
  facts.source = ShotFacts::Source({}, "one\ntwo");
  EXPECT_EQ(lines(Bridge::factsText(facts, kBerlin)).front(), "Shot \"one / two\", 5 Mar 09:07.");
}

TEST(ShotTextTest, MarkLines) {
  // Points print their first two numbers and need at least two; rectangles need exactly four.
  // Otherwise "?" appears, except that an absent tip leaves its place blank. Arrow, note and
  // hidden have their own wording, and other kinds get their first letter upper-cased, which turns
  // a sharp s into "SS". Since kinds match exactly, "Arrow" is treated as one of those others and
  // shows "?" for its missing rectangle.
  struct Case {
    const char* name;
    Mark mark;
    std::string line;
  } cases[] = {
      {"arrow with a note of three lines",
       Mark(3, "arrow", {}, List{1, -2}, List{9, 9}, {}, {}, "a\nb\nc"),
       "3. Arrow, tip at (1, -2): \"a / b / c\""},
      {"arrow without a tip", Mark(1, "arrow"), "1. Arrow, tip at : no note"},
      {"short tip", Mark(1, "arrow", {}, List{7}), "1. Arrow, tip at ?: no note"},
      {"empty tip", Mark(1, "arrow", {}, List{}), "1. Arrow, tip at ?: no note"},
      {"point of three numbers shows two", Mark(2, "note", 4, {}, {}, List{5, 6, 7}, {}, "hi"),
       "2. Note on shot 4 at (5, 6): \"hi\""},
      {"note without text", Mark(2, "note", {}, {}, {}, List{5, 6}), "2. Note at (5, 6): \"\""},
      {"short at", Mark(2, "note", {}, {}, {}, List{5}, {}, "x"), "2. Note at ?: \"x\""},
      {"box", Mark(4, "box", 1, {}, {}, {}, List{1, 2, 3, 4}), "4. Box on shot 1 at (1, 2), 3 x 4"},
      {"rectangle of three", Mark(4, "box", {}, {}, {}, {}, List{1, 2, 3}), "4. Box at ?"},
      {"rectangle of five", Mark(4, "hidden", {}, {}, {}, {}, List{1, 2, 3, 4, 5}),
       "4. Hidden area at ?: covered by the user, not shown"},
      {"spotlight without shot", Mark(5, "spotlight", {}, {}, {}, {}, List{0, 0, 1, 1}),
       "5. Spotlight at (0, 0), 1 x 1"},
      {"empty kind", Mark(6, "", {}, {}, {}, {}, List{0, 0, 1, 1}), "6.  at (0, 0), 1 x 1"},
      {"kind beyond ASCII upper-cased fully", Mark(7, "\u00DFtep"), "7. SStep at ?"},
      {"kind compared exactly", Mark(8, "Arrow"), "8. Arrow at ?"},
      {"number as stored", Mark(-9, "pencil"), "-9. Pencil at ?"},
  };
  for (const Case& c : cases) {
    ShotFacts facts("id", kTaken);
    facts.marks = {c.mark};
    // Exactly two lines: a note with line breaks must not spill over, and "No marks." must be gone
    // once there is a mark.
    EXPECT_EQ(lines(Bridge::factsText(facts, kBerlin)),
              (std::vector<std::string>{"Shot, 5 Mar 09:07.", c.line}))
        << c.name;
  }
}

// The same instant, 05:05 UTC, is 00:05 in New York, five hours behind in January. An unknown zone
// puts "?" in place of the whole date and does not fall back to UTC.
TEST(ShotTextTest, DateInTheCallersZone) {
  struct Case {
    Date taken;
    const char* zone;
    const char* header;
  } cases[] = {
      {utc(2024, 1, 1, 5, 5), "America/New_York", "Shot, 1 Jan 00:05."},
      {utc(2024, 1, 1, 5, 5), "UTC", "Shot, 1 Jan 05:05."},
      {utc(2024, 1, 1, 5, 5), "No/Such_Zone", "Shot, ?."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lines(Bridge::factsText(ShotFacts("id", c.taken), TimeZone{c.zone})).front(),
              c.header)
        << c.zone;
  }
}

// Absent and empty lists both give "?", so a mark's optional rect can be passed without a check.
// Negative coordinates are printed as they are.
TEST(ShotTextTest, RectText) {
  EXPECT_EQ(Bridge::rectText(List{-1, 2, 30, 40}), "(-1, 2), 30 x 40");
  EXPECT_EQ(Bridge::rectText(std::nullopt), "?");
  EXPECT_EQ(Bridge::rectText(List{}), "?");
}

}  // namespace
}  // namespace tracemark
