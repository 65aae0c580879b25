/*
 * Pins down how canvas geometry becomes whole pixels and how marks and shot facts travel to and
 * from JSON. A placement subtracts its origin, multiplies by its ratio and rounds; lists of such
 * pixels are what the marks inside the facts carry. The one-line form from jsonText has ISO dates,
 * while encode and decode follow the date strategy passed in, so both sides must be given the same
 * one. The table tests carry on after a failing row and print which row it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/bridge/Bridge.h"
#include "TracemarkCore/bridge/ShotFacts.h"

namespace tracemark {
namespace {

using Bridge::Mark;
using Bridge::Placement;
using Bridge::ShotFacts;
using Pixels = std::vector<int64_t>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// A huge or infinite coordinate saturates to an end of the int64_t range, while NaN becomes 0.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// 2024-01-02T03:04:05Z.
const Date kTaken = Date::fromUnixSeconds(1704164645);

TEST(BridgeConstantsTest, Values) {
  EXPECT_STREQ(Bridge::flag, "--mcp");
  EXPECT_STREQ(Bridge::helperName, "mellowcap-mcp");
  EXPECT_STREQ(Bridge::serverName, "mellowcap");
  EXPECT_EQ(Bridge::maxImageEdge, 1568.0);
}

// A pixel is (point - origin) * ratio, rounded. With origin x = 10 and ratio 2, x = 8.75 gives
// -1.25 * 2 = -2.5 and so -3; rounding half up would give -2.
TEST(PlacementTest, PointsRoundHalfAwayFromZero) {
  const Placement placement{{10, 20}, 2};
  struct Case {
    Point point;
    Pixels expected;
  } cases[] = {
      {{11.25, 20.25}, {3, 1}},   // 2.5 -> 3, 0.5 -> 1
      {{8.75, 20}, {-3, 0}},      // -2.5 -> -3
      {{10.245, 19.76}, {0, 0}},  // 0.49 -> 0, -0.48 -> 0
      {{10, 20}, {0, 0}},
      // Inputs the app should never give still convert without undefined casts.
      {{kNaN, 20}, {0, 0}},
      {{1e300, -kInf}, {kMax, kMin}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(placement.pixel(c.point), c.expected) << c.point.x << ", " << c.point.y;
  }
}

TEST(PlacementTest, RectanglesKeepTheStoredOriginAndScaleTheirMagnitudes) {
  struct Case {
    const char* name;
    Placement placement;
    Rect rect;
    Pixels expected;
  } cases[] = {
      {"width and height round on their own", {{0, 0}, 2}, Rect(1, 1, 1.25, 0.2), {2, 2, 3, 0}},
      {"zero width", {{0, 0}, 2}, Rect(1, 1, 0, 4), {2, 2, 0, 8}},
      {"negative width keeps the stored x", {{0, 0}, 1}, Rect(5, 0, -2, 1), {5, 0, 2, 1}},
      // Edges at 0.5 and 1.75 pixels would round to 1 and 2, yet the width is
      // round(1.25) = 1, independent of the origin.
      {"width independent of the edges", {{0, 0}, 1}, Rect(0.5, 0, 1.25, 1), {1, 0, 1, 1}},
      {"offset origin", {{-10, 5}, 0.5}, Rect(0, 5, 10, 3), {5, 0, 5, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.placement.pixelRect(c.rect), c.expected) << c.name;
}

TEST(PlacementTest, ScaledMultipliesTheRatioOnly) {
  const Placement scaled = Placement{{3, -4}, 1.5}.scaled(2);
  EXPECT_EQ(scaled, (Placement{{3, -4}, 3}));
  EXPECT_NE(scaled, (Placement{{3, -4}, 1.5}));
}

// Absent optional fields are left out, but an empty mark list is still written, and reading facts
// back requires that key. A date that cannot be written empties the whole text, not just its own
// key.
TEST(JsonTextTest, WritesOneSortedLineWithUnescapedSlashesAndIsoDates) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"a mark with only n and kind", Bridge::jsonText(Mark{1, "arrow"}),
       R"({"kind":"arrow","n":1})"},
      {"every field of a mark",
       Bridge::jsonText(Mark{2, "arrow", 1, Pixels{3, 4}, Pixels{5, 6}, Pixels{7, 8},
                             Pixels{1, 2, 3, 4}, "a/b"}),
       R"({"at":[7,8],"kind":"arrow","n":2,"note":"a/b","rect":[1,2,3,4],"shot":1,"tail":[5,6],"tip":[3,4]})"},
      {"an empty source", Bridge::jsonText(ShotFacts::Source{}), "{}"},
      {"facts without marks write an empty array",
       Bridge::jsonText(ShotFacts{"S1",
                                  kTaken,
                                  ShotFacts::Source{{}, {}, "https://x.io/a/b"},
                                  std::nullopt,
                                  ShotFacts::Image{10, 20, 1, "marked"},
                                  {}}),
       R"({"id":"S1","image":{"height":20,"kind":"marked","shots":1,"width":10},"marks":[],)"
       R"("source":{"url":"https://x.io/a/b"},"taken":"2024-01-02T03:04:05Z"})"},
      {"a date that cannot be written gives {}", Bridge::jsonText(ShotFacts{"S1", Date{kNaN}}),
       "{}"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.name;
}

// Null counts as absence, so it passes for the optional shot and fails for the required n. Whole
// numbers go by value: 2.0 reads as 2, while 1.5 fails. List lengths are not checked on reading,
// so code that uses a tip or rect has to check them itself.
TEST(ShotFactsJsonTest, ReadingChecksRequiredKeysAndTypes) {
  Json::DecodeOptions iso;
  iso.dates = Json::DateStrategy::iso8601;
  struct Case {
    const char* name;
    const char* json;
    std::optional<Mark> expected;  // absent: the reading fails
  } marks[] = {
      {"minimal", R"({"n":1,"kind":"box"})", Mark{1, "box"}},
      {"null shot reads as absent", R"({"n":1,"kind":"box","shot":null})", Mark{1, "box"}},
      {"any kind text, unknown keys ignored", R"({"n":3,"kind":"Wobble","zzz":[1]})",
       Mark{3, "Wobble"}},
      {"a whole double reads as an integer", R"({"n":2.0,"kind":"box","tip":[1.0,2]})",
       Mark{2, "box", std::nullopt, Pixels{1, 2}}},
      {"lists of other lengths are kept", R"({"n":1,"kind":"box","rect":[1,2,3]})",
       Mark{1, "box", std::nullopt, std::nullopt, std::nullopt, std::nullopt, Pixels{1, 2, 3}}},
      {"tip as a string", R"({"n":1,"kind":"arrow","tip":"1,2"})", std::nullopt},
      {"a fraction in a point list", R"({"n":1,"kind":"arrow","tip":[1.5,2]})", std::nullopt},
      {"n as a fraction", R"({"n":1.5,"kind":"box"})", std::nullopt},
      {"no kind", R"({"n":1})", std::nullopt},
      {"n null", R"({"n":null,"kind":"box"})", std::nullopt},
      {"not an object", R"([1,"box"])", std::nullopt},
  };
  for (const Case& c : marks) {
    EXPECT_EQ(Json::decode<Mark>(c.json, iso).optional(), c.expected) << c.name;
  }

  // One bad part fails the facts as a whole: a mark without its kind is not skipped.
  struct FactsCase {
    const char* name;
    const char* json;
    bool reads;
  } facts[] = {
      {"complete", R"({"id":"S","taken":"2024-01-02T03:04:05Z","marks":[]})", true},
      {"no marks", R"({"id":"S","taken":"2024-01-02T03:04:05Z"})", false},
      {"no id", R"({"taken":"2024-01-02T03:04:05Z","marks":[]})", false},
      {"no taken", R"({"id":"S","marks":[]})", false},
      {"a broken mark", R"({"id":"S","taken":"2024-01-02T03:04:05Z","marks":[{"n":1}]})", false},
      {"image without kind",
       R"({"id":"S","taken":"2024-01-02T03:04:05Z","marks":[],"image":{"width":1,"height":1,"shots":1}})",
       false},
  };
  for (const FactsCase& c : facts) {
    EXPECT_EQ(Json::decode<ShotFacts>(c.json, iso).ok(), c.reads) << c.name;
  }
}

TEST(ShotFactsJsonTest, RoundTripsInTheCallersSettingsAndComparesTextsCanonically) {
  const ShotFacts facts{
      "S/1",
      kTaken,
      ShotFacts::Source{"Safari", "Docs", "https://x.io/", "Docs", "a page"},
      std::vector<ShotFacts::Source>{{}, {"Notes"}},
      ShotFacts::Image{1568, 900, 2, "clean"},
      {Mark{1, "note", 2, std::nullopt, std::nullopt, Pixels{4, 5}, std::nullopt, "Caf\u00e9"}}};
  // The facts hold whole seconds, so the ISO text can give the date back exactly, as the plain
  // number of seconds does.
  for (Json::DateStrategy dates :
       {Json::DateStrategy::referenceSeconds, Json::DateStrategy::iso8601}) {
    Json::EncodeOptions out;
    out.dates = dates;
    const Outcome<std::string> text = Json::encode(facts, out);
    ASSERT_TRUE(text.ok());
    Json::DecodeOptions in;
    in.dates = dates;
    EXPECT_EQ(Json::decode<ShotFacts>(*text, in).optional(), facts);
  }

  // U+00E9 and e followed by U+0301 are canonically equivalent in Unicode, yet the word takes 5
  // bytes in one form and 6 in the other, so a comparison of bytes would fail here.
  ShotFacts decomposed = facts;
  decomposed.marks[0].note = "Cafe\u0301";
  EXPECT_EQ(decomposed, facts);
  // Each variant starts from a fresh copy, so a single changed field explains the inequality. A
  // missing shot differs from shot 2, and half a second separates two dates.
  ShotFacts otherShot = facts;
  otherShot.marks[0].shot.reset();
  EXPECT_NE(otherShot, facts);
  ShotFacts laterDate = facts;
  laterDate.taken.secondsSinceReference += 0.5;
  EXPECT_NE(laterDate, facts);
}

}  // namespace
}  // namespace tracemark
