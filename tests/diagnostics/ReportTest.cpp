#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "TracemarkCore/diagnostics/Report.h"
#include "platform/DateTestSupport.h"

namespace tracemark {
namespace {

using testing::utc;

Report sample() {
  return Report::make(
      "r1", Report::Kind::feedback, Date{utc(2025, 3, 5, 14, 7, 9).secondsSinceReference + 0.75},
      Report::App{
          .version = "1.4.2", .build = "142", .bundleID = "com.example.mellowcap", .commit = "abc"},
      Report::System{.os = "14.5",
                     .model = "Mac14,2",
                     .arch = "arm64",
                     .locale = "en_US",
                     .memoryGB = 16,
                     .screens = {"1512x982"}},
      "inst", "s/t", "l", {{"b", "2"}, {"a", "1"}});
}

// sample() compact: keys sorted at every level, the fraction of a second
// dropped, "/" escaped, and no key for the absent optional fields.
const std::string kCompact =
    R"({"app":{"build":"142","bundleID":"com.example.mellowcap","commit":"abc","version":"1.4.2"},)"
    R"("created":"2025-03-05T14:07:09Z","id":"r1","install":"inst","kind":"feedback","log":"l",)"
    R"("schema":1,"state":{"a":"1","b":"2"},"summary":"s\/t","system":{"arch":"arm64",)"
    R"("locale":"en_US","memoryGB":16,"model":"Mac14,2","os":"14.5","screens":["1512x982"]}})";

// The report that `encoded` bytes hold.
Report decoded(const Report::Encoding& encoding) {
  Json::DecodeOptions options;
  options.dates = Json::DateStrategy::iso8601;
  Outcome<Report> report = Json::decode<Report>(encoding.bytes, options);
  EXPECT_TRUE(report.ok()) << (report.ok() ? "" : report.error().describe());
  return report.ok() ? *report : Report{};
}

TEST(ReportTest, EncodesSortedCompactOrPretty) {
  const Report::Encoding compact = sample().encoded(false);
  EXPECT_EQ(compact.bytes, kCompact);
  EXPECT_TRUE(compact.fits);

  Report full = sample();
  full.comment = "c";
  full.diagnostics = std::vector<std::string>{"d/1"};
  EXPECT_EQ(full.encoded(true).bytes,
            "{\n"
            "  \"app\" : {\n"
            "    \"build\" : \"142\",\n"
            "    \"bundleID\" : \"com.example.mellowcap\",\n"
            "    \"commit\" : \"abc\",\n"
            "    \"version\" : \"1.4.2\"\n"
            "  },\n"
            "  \"comment\" : \"c\",\n"
            "  \"created\" : \"2025-03-05T14:07:09Z\",\n"
            "  \"diagnostics\" : [\n"
            "    \"d/1\"\n"
            "  ],\n"
            "  \"id\" : \"r1\",\n"
            "  \"install\" : \"inst\",\n"
            "  \"kind\" : \"feedback\",\n"
            "  \"log\" : \"l\",\n"
            "  \"schema\" : 1,\n"
            "  \"state\" : {\n"
            "    \"a\" : \"1\",\n"
            "    \"b\" : \"2\"\n"
            "  },\n"
            "  \"summary\" : \"s/t\",\n"
            "  \"system\" : {\n"
            "    \"arch\" : \"arm64\",\n"
            "    \"locale\" : \"en_US\",\n"
            "    \"memoryGB\" : 16,\n"
            "    \"model\" : \"Mac14,2\",\n"
            "    \"os\" : \"14.5\",\n"
            "    \"screens\" : [\n"
            "      \"1512x982\"\n"
            "    ]\n"
            "  }\n"
            "}");
}

TEST(ReportTest, TheCapIsInclusive) {
  // The log of kCompact is one byte; a log of k plain bytes adds k - 1.
  const size_t fill = Report::maxBytes - kCompact.size() + 1;
  Report report = sample();
  report.log = std::string(fill, 'x');
  const Report::Encoding exact = report.encoded(false);
  EXPECT_EQ(exact.bytes.size(), Report::maxBytes);
  EXPECT_TRUE(exact.fits);
  EXPECT_EQ(decoded(exact).log, report.log);

  // One byte more: the log keeps its last quarter.
  report.log += 'y';
  const Report::Encoding trimmed = report.encoded(false);
  EXPECT_TRUE(trimmed.fits);
  EXPECT_EQ(decoded(trimmed).log, report.log.substr(report.log.size() - (fill + 1) / 4));
}

TEST(ReportTest, TrimsTheLogUntilSmallThenDiagnosticsFromTheEnd) {
  // Pass 1: 4 MB of log -> its last 1,000,000 bytes; pass 2: -> the last
  // 250,000; then 850 kB in all fit, and the diagnostics were never touched.
  Report report = sample();
  report.log = std::string(3000000, 'a') + std::string(1000000, 'b');
  report.diagnostics = std::vector<std::string>{std::string(600000, 'd')};
  const Report::Encoding logTrimmed = report.encoded(false);
  EXPECT_TRUE(logTrimmed.fits);
  EXPECT_EQ(decoded(logTrimmed).log, std::string(250000, 'b'));
  EXPECT_EQ(decoded(logTrimmed).diagnostics, report.diagnostics);

  // The last entry goes first, however small; two passes leave the first.
  report = sample();
  report.diagnostics =
      std::vector<std::string>{std::string(500000, 'a'), std::string(500000, 'b'), "c"};
  const Report::Encoding popped = report.encoded(false);
  EXPECT_TRUE(popped.fits);
  EXPECT_EQ(decoded(popped).diagnostics, std::vector<std::string>{std::string(500000, 'a')});

  // A list of one entry is emptied and still written.
  report.diagnostics = std::vector<std::string>{std::string(1000000, 'a')};
  const Report::Encoding emptied = report.encoded(false);
  EXPECT_TRUE(emptied.fits);
  EXPECT_NE(emptied.bytes.find(R"("diagnostics":[])"), std::string::npos);
}

TEST(ReportTest, ALogOfTheThresholdIsNeverTrimmed) {
  // A summary of a megabyte is never trimmed, so these stay over the cap.
  Report report = sample();
  report.summary = std::string(1000000, 's');
  report.log = std::string(Report::logTrimAbove, 'x');
  const Report::Encoding kept = report.encoded(false);
  EXPECT_FALSE(kept.fits);
  EXPECT_EQ(decoded(kept).log, report.log);

  report.log += 'y';  // 8,001 bytes -> the last 2,000
  const Report::Encoding cut = report.encoded(false);
  EXPECT_FALSE(cut.fits);
  EXPECT_EQ(decoded(cut).log, std::string(1999, 'x') + "y");
}

TEST(ReportTest, HalvesTheCrashTextByCharacters) {
  // 1,000,001 characters of three bytes each: the first halving keeps
  // 500,000 and the marker (13 characters), still 1.5 MB; the second keeps
  // (500,000 + 13) / 2 = 250,006 characters and the marker, which fits.
  const std::string character = "e\u0301";
  Report report = sample();
  std::string crash;
  for (int i = 0; i < 1000001; ++i) crash += character;
  report.crash = crash;
  const Report::Encoding halved = report.encoded(false);
  EXPECT_TRUE(halved.fits);
  std::string expected;
  for (int i = 0; i < 250006; ++i) expected += character;
  EXPECT_EQ(decoded(halved).crash, expected + "\n[cut to fit]");
}

// With a summary that keeps the report over the cap, all six passes trim the
// crash text. M is the 13-character marker "\n[cut to fit]".
TEST(ReportTest, SixTrimsAtMostThenTheResultIsOverTheCap) {
  struct Case {
    const char* name;
    std::string crash;
    std::string expected;
  } cases[] = {
      // "abcde" -> "ab"+M (15) -> first 7 "ab\n[cut"+M (20) -> first 10
      // "ab\n[cut\n[c"+M (23) -> first 11 "ab\n[cut\n[c\n"+M (24) -> first
      // 12 "ab\n[cut\n[c\n\n"+M (25) -> first 12 again.
      {"five characters", "abcde", "ab\n[cut\n[c\n\n\n[cut to fit]"},
      // "" -> M (13) -> first 6 "\n[cut "+M (19) -> first 9 "\n[cut \n[c"+M
      // (22) -> first 11 "\n[cut \n[c\n["+M (24) -> first 12
      // "\n[cut \n[c\n[\n"+M (25) -> first 12 again.
      {"empty", "", "\n[cut \n[c\n[\n\n[cut to fit]"},
  };
  for (const Case& c : cases) {
    Report report = sample();
    report.summary = std::string(1000000, 's');
    report.crash = c.crash;
    const Report::Encoding encoding = report.encoded(false);
    EXPECT_FALSE(encoding.fits) << c.name;
    EXPECT_GT(encoding.bytes.size(), Report::maxBytes) << c.name;
    EXPECT_EQ(decoded(encoding).crash, c.expected) << c.name;
  }
}

TEST(ReportTest, NothingToTrimGivesTheFirstEncoding) {
  Report report = sample();
  report.created = utc(2025, 3, 5, 14, 7, 9);  // whole seconds, to read back equal
  report.summary = std::string(1000000, 's');
  report.diagnostics = std::vector<std::string>{};
  const Report::Encoding encoding = report.encoded(false);
  EXPECT_FALSE(encoding.fits);
  EXPECT_EQ(decoded(encoding), report);
}

TEST(ReportTest, PrettyAndCompactMayNeedDifferentTrims) {
  // 500,000 slashes: 1,000,000 bytes escaped, 500,000 plain.
  Report report = sample();
  report.summary = std::string(500000, '/');
  report.log = std::string(10000, 'x');
  const Report::Encoding pretty = report.encoded(true);
  EXPECT_TRUE(pretty.fits);
  EXPECT_EQ(decoded(pretty).log, report.log);
  const Report::Encoding compact = report.encoded(false);
  EXPECT_FALSE(compact.fits);
  EXPECT_EQ(decoded(compact).log, std::string(2500, 'x'));
}

TEST(ReportTest, LeavesTheReportUnchanged) {
  Report report = sample();
  report.log = std::string(4000000, 'x');
  report.diagnostics = std::vector<std::string>{"a", "b"};
  report.crash = std::string(2000000, 'c');
  const Report before = report;
  (void)report.encoded(false);
  EXPECT_EQ(report, before);
}

TEST(ReportTest, AWriterFailureGivesEmptyBytes) {
  Report badText = sample();
  badText.summary = "\xFF";
  EXPECT_EQ(badText.encoded(false), Report::Encoding{});
  EXPECT_EQ(badText.encoded(true), Report::Encoding{});
}

// A clock years off must not cost the report: its date is written as the
// nearest second that the ISO form holds, and NaN as the reference date.
TEST(ReportTest, ADateBeyondTheIsoYearsIsWrittenClamped) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    Date created;
    const char* text;
  } cases[] = {
      {"not a number", Date{std::nan("")}, "2001-01-01T00:00:00Z"},
      {"the year 10000", Date::fromUnixSeconds(253402300800.0), "9999-12-31T23:59:59Z"},
      {"far ahead", Date{1e300}, "9999-12-31T23:59:59Z"},
      {"infinitely ahead", Date{kInf}, "9999-12-31T23:59:59Z"},
      {"the year 0", Date::fromUnixSeconds(-62135596801.0), "0001-01-01T00:00:00Z"},
      {"infinitely long ago", Date{-kInf}, "0001-01-01T00:00:00Z"},
  };
  const std::string written = "2025-03-05T14:07:09Z";
  for (const Case& c : cases) {
    Report report = sample();
    report.created = c.created;
    std::string expected = kCompact;
    expected.replace(expected.find(written), written.size(), c.text);
    const Report::Encoding encoding = report.encoded(false);
    EXPECT_EQ(encoding.bytes, expected) << c.name;
    EXPECT_TRUE(encoding.fits) << c.name;
    EXPECT_NE(report.encoded(true).bytes, "") << c.name;
  }
}

TEST(ReportTest, ReadsWholeReportsOnly) {
  Report full = sample();
  full.created = utc(2025, 3, 5, 14, 7, 9);
  full.contact = "me@example.com";
  full.exception = "NSInvalidArgumentException";
  full.diagnostics = std::vector<std::string>{"x"};
  EXPECT_EQ(decoded(full.encoded(false)), full);

  const std::string app = R"("app":{"version":"1","build":"1","bundleID":"b","commit":"c"})";
  const std::string system =
      R"("system":{"os":"14","model":"m","arch":"a","locale":"l","memoryGB":8,"screens":[]})";
  const auto json = [&](const std::string& members) {
    return "{" + app + "," + system + R"(,"id":"i","created":0,"install":"n","summary":"s",)" +
           R"("log":"","state":{})" + members + "}";
  };
  const Outcome<Report> withNull =
      Json::decode<Report>(json(R"(,"schema":7,"kind":"hang","comment":null,"x":1)"), {});
  ASSERT_TRUE(withNull.ok()) << withNull.error().describe();
  EXPECT_EQ(withNull->schema, 7);
  EXPECT_EQ(withNull->kind, Report::Kind::hang);
  EXPECT_FALSE(withNull->comment.has_value());

  struct Case {
    const char* name;
    std::string json;
  } failures[] = {
      {"kind with a capital", json(R"(,"schema":1,"kind":"Crash")")},
      {"unknown kind", json(R"(,"schema":1,"kind":"freeze")")},
      {"no schema", json(R"(,"kind":"quit")")},
      {"memory as text",
       R"({"app":{"version":"1","build":"1","bundleID":"b","commit":"c"},"system":{"os":"14",)"
       R"("model":"m","arch":"a","locale":"l","memoryGB":"8","screens":[]},"id":"i","created":0,)"
       R"("install":"n","summary":"s","log":"","state":{},"schema":1,"kind":"quit"})"},
      {"a state value that is not text", json(R"(,"schema":1,"kind":"quit","state":{"a":1})")},
  };
  for (const Case& c : failures) EXPECT_FALSE(Json::decode<Report>(c.json, {}).ok()) << c.name;
}

// kindName() gives the same text as the JSON.
TEST(ReportTest, KindsAreWrittenAsTheirNames) {
  const std::pair<Report::Kind, const char*> kinds[] = {
      {Report::Kind::crash, "crash"},       {Report::Kind::exception, "exception"},
      {Report::Kind::hang, "hang"},         {Report::Kind::quit, "quit"},
      {Report::Kind::feedback, "feedback"}, {Report::Kind::update, "update"}};
  for (const auto& [kind, name] : kinds) {
    EXPECT_EQ(*Json::encode(kind, {}), std::string("\"") + name + "\"");
    EXPECT_EQ(Report::kindName(kind), name);
  }
}

}  // namespace
}  // namespace tracemark
