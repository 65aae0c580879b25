// Push-to-talk as a small state machine: the user holds one modifier key to
// dictate, and each change of the modifier keys, release or interruption
// tells the app whether to begin recording, use the dictation or throw it
// away. The app derives the key events' flags and keeps the clock; times are
// seconds on that clock.
#pragma once

#include <cstdint>
#include <optional>

#include "TracemarkCore/input/TalkKey.h"

namespace tracemark {

struct TalkHold {
  enum class Action {
    begin,   // start recording
    end,     // finish the dictation and use it
    cancel,  // throw it away
  };

  // A hold this long or longer ends rather than cancels, even when nothing
  // was heard: shorter ones are taken for a stray tap of the key.
  static constexpr double minimumHold = 0.25;
  // For the app's own timing; no rule here reads it.
  static constexpr double shortInterval = 0.18;

  TalkKey key = TalkKey::control;
  std::optional<double> since{};  // when the current hold began; absent while idle
  bool heard = false;             // speech was heard during the current (or last) hold

  bool isHolding() const { return since.has_value(); }

  // A change of the modifier keys: `keyCode` changed, and after it the hold's
  // key is `down`, `alone` (no other modifier held with it). While idle, one
  // of the key's own codes going down alone begins a hold at `time` (heard
  // cleared); anything else does nothing. While holding, `down` does nothing
  // and not `down` ends the hold whatever the key code: end when it lasted
  // minimumHold or more or speech was heard, else cancel.
  std::optional<Action> flagsChanged(uint16_t keyCode, bool down, bool alone, double time);

  // The key let go at `time`: while holding, end or cancel as a key change
  // that is not down; nothing while idle.
  std::optional<Action> release(double time);

  // The hold broken off: while holding, end when speech was heard, else
  // cancel, however long it lasted; nothing while idle.
  std::optional<Action> interrupt();

  // Speech was heard; only counts while holding.
  void markHeard();
};

}  // namespace tracemark
