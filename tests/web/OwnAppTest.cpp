/*
 * Pins how a shot of the app itself is recognised and what is then done with it: nothing, a
 * question, or a draft for the feedback project. isOwnApp looks at the bundle and the app name;
 * decide adds the shot's score, the settings and earlier answers. The decision table changes one
 * baseline shot and one baseline group of settings, which together lead to asking, so each row
 * shows what a single difference does.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/web/OwnApp.h"

namespace tracemark {
namespace {

namespace OwnApp = SiteRoute::OwnApp;
using OwnApp::Decision;
using Text = std::optional<std::string>;
// An absent text or score, not to be confused with Decision::none, which means that nothing is to
// be done.
constexpr std::nullopt_t none = std::nullopt;

const std::string appId(ServiceSettings::bundleIdentifier);

TEST(OwnAppTest, IsOwnApp) {
  struct Case {
    const char* what;
    // A known bundle decides alone, and the name is read only when there is none. A longer bundle
    // must continue with a dot and a longer name with a blank, so appId + "x" is refused while
    // appId + ".widget" passes.
    Text bundle, app;
    bool own;
  } cases[] = {
      {"the app's bundle", appId, none, true},
      {"in other letter case", tracemark::Text::upper(appId), none, true},
      {"a part of the app", appId + ".widget", none, true},
      {"more letters without a dot", appId + "x", none, false},
      {"the prototype", std::string(ServiceSettings::prototypeBundleIdentifier), none, true},
      {"the Windows executable", "MellowCap.EXE", none, true},
      {"another bundle decides alone", "com.apple.Safari", "Mellowcap", false},
      {"nothing known", none, none, false},
      {"the name", none, "Mellowcap", true},
      {"a longer name", none, "Mellowcap Beta", true},
      {"the trade mark, blanks around", none, " \t\u00a0Mellowcap\u2122 ", true},
      {"a longer word", none, "Mellowcapper", false},
      {"case respected", none, "mellowcap", false},
      {"line breaks are not blanks", none, "\nMellowcap", false},
  };
  for (const Case& c : cases) EXPECT_EQ(OwnApp::isOwnApp(c.bundle, c.app), c.own) << c.what;
}

TEST(OwnAppTest, Decide) {
  const Date now{1000};
  // The score is absent here and the result is still a question, so a missing score does not hold
  // a shot back.
  const OwnApp::Shot shot{.bundle = appId, .app = none, .score = none, .current = "inbox"};
  const OwnApp::Settings asks{.feedback = "fb", .skip = false, .always = false, .dontAsk = false};
  SiteRoute::Memory keepUntil1600;
  keepUntil1600.keepHere(OwnApp::memoryKey, now);
  // The date is written directly to make it equal to now. An answer holds only while its date lies
  // ahead, so this one has already expired.
  SiteRoute::Memory keepUntilNow;
  keepUntilNow.kept[std::string(OwnApp::memoryKey)] = now;
  // Kept under a site's key, this must not silence the question about the app.
  SiteRoute::Memory keepASite;
  keepASite.keepHere("example.com", now);
  // Stored under the app's own key but as a move answer, so it tells a lookup by key alone from
  // one that reads only the kept answers.
  SiteRoute::Memory moveToFeedback;
  moveToFeedback.moveTo(OwnApp::memoryKey, "fb", now);

  // Shots and settings that differ from `shot` and `asks` in one or two fields.
  const OwnApp::Shot other{
      .bundle = "com.other", .app = "Mellowcap", .score = none, .current = "inbox"};
  // The threshold of 0.5 is inclusive. NaN compares false with every number, so a test for "below
  // 0.5" alone would let it through, yet it has to be refused.
  const auto scored = [&](double score) {
    return OwnApp::Shot{.bundle = appId, .app = none, .score = score, .current = "inbox"};
  };
  const OwnApp::Shot inFeedback{.bundle = appId, .app = none, .score = none, .current = "fb"};
  const auto settings = [](Text feedback, bool skip, bool always, bool dontAsk) {
    return OwnApp::Settings{
        .feedback = feedback, .skip = skip, .always = always, .dontAsk = dontAsk};
  };
  // Differs from asks only in the always flag.
  const OwnApp::Settings always = settings("fb", false, true, false);

  struct Case {
    const char* what;
    OwnApp::Shot shot;
    OwnApp::Settings settings;
    SiteRoute::Memory memory;
    // The rows also fix the order of the settings: a missing feedback project or a shot already in
    // it beats always, skip beats always, and always beats dontAsk.
    Decision expected;
  } cases[] = {
      {"asks", shot, asks, {}, Decision::ask},
      {"not the product", other, asks, {}, Decision::none},
      {"score below", scored(0.49), asks, {}, Decision::none},
      {"score at the threshold", scored(0.5), asks, {}, Decision::ask},
      {"score not a number", scored(std::nan("")), asks, {}, Decision::none},
      {"no feedback project, even always",
       shot,
       settings(none, false, true, false),
       {},
       Decision::none},
      {"in feedback already, even always", inFeedback, always, {}, Decision::none},
      {"always", shot, always, {}, Decision::draft},
      {"always before don't ask", shot, settings("fb", false, true, true), {}, Decision::draft},
      {"skip before always", shot, settings("fb", true, true, false), {}, Decision::none},
      {"don't ask", shot, settings("fb", false, false, true), {}, Decision::none},
      {"kept answer holds", shot, asks, keepUntil1600, Decision::none},
      {"kept answer expires at its date", shot, asks, keepUntilNow, Decision::ask},
      {"a site's answer does not count", shot, asks, keepASite, Decision::ask},
      {"move answers are not read", shot, asks, moveToFeedback, Decision::ask},
  };
  for (const Case& c : cases) {
    // Time is passed in and is the same instant the memories were built with, so the expiry row
    // tests the exact boundary and not a moment after it.
    EXPECT_EQ(OwnApp::decide(c.shot, c.settings, c.memory, now), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace tracemark
