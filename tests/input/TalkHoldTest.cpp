/*
 * Drives a hold-to-talk state machine with scripted key events and checks, after every event, both
 * the action returned and whether the hold is still on. Each table row builds a fresh hold and
 * plays its steps in order, so a step's expectation depends on those before it. A key change can
 * begin a hold; a later change, a release or an interrupt finishes it with end or cancel, and
 * marking speech tips that choice towards end. A second test reads the stored start time and
 * speech flag directly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "TracemarkCore/input/Keys.h"
#include "TracemarkCore/input/TalkHold.h"

namespace tracemark {
namespace {

using Action = TalkHold::Action;
// Expected when a call asks for no action. Steps of kind heard use it too: markHeard gives no
// answer, so the runner's optional stays empty.
constexpr std::optional<Action> none = std::nullopt;

// One event fed to a hold, and what should come of it. Times are exact in
// binary so that "held 0.25 s" is exactly 0.25.
struct Step {
  // The helpers below fill Step by position, so the order of these fields must match theirs.
  // Inside Step these names are enumerators; outside, a plain change(...) calls the helper.
  enum Kind { change, release, interrupt, heard } kind;
  uint16_t keyCode = 0;
  bool down = false;
  bool alone = false;
  double time = 0;
  std::optional<Action> answer;
  bool holdingAfter = false;
};

Step change(uint16_t keyCode, bool down, bool alone, double time, std::optional<Action> answer,
            bool holdingAfter) {
  return Step{Step::change, keyCode, down, alone, time, answer, holdingAfter};
}
// Fixes holdingAfter to false: a release must leave the hold idle, even one that comes when
// nothing is held and answers none.
Step release(double time, std::optional<Action> answer) {
  return Step{Step::release, 0, false, false, time, answer, false};
}
// The time of 0 is a filler, since interrupt() takes no time. How long the key was held therefore
// cannot affect the answer.
Step interrupt(std::optional<Action> answer) {
  return Step{Step::interrupt, 0, false, false, 0, answer, false};
}
Step heard(bool holding) { return Step{Step::heard, 0, false, false, 0, none, holding}; }

// With nothing heard, length decides: 10 to 10.125 is 0.125 s and cancels, while 10 to 10.25 is
// exactly 0.25 s and ends, so the limit itself counts as long enough. While holding, down matters
// rather than the key code: rightCommand going down at 11 leaves the hold on, but a change with
// down false at 10.5 ends it although the code is another key's.
TEST(TalkHoldTest, StateTable) {
  struct Case {
    const char* name;
    TalkKey key;
    std::vector<Step> steps;
  } cases[] = {
      {"left control alone begins",
       TalkKey::control,
       {change(Keys::control, true, true, 10, Action::begin, true)}},
      {"right control alone begins",
       TalkKey::control,
       {change(Keys::rightControl, true, true, 10, Action::begin, true)}},
      {"another key's code does not begin",
       TalkKey::control,
       {change(Keys::rightOption, true, true, 10, none, false)}},
      {"not alone does not begin",
       TalkKey::control,
       {change(Keys::control, true, false, 10, none, false)}},
      {"not down does not begin",
       TalkKey::rightOption,
       {change(Keys::rightOption, false, true, 10, none, false)}},
      {"let go after 0.125 s with nothing heard cancels",
       TalkKey::control,
       {change(Keys::control, true, true, 10, Action::begin, true),
        change(Keys::control, false, true, 10.125, Action::cancel, false)}},
      {"let go after exactly 0.25 s ends",
       TalkKey::control,
       {change(Keys::control, true, true, 10, Action::begin, true),
        change(Keys::control, false, true, 10.25, Action::end, false)}},
      {"let go after 0.125 s with speech ends",
       TalkKey::rightCommand,
       {change(Keys::rightCommand, true, true, 10, Action::begin, true), heard(true),
        change(Keys::rightCommand, false, true, 10.125, Action::end, false)}},
      {"another modifier pressed while holding goes on",
       TalkKey::control,
       {change(Keys::control, true, true, 10, Action::begin, true),
        change(Keys::rightCommand, true, false, 11, none, true),
        change(Keys::control, false, false, 12, Action::end, false)}},
      {"another key's change with down false ends the hold",
       TalkKey::control,
       {change(Keys::control, true, true, 10, Action::begin, true),
        change(Keys::rightCommand, false, false, 10.5, Action::end, false)}},
      {"release ends like a let-go",
       TalkKey::control,
       {change(Keys::control, true, true, 10, Action::begin, true), release(10.125, Action::cancel),
        release(11, none)}},
      {"interrupt after a long silent hold cancels",
       TalkKey::control,
       {change(Keys::control, true, true, 10, Action::begin, true), interrupt(Action::cancel),
        interrupt(none)}},
      {"interrupt with speech ends",
       TalkKey::control,
       {change(Keys::control, true, true, 10, Action::begin, true), heard(true),
        interrupt(Action::end)}},
      {"speech while idle is not kept",
       TalkKey::control,
       {heard(false), change(Keys::control, true, true, 10, Action::begin, true),
        release(10.125, Action::cancel)}},
      // heard stays set after a hold ends and is cleared by the next begin.
      {"the next begin clears heard",
       TalkKey::control,
       {change(Keys::control, true, true, 10, Action::begin, true), heard(true),
        release(10.125, Action::end), change(Keys::control, true, true, 20, Action::begin, true),
        release(20.125, Action::cancel)}},
  };
  for (const Case& c : cases) {
    TalkHold hold{.key = c.key};
    int index = 0;
    for (const Step& s : c.steps) {
      // Declared inside the loop so that no answer carries over from the step before.
      std::optional<Action> answer;
      switch (s.kind) {
        case Step::change:
          answer = hold.flagsChanged(s.keyCode, s.down, s.alone, s.time);
          break;
        case Step::release:
          answer = hold.release(s.time);
          break;
        case Step::interrupt:
          answer = hold.interrupt();
          break;
        case Step::heard:
          hold.markHeard();
          break;
      }
      // A mismatch does not stop the case, so later failures in the same case may only follow from
      // the first; the index, counted from 0, tells which came first.
      EXPECT_EQ(answer, s.answer) << c.name << ", step " << index;
      EXPECT_EQ(hold.isHolding(), s.holdingAfter) << c.name << ", step " << index;
      ++index;
    }
  }
}

TEST(TalkHoldTest, HoldRecordsItsStartAndHeard) {
  TalkHold hold{.key = TalkKey::rightOption};
  EXPECT_FALSE(hold.isHolding());
  EXPECT_FALSE(hold.heard);
  // Asserted, because the checks below mean nothing unless a hold has begun.
  ASSERT_EQ(hold.flagsChanged(Keys::rightOption, true, true, 3.5), Action::begin);
  EXPECT_EQ(hold.since, 3.5);
  hold.markHeard();
  EXPECT_TRUE(hold.heard);
  // Held for 4 - 3.5 = 0.5 s, so this would end even without speech.
  EXPECT_EQ(hold.release(4), Action::end);
  EXPECT_EQ(hold.since, std::nullopt);
  EXPECT_TRUE(hold.heard);  // left as it was until the next begin
}

}  // namespace
}  // namespace tracemark
