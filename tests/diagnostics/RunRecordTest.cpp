/*
 * Pins down how a run's record is created, judged, counted and stored. The marks clean and settled
 * carry most of the meaning: endingFrom turns an optional earlier record into an Ending, and
 * launchDeaths folds one Ending at a time into a running count. The JSON test then fixes the
 * stored form and which members a reader may go without. Each test builds its own records, so none
 * depends on another having run.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "TracemarkCore/diagnostics/RunRecord.h"

namespace tracemark {
namespace {

using Ending = RunRecord::Ending;

// Differs from a fresh record only in the two marks. JsonForm relies on the fixed date, version
// and build here, because its JSON texts spell out the same values.
RunRecord marked(bool clean, bool settled) {
  RunRecord r = RunRecord::make(Date{100}, "1.4.2", "142");
  r.clean = clean;
  r.settled = settled;
  return r;
}

TEST(RunRecordTest, MakeLeavesTheMarksUnset) {
  const RunRecord r = RunRecord::make(Date{100}, "1.4.2", "142");
  EXPECT_EQ(r.launched, Date{100});
  EXPECT_EQ(r.version, "1.4.2");
  EXPECT_EQ(r.build, "142");
  EXPECT_FALSE(r.clean);
  EXPECT_FALSE(r.settled);
  EXPECT_FALSE(r.stage.has_value());
}

TEST(RunRecordTest, TellsHowTheLastRunEnded) {
  // Covers no record and the four combinations of the marks. A clean record ends as clean whether
  // or not it settled, so settled decides only between diedAtLaunch and unexpected.
  struct Case {
    const char* name;
    std::optional<RunRecord> previous;
    Ending ending;
  } cases[] = {
      {"no earlier record", std::nullopt, Ending::none},
      {"a fresh record", RunRecord::make(Date{0}, "1", "1"), Ending::diedAtLaunch},
      {"clean, not settled", marked(true, false), Ending::clean},
      {"clean and settled", marked(true, true), Ending::clean},
      {"settled, not clean", marked(false, true), Ending::unexpected},
  };
  for (const Case& c : cases) EXPECT_EQ(RunRecord::endingFrom(c.previous), c.ending) << c.name;
}

TEST(RunRecordTest, CountsLaunchDeathsInARow) {
  // Each result is fed into the next call, so the order of runs matters: three deaths give 1, 2,
  // 3, then every ending other than diedAtLaunch puts the count back to 0.
  int64_t count = 0;
  const Ending runs[] = {Ending::diedAtLaunch, Ending::diedAtLaunch, Ending::diedAtLaunch,
                         Ending::clean,        Ending::diedAtLaunch, Ending::unexpected,
                         Ending::diedAtLaunch, Ending::none};
  const int64_t counts[] = {1, 2, 3, 0, 1, 0, 1, 0};
  for (size_t i = 0; i < std::size(runs); ++i) {
    count = RunRecord::launchDeaths(count, runs[i]);
    EXPECT_EQ(count, counts[i]) << "run " << i;
  }
  // One more death at the largest value must leave it there, since adding 1 would overflow a
  // signed integer.
  const int64_t most = std::numeric_limits<int64_t>::max();
  EXPECT_EQ(RunRecord::launchDeaths(most, Ending::diedAtLaunch), most);
}

TEST(RunRecordTest, EqualityComparesEveryField) {
  RunRecord a = marked(false, true);
  RunRecord b = a;
  EXPECT_EQ(a, b);
  b.stage = "menu";
  EXPECT_NE(a, b);
  a.stage = "panel";
  EXPECT_NE(a, b);
  a.stage = "menu";
  EXPECT_EQ(a, b);
  b.version = "1.4.3";
  EXPECT_NE(a, b);
  // Makes the two equal again, so that launched is the only difference in the last check.
  b = a;
  b.launched = Date{101};
  EXPECT_NE(a, b);
}

TEST(RunRecordTest, JsonForm) {
  Json::EncodeOptions options;
  // With sorted keys "build" comes first; the default options used further down start with
  // "launched" instead.
  options.sortedKeys = true;
  RunRecord r = marked(true, false);
  // Reference seconds are the default date form; no "stage" without one.
  EXPECT_EQ(*Json::encode(r, options),
            R"({"build":"142","clean":true,"launched":100,"settled":false,"version":"1.4.2"})");
  r.stage = "launch";
  const Outcome<std::string> withStage = Json::encode(r, Json::EncodeOptions{});
  ASSERT_TRUE(withStage.ok());
  EXPECT_EQ(*withStage,
            R"({"launched":100,"version":"1.4.2","build":"142","clean":true,"settled":false,)"
            R"("stage":"launch"})");
  EXPECT_EQ(*Json::decode<RunRecord>(*withStage, {}), r);

  // An unknown member is ignored, and a missing stage reads the same as a null one.
  const char* noStage = R"({"launched":100,"version":"1.4.2","build":"142","clean":true,)"
                        R"("settled":false,"other":1})";
  const char* nullStage = R"({"launched":100,"version":"1.4.2","build":"142","clean":true,)"
                          R"("settled":false,"stage":null})";
  EXPECT_EQ(*Json::decode<RunRecord>(noStage, {}), marked(true, false));
  EXPECT_EQ(*Json::decode<RunRecord>(nullStage, {}), marked(true, false));
  // Unlike stage, settled is required: leaving it out fails the whole decode.
  EXPECT_FALSE(
      Json::decode<RunRecord>(R"({"launched":100,"version":"1","build":"1","clean":true})", {})
          .ok());
  // The number 1 is not taken for true.
  EXPECT_FALSE(Json::decode<RunRecord>(R"({"launched":100,"version":"1","build":"1",)"
                                       R"("clean":1,"settled":false})",
                                       {})
                   .ok());
}

}  // namespace
}  // namespace tracemark
