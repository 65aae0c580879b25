/*
 * Builds crash reports as text, a JSON header line followed by a JSON body, and checks what
 * CrashLog makes of them: the facts it extracts, the scrubbed copy it keeps and the reports it
 * refuses. The helpers header(), report() and parse() supply the fixed parts, so a test spells out
 * just the piece it varies. Tables of cases run through one loop each, and the row's name is
 * printed when a check fails. Timestamps are also tested directly through parseDate(), and the
 * tests share nothing but constants, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/diagnostics/CrashLog.h"
#include "platform/DateTestSupport.h"
#include "platform/HeapTestSupport.h"

namespace tracemark {
namespace {

using testing::heapInUse;
using testing::utc;

// The home folder and user name that parse() below hands to CrashLog. Text under this folder is
// expected back with "~" in its place, so bodies that test scrubbing must spell exactly this path.
constexpr const char* kHome = "/Users/ab";
constexpr const char* kUser = "ab";

// The header line the system writes for our app, with `extra` members.
std::string header(const std::string& extra = "") {
  // The timestamp carries a +0100 offset on purpose: 14:07:09 here has to come back as 13:07:09
  // UTC, which shows that the offset is applied and not dropped. `extra` lands just before the
  // closing brace, so it must start with a comma to keep the line valid JSON.
  return R"({"app_name":"Mellowcap","timestamp":"2024-03-05 14:07:09.00 +0100",)"
         R"("app_version":"1.4.2","build_version":"142","bundleID":"com.example.mellowcap",)"
         R"("incident_id":"5A1B","share_with_app_devs":1)" +
         extra + "}";
}

// The images the bodies below load: the app at 0, two system libraries.
const std::string kImages =
    R"("usedImages":[{"name":"Mellowcap","path":"/Applications/Mellowcap.app/Contents/MacOS/Mellowcap"},)"
    R"({"name":"libswiftCore.dylib","path":"/usr/lib/swift/libswiftCore.dylib"},)"
    R"({"name":"libsystem_kernel.dylib","path":"/usr/lib/system/libsystem_kernel.dylib"}])";

// The line feed added here is where CrashLog splits the text, so a header line passed in must not
// hold a bare line feed of its own. The body may be of any shape, valid or not.
std::string report(const std::string& body, const std::string& headerLine = header()) {
  return headerLine + "\n" + body;
}

// Fixes the home folder and user for the tests that do not care about them; the first test calls
// CrashLog::parse itself because it needs another home.
std::optional<CrashLog> parse(const std::string& text) {
  return CrashLog::parse(text, kHome, kUser);
}

// Crashes modelled on the system's reports, each with the facts it must give.
TEST(CrashLogTest, ReadsTheFactsOfTypicalCrashes) {
  // `kept` and `dropped` are searched for in the rewritten copy, not in the input, so they must
  // use its spelling: " : " between key and value in the body, and "/" written as "\/".
  struct Case {
    const char* name;
    std::string text;
    std::string reason;
    std::string place;
    std::vector<std::string> kept;     // in `scrubbed`
    std::vector<std::string> dropped;  // not in `scrubbed`
  } cases[] = {
      {"a trap: the runtime's pseudo-frame is passed over",
       report(
           R"({"exception":{"type":"EXC_BREAKPOINT","signal":"SIGTRAP"},"faultingThread":0,)" +
           kImages +
           R"(,"threads":[{"triggered":true,"frames":[)"
           R"({"imageIndex":0,"imageOffset":1200,"symbol":"Swift runtime failure: Unexpectedly found nil"},)"
           R"j({"imageIndex":0,"imageOffset":1300,"symbol":"ShotStore.load(_:)","sourceFile":"ShotStore.swift"}]}]})j"),
       "EXC_BREAKPOINT (SIGTRAP)",
       "ShotStore.load(_:)",
       {},
       {}},
      {"an abort: system frames first, then generated code",
       report(
           R"({"exception":{"type":"EXC_CRASH","signal":"SIGABRT"},)" + kImages +
           R"(,"threads":[{"triggered":true,"frames":[)"
           R"({"imageIndex":2,"imageOffset":10,"symbol":"__pthread_kill"},)"
           R"({"imageIndex":1,"imageOffset":20,"symbol":"swift_unexpectedError"},)"
           R"({"imageIndex":0,"imageOffset":30,"symbol":"thunk for @escaping","sourceFile":"/<compiler-generated>"},)"
           R"j({"imageIndex":0,"imageOffset":40,"symbol":"AppDelegate.save()"}]}]})j"),
       "EXC_CRASH (SIGABRT)",
       "AppDelegate.save()",
       {},
       {}},
      {"a fault on a background thread",
       report(R"({"exception":{"type":"EXC_BAD_ACCESS","signal":"SIGSEGV"},"faultingThread":2,)" +
              kImages +
              R"(,"threads":[{"frames":[{"imageIndex":0,"symbol":"main"}]},)"
              R"({"frames":[{"imageIndex":2,"symbol":"mach_msg"}]},)"
              R"({"frames":[{"imageIndex":2,"symbol":"objc_msgSend"},)"
              R"j({"imageIndex":0,"symbol":"Uploader.run()"}]}]})j"),
       "EXC_BAD_ACCESS (SIGSEGV)",
       "Uploader.run()",
       {},
       {}},
      {"frames without symbols",
       report(R"({"exception":{"type":"EXC_BAD_ACCESS"},)" + kImages +
              R"(,"threads":[{"triggered":true,"frames":[{"imageIndex":2,"imageOffset":7},)"
              R"({"imageIndex":0,"imageOffset":40512},{"imageIndex":0,"imageOffset":50}]}]})"),
       "EXC_BAD_ACCESS",
       "Mellowcap + 40512",
       {},
       {}},
      {"an app run from a volume",
       report(
           R"({"exception":{"signal":"SIGILL"},"usedImages":[)"
           R"({"name":"Mellowcap","path":"/Volumes/Stick 2/Mellowcap.app/Contents/MacOS/Mellowcap"}],)"
           R"("threads":[{"triggered":true,"frames":[{"imageIndex":0,"symbol":"run"}]}]})"),
       "Crash (SIGILL)",
       "run",
       {R"("path" : "\/Volumes\/DISK\/Mellowcap.app\/Contents\/MacOS\/Mellowcap")"},
       {"Stick"}},
      {"register values of 2^63 and above stay exact",
       report(R"({"exception":{"type":"EXC_BAD_ACCESS"},)" + kImages +
              R"(,"threads":[{"triggered":true,"threadState":{"x":[{"value":18446744073709551615},)"
              R"({"value":9223372036854775808},{"value":-9223372036854775808}]},)"
              R"("frames":[{"imageIndex":0,"imageOffset":9223372036854775809}]}]})"),
       "EXC_BAD_ACCESS",
       "Mellowcap + 9223372036854775809",
       {"\"value\" : 18446744073709551615", "\"value\" : 9223372036854775808",
        "\"value\" : -9223372036854775808"},
       {}},
      {"integers beyond 64 bits keep their digits",
       report(R"({"exception":{"type":"EXC_BAD_ACCESS"},)" + kImages +
              R"(,"threads":[{"triggered":true,"threadState":{"x":[)"
              R"({"value":123456789012345678901234567890},{"value":-9223372036854775809}]},)"
              R"("frames":[{"imageIndex":0,"imageOffset":123456789012345678901234567890}]}]})"),
       "EXC_BAD_ACCESS",
       "Mellowcap + 123456789012345678901234567890",
       {"\"value\" : 123456789012345678901234567890", "\"value\" : -9223372036854775809"},
       {"e+29", "-9223372036854775808"}},
      {"a decomposed home folder",
       report(R"({"exception":{"type":"EXC_CRASH"},"files":["/Users/jose\u0301/Library/x"]})"),
       "EXC_CRASH",
       "",
       {"\"~\\/Library\\/x\""},
       {"jos"}},
  };
  for (const auto& c : cases) {
    // The home is passed with the composed U+00E9, while the last row's path spells the same
    // letter as "e" plus U+0301. A byte comparison would miss it and leave the name in the copy,
    // so this row needs matching by canonical equivalence.
    const std::optional<CrashLog> log = CrashLog::parse(c.text, "/Users/jos\u00E9", "jos\u00E9");
    // An assertion, not an expectation, because the lines below dereference the log; a row that
    // fails to read ends the test here.
    ASSERT_TRUE(log.has_value()) << c.name;
    EXPECT_EQ(log->reason, c.reason) << c.name;
    EXPECT_EQ(log->place, c.place) << c.name;
    EXPECT_EQ(log->bundleID, "com.example.mellowcap") << c.name;
    EXPECT_EQ(log->version, "1.4.2") << c.name;
    EXPECT_EQ(log->build, "142") << c.name;
    EXPECT_EQ(log->incident, "5A1B") << c.name;
    EXPECT_EQ(log->date, utc(2024, 3, 5, 13, 7, 9)) << c.name;
    for (const std::string& text : c.kept) {
      EXPECT_NE(log->scrubbed.find(text), std::string::npos) << c.name << ": " << text;
    }
    for (const std::string& text : c.dropped) {
      EXPECT_EQ(log->scrubbed.find(text), std::string::npos) << c.name << ": " << text;
    }
  }
}

// Compares the whole copy byte for byte, so key order, indentation and spacing are all pinned. Of
// the body's top-level keys only "a", "asi" and "procPath" come through, and the header loses
// "share_with_app_devs". A change to the list of removed keys or to the writer's layout shows up
// here first.
TEST(CrashLogTest, KeepsASortedScrubbedCopyWithoutPrivateKeys) {
  const std::string text =
      R"({"share_with_app_devs":1,"bug_type":"309","app_name":"Mellowcap"})"
      "\n"
      R"({"pid":812,"userID":501,"crashReporterKey":"K","sleepWakeUUID":"S","bootSessionUUID":"B",)"
      R"("coalitionID":1,"coalitionName":"c","parentPid":1,"wakeTime":2,"trialInfo":{},)"
      R"("storeInfo":{},"codeSigningAuxiliaryInfo":{},)"
      R"("procPath":"/Users/ab/Apps/Mellowcap","asi":{"pid":3},"a":[1.5,true,null]})";
  const std::optional<CrashLog> log = parse(text);
  ASSERT_TRUE(log.has_value());
  // The header is one compact line; the body is pretty printed, keys sorted,
  // "/" escaped and then the home folder scrubbed; "pid" stays where it is
  // not at the top level.
  EXPECT_EQ(log->scrubbed,
            "{\"app_name\":\"Mellowcap\",\"bug_type\":\"309\"}\n"
            "{\n"
            "  \"a\" : [\n"
            "    1.5,\n"
            "    true,\n"
            "    null\n"
            "  ],\n"
            "  \"asi\" : {\n"
            "    \"pid\" : 3\n"
            "  },\n"
            "  \"procPath\" : \"~\\/Apps\\/Mellowcap\"\n"
            "}");
}

// Two empty objects are still a report: nothing is required in either part. Comparing the whole
// struct also checks that every fact not named in `expected` keeps its default, while the reason
// falls back to "Crash".
TEST(CrashLogTest, EmptyPartsGiveDefaults) {
  const std::optional<CrashLog> log = parse("{}\n{}");
  ASSERT_TRUE(log.has_value());
  const CrashLog expected{.reason = "Crash", .scrubbed = "{}\n{}"};
  EXPECT_EQ(*log, expected);
  EXPECT_FALSE(log->date.has_value());
}

TEST(CrashLogTest, UnreadableReportsAreAbsent) {
  // The brackets are balanced, so the text is well-formed JSON and nothing but its depth can make
  // it unreadable. A reader that recursed 100,000 levels without a limit could run out of stack
  // instead of returning an absent log. It is tried as body and as header, since each part is read
  // on its own.
  std::string deep = "{\"a\":";
  deep.append(100000, '[');
  deep.append(100000, ']');
  deep += "}";
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"no line feed", "{} {}"},
      {"only a CR LF", "{}\r\n{}"},
      {"header an array", "[]\n{}"},
      {"header a number", "7\n{}"},
      {"body an array", "{}\n[]"},
      {"body not JSON", "{}\n{\"a\":}"},
      {"header not JSON", "{\n{}"},
      {"body is two values", "{}\n{}\n{}"},
      {"empty", ""},
      {"deeply nested body", "{}\n" + deep},
      {"deeply nested header", deep + "\n{}"},
      {"bytes that are not UTF-8", "{}\n{\"a\":\"\xFF\"}"},
  };
  // Failure is an empty optional for every row: parse() has to return normally on bad input and
  // give no half-filled log.
  for (const Case& c : cases) EXPECT_FALSE(parse(c.text).has_value()) << c.name;
}

// Chooses the containers between the body object and the innermost one, so the depth limit is
// tested on objects and arrays alike and on a mixture of both.
enum class Shape { objects, arrays, mixed };

// A body nested `depth` levels with `innermost` at the bottom: the body
// object is level 1, levels 2 to depth - 1 are objects, arrays, or (as in
// the system's reports) arrays at the even levels and objects at the odd
// ones, and `innermost` is the container at level `depth`.
std::string nestedBody(int depth, Shape shape,
                       const std::string& innermost = R"({"leaf":"deep"})") {
  std::string text;
  std::string closing;
  // Writes the levels above `innermost`, which is why the loop stops at depth - 1. For depth 3 and
  // Shape::mixed, level 1 adds {"k": and level 2 adds [, giving {"k":[{"leaf":"deep"}]}. Level 1
  // is an object for every shape, because a body that is an array is refused for that reason alone
  // and would prove nothing about depth.
  for (int level = 1; level < depth; ++level) {
    const bool array =
        level > 1 && (shape == Shape::arrays || (shape == Shape::mixed && level % 2 == 0));
    text += array ? "[" : R"({"k":)";
    // Each closing bracket goes in front of the earlier ones, so the container opened last is
    // closed first.
    closing.insert(0, array ? "]" : "}");
  }
  return text + innermost + closing;
}

// The line of the leaf of nestedBody(depth, ...) in the kept copy: the
// members of a level-d container are indented 2 * d spaces.
std::string leafLine(int depth) {
  // The leading line feed pins the indentation exactly: for depth 6 the leaf must follow a line
  // feed and 12 spaces. Without it a more deeply indented leaf would match too, as its last 12
  // spaces look the same.
  return "\n" + std::string(static_cast<size_t>(2 * depth), ' ') + R"("leaf" : "deep")";
}

// Bodies up to 16 levels deep read as any other; one container more is no
// report the system writes, and the report is not read.
TEST(CrashLogTest, RefusesABodyNestedDeeperThanSixteenLevels) {
  // The outer array is level 2 and its 41 small arrays are all level 3, so the number inside each
  // is indented 6 spaces. A check that counted opening brackets instead of tracking the current
  // level would wrongly refuse this body.
  std::string shallow = R"({"a":[)";
  for (int i = 0; i < 40; ++i) shallow += "[1],";
  shallow += "[1]]}";
  struct Case {
    const char* name;
    std::string body;
    std::optional<std::string> keptLine;  // absent: the report is not read
    // Rows that test the body leave this at its default; the last row swaps the roles and puts the
    // deep nesting in the header. That header is kept as one compact line, so the text to find is
    // the input itself.
    std::string headerLine = "{}";
  } cases[] = {
      {"depth 6 in objects", nestedBody(6, Shape::objects), leafLine(6)},
      {"depth 6 in arrays", nestedBody(6, Shape::arrays), leafLine(6)},
      {"depth 6 as a report nests", nestedBody(6, Shape::mixed), leafLine(6)},
      {"depth 16 in objects", nestedBody(16, Shape::objects), leafLine(16)},
      {"depth 16 in arrays", nestedBody(16, Shape::arrays), leafLine(16)},
      {"depth 16 as a report nests", nestedBody(16, Shape::mixed), leafLine(16)},
      {"depth 17 in objects", nestedBody(17, Shape::objects), std::nullopt},
      {"depth 17 in arrays", nestedBody(17, Shape::arrays), std::nullopt},
      {"depth 17 as a report nests", nestedBody(17, Shape::mixed), std::nullopt},
      // An empty container is a level too.
      {"an empty object at level 17", nestedBody(17, Shape::arrays, "{}"), std::nullopt},
      {"an empty array at level 17", nestedBody(17, Shape::objects, "[]"), std::nullopt},
      {"an empty array at level 16", nestedBody(16, Shape::objects, "[]"),
       std::string(30, ' ') + R"("k" : [])"},
      // Depth is how far containers reach, not how many there are.
      {"forty arrays side by side at level 3", shallow, "\n      1\n"},
      // Brackets inside strings are text.
      {"brackets in a string at level 16",
       nestedBody(16, Shape::mixed, R"({"leaf":"deep","s":"[[{{\"[[{{"})"), leafLine(16)},
      {"brackets in a key at level 16",
       nestedBody(16, Shape::mixed, R"({"leaf":"deep","{[{[\\":1})"), leafLine(16)},
      // The cap is the body's; the header line is read as before.
      {"a header nested 17 levels", "{}", nestedBody(17, Shape::mixed) + "\n{}",
       nestedBody(17, Shape::mixed)},
  };
  for (const Case& c : cases) {
    const std::optional<CrashLog> log = parse(report(c.body, c.headerLine));
    // Checks both directions at once: a row with a kept line must be read, and a row without one
    // must be refused. The search below then runs only when both are present.
    EXPECT_EQ(log.has_value(), c.keptLine.has_value()) << c.name;
    if (log && c.keptLine) {
      EXPECT_NE(log->scrubbed.find(*c.keptLine), std::string::npos) << c.name;
    }
  }
}

// A body nested just under the JSON reader's cap, leaves at the bottom:
// written pretty, each leaf line would carry about a kilobyte of indentation,
// and this 100 KB report a copy of some 51 MB.
TEST(CrashLogTest, RefusesADeepReportWithoutALargeAllocation) {
  constexpr int64_t kMB = 1 << 20;
  std::string body = "{\"a\":";
  body.append(504, '[');  // levels 2 to 505
  while (body.size() < (100u << 10)) body += "0,";
  // A last element after the trailing comma keeps the array valid, so the refusal comes from depth
  // and not from a syntax error. The body holds about 51,000 leaves of two bytes each; at level
  // 505 each would be indented 1,010 spaces, which is where the size of the pretty copy comes
  // from.
  body += "0";
  body.append(504, ']');
  body += "}";
  const std::string text = report(body);
  // Read after the text is built, so the report's own 100 KB is not counted. The second reading is
  // taken while `log` is still alive, so a large copy kept inside it would show in the difference.
  const int64_t before = heapInUse();
  const std::optional<CrashLog> log = parse(text);
  const int64_t held = heapInUse() - before;
  EXPECT_FALSE(log.has_value());
  EXPECT_LT(held, kMB);
}

// The first line feed that is a character of its own splits the text: the
// line feed of a CR LF pair is part of the pair.
TEST(CrashLogTest, SplitsAtALineFeedOfItsOwn) {
  // The CR LF sits between two members of the header, where JSON allows white space. Splitting
  // there would leave a header that ends after a comma and cannot be read; both version facts
  // coming back shows that the split was made at the later line feed.
  const std::optional<CrashLog> log =
      parse("{\"app_version\":\"1\",\r\n\"build_version\":\"2\"}\n{}");
  ASSERT_TRUE(log.has_value());
  EXPECT_EQ(log->version, "1");
  EXPECT_EQ(log->build, "2");
}

// A faultingThread that is a whole number within the list decides, even when another thread is
// marked as triggered; otherwise the thread whose "triggered" is true is used. A thread named this
// way but without frames gives an empty place, with no second try at the triggered one.
TEST(CrashLogTest, ChoosesTheCrashedThread) {
  // Thread 0 runs main, thread 1 triggered with "Worker.run()".
  const std::string threads =
      R"("threads":[{"frames":[{"imageIndex":0,"symbol":"main"}]},)"
      R"j({"triggered":true,"frames":[{"imageIndex":0,"symbol":"Worker.run()"}]}])j";
  // The same threads with "triggered" written as the number 1. Together with a faultingThread of
  // 9, past the end of the list, no thread is chosen and the place stays empty.
  const std::string untriggered =
      R"("threads":[{"frames":[{"imageIndex":0,"symbol":"main"}]},)"
      R"j({"triggered":1,"frames":[{"imageIndex":0,"symbol":"Worker.run()"}]}])j";
  struct Case {
    const char* name;
    std::string body;
    std::string place;
  } cases[] = {
      {"faultingThread in range wins", R"({"faultingThread":0,)" + kImages + "," + threads + "}",
       "main"},
      {"faultingThread written 0.0", R"({"faultingThread":0.0,)" + kImages + "," + threads + "}",
       "main"},
      {"faultingThread past the end", R"({"faultingThread":5,)" + kImages + "," + threads + "}",
       "Worker.run()"},
      {"negative faultingThread", R"({"faultingThread":-1,)" + kImages + "," + threads + "}",
       "Worker.run()"},
      {"faultingThread as text", R"({"faultingThread":"0",)" + kImages + "," + threads + "}",
       "Worker.run()"},
      {"no triggered flag that is true",
       R"({"faultingThread":9,)" + kImages + "," + untriggered + "}", ""},
      {"the named thread has no frames",
       R"({"faultingThread":0,)" + kImages +
           R"(,"threads":[{},{"triggered":true,"frames":[{"imageIndex":0,"symbol":"w"}]}]})",
       ""},
      {"no threads", "{" + kImages + "}", ""},
      {"threads not all objects",
       R"({)" + kImages +
           R"(,"threads":[{"triggered":true,"frames":[{"imageIndex":0,"symbol":"w"}]},3]})",
       ""},
      {"frames not all objects",
       R"({)" + kImages +
           R"(,"threads":[{"triggered":true,"frames":[{"imageIndex":0,"symbol":"w"},[]]}]})",
       ""},
      {"images not all objects",
       R"({"usedImages":[{"name":"Mellowcap"},"x"],"threads":[{"triggered":true,"frames":[{"imageIndex":0,"symbol":"w"}]}]})",
       ""},
  };
  // A missing or malformed list costs only the place, not the report. One element of the wrong
  // type spoils its whole list: the rows put a good thread, frame or image first and still expect
  // an empty place.
  for (const Case& c : cases) {
    const std::optional<CrashLog> log = parse(report(c.body));
    ASSERT_TRUE(log.has_value()) << c.name;
    EXPECT_EQ(log->place, c.place) << c.name;
  }
}

TEST(CrashLogTest, FindsThePlaceInTheAppsOwnFrames) {
  // The three images differ only in their name: the app's at index 0, none at index 1 and an empty
  // one at index 2. Index 3 is therefore the first one out of range. The difference between 1 and
  // 2 matters when the header names no app, because then the empty name matches and the missing
  // one does not.
  const auto body = [](const std::string& frames) {
    return R"({"usedImages":[{"name":"Mellowcap"},{},{"name":""}],"threads":[{"triggered":true,"frames":[)" +
           frames + "]}]}";
  };
  // Holds the full text because some rows change the header too. The rows fix the order of choice:
  // the first own frame that is not passed over, then the first own frame of any sort. A frame
  // without a symbol is labelled with image name and offset, where 1e3 reads as 1000 and 1.5 as 0.
  // A symbol that is present but empty counts as found, so the search does not go on to "s".
  struct Case {
    const char* name;
    std::string text;
    std::string place;
  } cases[] = {
      {"every own frame passed over: the first own label",
       report(body(R"({"imageIndex":0,"symbol":"Swift runtime failure: Index out of range"},)"
                   R"({"imageIndex":0,"symbol":"x","sourceFile":"<compiler-generated>"})")),
       "Swift runtime failure: Index out of range"},
      {"no symbol, no offset", report(body(R"({"imageIndex":0})")), "Mellowcap + 0"},
      {"offset not whole", report(body(R"({"imageIndex":0,"imageOffset":1.5})")), "Mellowcap + 0"},
      {"offset written as a whole double", report(body(R"({"imageIndex":0,"imageOffset":1e3})")),
       "Mellowcap + 1000"},
      {"an empty frame is not the app's", report(body(R"({},{"imageIndex":0,"symbol":"s"})")), "s"},
      {"an empty image is not the app's",
       report(body(R"({"imageIndex":1,"symbol":"e"},{"imageIndex":0,"symbol":"s"})")), "s"},
      {"index past the images", report(body(R"({"imageIndex":3,"symbol":"e"})")), ""},
      {"an empty symbol is a place",
       report(body(R"({"imageIndex":0,"symbol":""},{"imageIndex":0,"symbol":"s"})")), ""},
      {"the app named by \"name\"",
       report(body(R"({"imageIndex":0,"symbol":"s"})"), R"({"name":"Mellowcap"})"), "s"},
      {"no app name: images named \"\" are the app's",
       report(body(R"({"imageIndex":0,"symbol":"s"},{"imageIndex":2,"symbol":"t"})"), "{}"), "t"},
      {"the app name under canonical equivalence",
       report(
           R"({"usedImages":[{"name":"Caf\u00e9"}],"threads":[{"triggered":true,"frames":[{"imageIndex":0,"symbol":"s"}]}]})",
           "{\"app_name\":\"Cafe\u0301\"}"),
       "s"},
  };
  for (const Case& c : cases) {
    const std::optional<CrashLog> log = parse(c.text);
    ASSERT_TRUE(log.has_value()) << c.name;
    EXPECT_EQ(log->place, c.place) << c.name;
  }
}

// A value of the wrong type is treated as if it were absent and does not fail the report. So a
// numeric bundle id in the header lets the body's one through, and an exception with type 3 and a
// text signal gives "Crash (SIGKILL)". An unreadable timestamp likewise costs only the date.
TEST(CrashLogTest, ReadsTheFactsLeniently) {
  struct Case {
    const char* name;
    std::string text;
    CrashLog expected;  // scrubbed is not compared
  } cases[] = {
      {"bundle id from the body", "{}\n{\"bundleInfo\":{\"CFBundleIdentifier\":\"com.example.b\"}}",
       CrashLog{.bundleID = "com.example.b", .reason = "Crash"}},
      {"the header's bundle id first",
       "{\"bundleID\":\"h\"}\n{\"bundleInfo\":{\"CFBundleIdentifier\":\"b\"}}",
       CrashLog{.bundleID = "h", .reason = "Crash"}},
      {"a header bundle id of another type",
       "{\"bundleID\":7}\n{\"bundleInfo\":{\"CFBundleIdentifier\":\"b\"}}",
       CrashLog{.bundleID = "b", .reason = "Crash"}},
      {"facts of other types are empty",
       "{\"app_version\":1,\"build_version\":null,\"incident_id\":[],\"timestamp\":5}\n"
       "{\"exception\":{\"type\":3,\"signal\":\"SIGKILL\"}}",
       CrashLog{.reason = "Crash (SIGKILL)"}},
      {"exception not an object", "{}\n{\"exception\":\"EXC\"}", CrashLog{.reason = "Crash"}},
      {"an unreadable timestamp", "{\"timestamp\":\"2024-03-05T14:07:09Z\"}\n{}",
       CrashLog{.reason = "Crash"}},
      {"a timestamp with a 100-digit fraction",
       "{\"timestamp\":\"2024-03-02 14:07:09.12" + std::string(100, '3') + " +0100\"}\n{}",
       CrashLog{.reason = "Crash"}},
  };
  for (Case& c : cases) {
    std::optional<CrashLog> log = parse(c.text);
    ASSERT_TRUE(log.has_value()) << c.name;
    // Copies the actual text into the expected value, so the comparison of whole structs below
    // covers every other field. This write is why the loop takes its rows by non-const reference.
    c.expected.scrubbed = log->scrubbed;
    EXPECT_EQ(*log, c.expected) << c.name;
  }
}

TEST(CrashLogTest, ParsesTheThreeTimestampLayouts) {
  struct Case {
    const char* name;
    const char* text;
    // Absent means the text must give no date. Seconds count from 1970 in UTC: at -0800 the same
    // wall clock time is nine hours later than at +0100, hence 32,400 seconds more.
    std::optional<double> unixSeconds;
  } cases[] = {
      // 14:07:09 at +0100 is 13:07:09 UTC: 1709644029 seconds after 1970.
      {"two fraction digits", "2024-03-05 14:07:09.12 +0100", 1709644029.12},
      {"four fraction digits (milliseconds kept)", "2024-03-05 14:07:09.1234 +0100",
       1709644029.123},
      {"no fraction", "2024-03-05 14:07:09 +0100", 1709644029.0},
      {"a western offset", "2024-03-05 14:07:09 -0800", 1709676429.0},
      {"no zone offset", "2024-03-05 14:07:09", std::nullopt},
      {"ISO 8601", "2024-03-05T14:07:09Z", std::nullopt},
      {"text after the offset", "2024-03-05 14:07:09 +0100 x", std::nullopt},
      {"an impossible day", "2024-02-30 14:07:09 +0100", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<Date> date = CrashLog::parseDate(c.text);
    // Must stop the test on a mismatch, because the expected value is dereferenced below whenever
    // a date was read.
    ASSERT_EQ(date.has_value(), c.unixSeconds.has_value()) << c.name;
    if (date) {
      // The tolerance absorbs rounding in the binary fraction, yet is far below the 0.0004 seconds
      // that separate .1234 from the expected .123, so a lost cut to milliseconds would still
      // fail.
      EXPECT_NEAR(date->unixSeconds(), *c.unixSeconds, 1e-6) << c.name;
    }
  }
}

// A report on disk is read at every launch, so no timestamp may fault the
// date reader: ICU wraps a seconds fraction of 32 digits or more to .000 and
// divides by zero from 35 digits on.
TEST(CrashLogTest, TimestampsOutsideTheSystemLayoutReadAsNoDate) {
  // Put into each numeric field in turn, because an overlong run of digits has to be turned away
  // wherever it stands, not just in the fraction. Nine fraction digits are accepted and ten
  // refused, which keeps well clear of the lengths at which ICU goes wrong.
  const std::string many(40, '7');
  struct Case {
    const char* name;
    std::string text;
    std::optional<double> unixSeconds;
  } cases[] = {
      {"a 100-digit fraction", "2024-03-02 14:07:09.12" + std::string(100, '3') + " +0100",
       std::nullopt},
      {"a 32-digit fraction", "2024-03-05 14:07:09." + std::string(32, '1') + " +0100",
       std::nullopt},
      // Up to nine digits ICU reads exactly, keeping milliseconds.
      {"a nine-digit fraction", "2024-03-05 14:07:09.123456789 +0100", 1709644029.123},
      {"a one-digit fraction", "2024-03-05 14:07:09.5 +0100", 1709644029.5},
      {"a ten-digit fraction", "2024-03-05 14:07:09.1234567890 +0100", std::nullopt},
      {"an empty fraction", "2024-03-05 14:07:09. +0100", std::nullopt},
      {"a long year", many + "-03-05 14:07:09.12 +0100", std::nullopt},
      {"a long month", "2024-" + many + "-05 14:07:09.12 +0100", std::nullopt},
      {"a long day", "2024-03-" + many + " 14:07:09.12 +0100", std::nullopt},
      {"a long hour", "2024-03-05 " + many + ":07:09.12 +0100", std::nullopt},
      {"a long minute", "2024-03-05 14:" + many + ":09.12 +0100", std::nullopt},
      {"a long second", "2024-03-05 14:07:" + many + ".12 +0100", std::nullopt},
      {"a long offset", "2024-03-05 14:07:09.12 +" + many, std::nullopt},
      {"a five-digit year", "02024-03-05 14:07:09 +0100", std::nullopt},
      {"a one-digit month", "2024-3-05 14:07:09 +0100", std::nullopt},
      // Other zone forms stay ICU's to read.
      {"an offset with a colon", "2024-03-05 14:07:09 +01:00", 1709644029.0},
      {"an offset after GMT", "2024-03-05 14:07:09 GMT+01:00", 1709644029.0},
      {"Z", "2024-03-05 14:07:09 Z", 1709647629.0},
      {"a five-digit offset", "2024-03-05 14:07:09 +01000", std::nullopt},
      {"a zone with a space", "2024-03-05 14:07:09 GMT +01:00", std::nullopt},
      {"two spaces before the time", "2024-03-05  14:07:09 +0100", std::nullopt},
      // U+0662 U+0660 U+0662 U+0664: 2024 in Arabic-Indic digits.
      {"other digits", "\u0662\u0660\u0662\u0664-03-05 14:07:09 +0100", std::nullopt},
  };
  for (const Case& c : cases) {
    // Calls the date reader without a report around it, so a fault or a wrong date points at the
    // timestamp handling alone.
    const std::optional<Date> date = CrashLog::parseDate(c.text);
    ASSERT_EQ(date.has_value(), c.unixSeconds.has_value()) << c.name;
    if (date) {
      EXPECT_NEAR(date->unixSeconds(), *c.unixSeconds, 1e-6) << c.name;
    }
  }
}

TEST(CrashLogTest, Headline) {
  CrashLog log{.reason = "EXC_CRASH (SIGABRT)", .place = "AppDelegate.save()"};
  EXPECT_EQ(log.headline(), "EXC_CRASH (SIGABRT) in AppDelegate.save()");
  // With no place the word "in" has to go too, so the headline is the bare reason with nothing
  // trailing.
  log.place.clear();
  EXPECT_EQ(log.headline(), "EXC_CRASH (SIGABRT)");
}

TEST(CrashLogTest, EqualityComparesEveryField) {
  const CrashLog base{.bundleID = "b",
                      .version = "v",
                      .build = "1",
                      .incident = "i",
                      .date = Date{5},
                      .reason = "r",
                      .place = "caf\u00E9",
                      .scrubbed = "s"};
  // Each variant starts from a fresh copy of `base` and changes one field, so the result depends
  // on that field alone. Here the accent becomes a separate code point: the bytes differ but the
  // text is canonically the same, and the logs must still be equal.
  CrashLog decomposed = base;
  decomposed.place = "cafe\u0301";
  EXPECT_EQ(base, decomposed);
  CrashLog noDate = base;
  noDate.date.reset();
  EXPECT_NE(base, noDate);
  CrashLog otherText = base;
  otherText.scrubbed = "t";
  EXPECT_NE(base, otherText);
}

// A report of several megabytes, as a long-running app leaves: read whole.
TEST(CrashLogTest, ReadsALargeReport) {
  // Makes 200 threads of 200 frames, 40,000 frames of roughly 70 bytes each. Every frame points at
  // image 2, a system library, so the chosen thread has no frame of the app and the place must
  // come out empty.
  std::string threads;
  for (int t = 0; t < 200; ++t) {
    threads += t == 0 ? "" : ",";
    threads += "{\"frames\":[";
    for (int f = 0; f < 200; ++f) {
      threads += f == 0 ? "" : ",";
      // The home folder stands in the middle of a symbol, so scrubbing has to find it inside
      // longer text and not just where a value begins with it.
      threads += R"({"imageIndex":2,"imageOffset":)" + std::to_string(f) +
                 R"(,"symbol":"frame in /Users/ab/Library"})";
    }
    threads += "]}";
  }
  const std::string text =
      report(R"({"exception":{"type":"EXC_BAD_ACCESS"},"faultingThread":199,)" + kImages +
             R"(,"threads":[)" + threads + "]}");
  // Guards the fixture itself: if someone shortens the loops, the test stops here instead of
  // passing on a small report.
  ASSERT_GT(text.size(), 2000000u);
  const std::optional<CrashLog> log = parse(text);
  ASSERT_TRUE(log.has_value());
  EXPECT_EQ(log->reason, "EXC_BAD_ACCESS");
  EXPECT_EQ(log->place, "");
  EXPECT_EQ(log->scrubbed.find("/Users/ab"), std::string::npos);
  // The kept body writes "/" as "\/", so the search for the plain path above would succeed even on
  // text that was never scrubbed. This spelling is the one that would reveal a leftover, and the
  // next line shows that the replacement was really written.
  EXPECT_EQ(log->scrubbed.find("\\/Users\\/ab"), std::string::npos);
  EXPECT_NE(log->scrubbed.find("frame in ~\\/Library"), std::string::npos);
}

}  // namespace
}  // namespace tracemark
