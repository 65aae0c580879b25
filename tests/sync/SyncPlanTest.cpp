#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TracemarkCore/sync/SyncPlan.h"

namespace tracemark::SyncPlan {

// Readable failures: the step's name rather than its number.
void PrintTo(Step step, std::ostream* out) {
  static constexpr const char* names[] = {"note",       "download", "trashLocalThenDownload",
                                          "trashLocal", "push",     "skip"};
  *out << names[static_cast<int>(step)];
}

namespace {

constexpr std::nullopt_t none = std::nullopt;

Local local(std::string at, bool dirty, bool deleted, Files files = {}) {
  return Local{.rev = 1,
               .files = std::move(files),
               .at = std::move(at),
               .dirty = dirty,
               .deleted = deleted,
               .origin = none,
               .absent = false,
               .content = none};
}

Remote remote(std::string at, bool deleted, Files files = {}) {
  return Remote{.id = "item",
                .rev = 7,
                .at = std::move(at),
                .mac = "Studio",
                .deleted = deleted,
                .files = std::move(files)};
}

const Files one = {{"shot.png", "aaa"}};
const Files other = {{"shot.png", "bbb"}};

TEST(SyncPlanTest, ChooseStepDecisionTable) {
  // "1" orders before "2": the local record is older. "3" is newer.
  struct Case {
    const char* name;
    std::optional<Local> local;
    bool useLocal;
    Remote remote;
    bool fetchNew;
    Step expected;
  } cases[] = {
      {"1 dirty and newer pushes", local("3", true, false), false, remote("2", true), false,
       Step::push},
      {"1 dirty with the same at pushes", local("2", true, true, one), true, remote("2", false),
       true, Step::push},
      {"2 older, both live", local("1", true, false), false, remote("2", false), false,
       Step::trashLocalThenDownload},
      {"3 older, deleted here", local("1", true, true), false, remote("2", false), false,
       Step::download},
      {"4 older, deleted remotely", local("1", true, false), false, remote("2", true), false,
       Step::trashLocal},
      {"5 older, deleted on both sides", local("1", true, true), true, remote("2", true), true,
       Step::note},
      {"6 clean and used, deleted remotely", local("1", false, false), true, remote("2", true),
       false, Step::trashLocal},
      {"7 clean and used, same files", local("1", false, false, one), true, remote("2", false, one),
       false, Step::note},
      {"8 clean and used, other files", local("1", false, false, one), true,
       remote("2", false, other), false, Step::download},
      {"9 no record, deleted remotely", none, true, remote("2", true), true, Step::skip},
      {"10 no record, fetching new", none, false, remote("2", false), true, Step::download},
      {"11 no record, not fetching", none, true, remote("2", false), false, Step::skip},
      // A clean record that is not used is no record, even with other files.
      {"9 clean and unused", local("1", false, false, one), false, remote("2", true, other), true,
       Step::skip},
      {"10 clean and unused", local("1", false, false, one), false, remote("2", false, other), true,
       Step::download},
      {"11 clean and unused", local("1", false, false, one), false, remote("2", false, other),
       false, Step::skip},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooseStep(c.local, c.useLocal, c.remote, c.fetchNew), c.expected) << c.name;
  }
}

TEST(SyncPlanTest, ChooseStepOrdersTimesAsText) {
  struct Case {
    const char* name;
    const char* localAt;
    const char* remoteAt;
    Step expected;
  } cases[] = {
      {"earlier date", "2024-01-02", "2024-01-10", Step::trashLocalThenDownload},
      {"later date", "2024-01-02", "2024-01-01", Step::push},
      // The character 9 orders after 1, so "9" is not older than "10".
      {"digits compare as characters", "9", "10", Step::push},
      // Canonically equivalent texts are the same time: not older.
      {"equivalent texts", "caf\u00e9", "cafe\u0301", Step::push},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooseStep(local(c.localAt, true, false), false, remote(c.remoteAt, false), false),
              c.expected)
        << c.name;
  }
}

TEST(SyncPlanTest, CleanRecordComparesOnlyFiles) {
  Local mine = local("2024-05-01", false, false, one);
  mine.rev = 99;
  // Names and contents compare canonically.
  Files composed = {{"caf\u00e9.png", "\u00e9"}};
  Files decomposed = {{"cafe\u0301.png", "e\u0301"}};
  Local accented = local("x", false, false, composed);
  EXPECT_EQ(chooseStep(mine, true, remote("2023-01-01", false, one), false), Step::note);
  EXPECT_EQ(chooseStep(accented, true, remote("y", false, decomposed), false), Step::note);
  EXPECT_EQ(chooseStep(mine, true, remote("y", false, {}), false), Step::download);
}

TEST(SyncPlanTest, Predicates) {
  EXPECT_FALSE(isAfter("2024", std::string("2024")));
  EXPECT_TRUE(isAfter("2024", none));
  EXPECT_TRUE(isAfter("2024", std::string("2023")));
  EXPECT_FALSE(isAfter("2023", std::string("2024")));
  EXPECT_FALSE(isAfter("caf\u00e9", std::string("cafe\u0301")));

  const TextSet noDevices;
  const TextSet devices = {"Air", "Studio"};
  EXPECT_TRUE(originMatches(none, noDevices, "Air"));
  EXPECT_FALSE(originMatches(none, TextSet{"Studio"}, "Air"));
  EXPECT_TRUE(originMatches(none, devices, "Air"));
  EXPECT_TRUE(originMatches(std::string("Studio"), devices, "Air"));
  EXPECT_FALSE(originMatches(std::string("Studio"), noDevices, "Air"));
  EXPECT_FALSE(originMatches(std::string("Mini"), devices, "Air"));
  EXPECT_TRUE(originMatches(std::string("Jo\u0308rg"), TextSet{"J\u00f6rg"}, "Air"));

  EXPECT_FALSE(originOrContentDiffers(none, "Air", none, std::string("x")));
  EXPECT_FALSE(originOrContentDiffers(std::string("Air"), "Air", std::string("x"), none));
  EXPECT_TRUE(originOrContentDiffers(std::string("Studio"), "Air", none, none));
  EXPECT_TRUE(originOrContentDiffers(none, "Air", std::string("x"), std::string("y")));
  EXPECT_FALSE(originOrContentDiffers(none, "Air", std::string("\u00e9"), std::string("e\u0301")));
}

TEST(SyncPlanTest, LocalJsonOptionalKeys) {
  const char* text =
      R"({"rev":3,"files":{"a.png":"h1"},"at":"2024-01-02","dirty":true,"deleted":false,)"
      R"("absent":false,"extra":[1]})";
  Outcome<Local> read = Json::decode<Local>(text, Json::DecodeOptions{});
  ASSERT_TRUE(read.ok()) << read.error().describe();
  EXPECT_EQ(*read, (Local{.rev = 3,
                          .files = {{"a.png", "h1"}},
                          .at = "2024-01-02",
                          .dirty = true,
                          .deleted = false,
                          .origin = none,
                          .absent = false,
                          .content = none}));
  // Written back without the absent keys (and without the unknown one).
  Outcome<std::string> written = Json::encode(*read, Json::EncodeOptions{});
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(*written,
            R"({"rev":3,"files":{"a.png":"h1"},"at":"2024-01-02","dirty":true,"deleted":false,)"
            R"("absent":false})");

  Local full = *read;
  full.origin = "Studio";
  full.content = "c";
  Outcome<std::string> fullText = Json::encode(full, Json::EncodeOptions{});
  ASSERT_TRUE(fullText.ok());
  Outcome<Local> back = Json::decode<Local>(*fullText, Json::DecodeOptions{});
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, full);

  Outcome<Local> nulls = Json::decode<Local>(
      R"({"rev":0,"files":{},"at":"","dirty":false,"deleted":false,"origin":null,)"
      R"("absent":true,"content":null})",
      Json::DecodeOptions{});
  ASSERT_TRUE(nulls.ok());
  EXPECT_EQ(nulls->origin, none);
  EXPECT_EQ(nulls->content, none);
}

TEST(SyncPlanTest, LocalJsonFailuresNameTheKey) {
  struct Case {
    const char* name;
    const char* text;
    const char* path;
  } cases[] = {
      {"no absent", R"({"rev":0,"files":{},"at":"","dirty":false,"deleted":false})", "absent"},
      {"text rev", R"({"rev":"1","files":{},"at":"","dirty":false,"deleted":false,"absent":false})",
       "rev"},
      {"fractional rev",
       R"({"rev":1.5,"files":{},"at":"","dirty":false,"deleted":false,"absent":false})", "rev"},
      // Its nearest double is -2^63, but the integer is below the range.
      {"rev below -2^63",
       R"({"rev":-9223372036854775809,"files":{},"at":"","dirty":false,"deleted":false,)"
       R"("absent":false})",
       "rev"},
      {"number in files",
       R"({"rev":1,"files":{"a":1},"at":"","dirty":false,"deleted":false,"absent":false})",
       "files.a"},
      {"number origin",
       R"({"rev":1,"files":{},"at":"","dirty":false,"deleted":false,"absent":false,"origin":2})",
       "origin"},
      {"null dirty", R"({"rev":1,"files":{},"at":"","dirty":null,"deleted":false,"absent":false})",
       "dirty"},
      {"not an object", "[]", ""},
  };
  for (const Case& c : cases) {
    Outcome<Local> read = Json::decode<Local>(c.text, Json::DecodeOptions{});
    ASSERT_FALSE(read.ok()) << c.name;
    EXPECT_EQ(read.error().path, c.path) << c.name;
  }
}

}  // namespace
}  // namespace tracemark::SyncPlan
