/*
 * Moves between idle and holding on `since` alone: flagsChanged sets it, release and interrupt
 * clear it.
 */
#include "TracemarkCore/input/TalkHold.h"

#include <algorithm>

namespace tracemark {

std::optional<TalkHold::Action> TalkHold::flagsChanged(uint16_t keyCode, bool down, bool alone,
                                                       double time) {
  if (isHolding()) {
    if (down) return std::nullopt;
    return release(time);
  }
  const auto codes = TalkKeys::keyCodes(key);
  if (!down || !alone || std::find(codes.begin(), codes.end(), keyCode) == codes.end()) {
    return std::nullopt;
  }
  since = time;
  // `heard` outlives a hold, so without this reset earlier speech would turn a stray tap into an
  // end.
  heard = false;
  return Action::begin;
}

std::optional<TalkHold::Action> TalkHold::release(double time) {
  if (!isHolding()) return std::nullopt;
  const double held = time - *since;
  since.reset();
  // Unheard, a hold from 10.0 to 10.2 cancels; one to 10.25 ends.
  return held >= minimumHold || heard ? Action::end : Action::cancel;
}

std::optional<TalkHold::Action> TalkHold::interrupt() {
  if (!isHolding()) return std::nullopt;
  since.reset();
  return heard ? Action::end : Action::cancel;
}

void TalkHold::markHeard() {
  if (isHolding()) heard = true;
}

}  // namespace tracemark
