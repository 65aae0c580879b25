// The numbered marks an agent reads about a shot, in the pixels of the image
// it can fetch, and the shot source it may see. The app turns the user's
// markup document and the capture's source into these before a marked shot
// goes to an agent, and files them into a ShotFacts.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "TracemarkCore/bridge/ShotFacts.h"
#include "TracemarkCore/capture/ShotSource.h"
#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/platform/Geometry.h"

namespace tracemark::Bridge {

// One mark per item that shows something, in item order, numbered from 1
// (skipped items take no number): arrows with their labels' trimmed texts
// joined by line feeds as the note; free notes (texts without an arrow of
// this document) with their trimmed text; boxes ("hidden" when filled, with
// the whole rect); redactions as "hidden" over their part on the shots, left
// out when they cover no shot; spotlights, magnifiers, highlights and pencil
// strokes over their rect. Texts that trim to nothing make no mark. On a
// canvas of several shots each mark carries the shotNumber of its point (an
// arrow's head, a note's anchor, a rectangle's centre). Time: S log S for the
// S shots, then for each item the boxes of shots that could be as near its
// point as the answer (see ShotGrid); a redaction also costs time in the
// number of shots it meets, since its part on each is joined to the others in
// array order and every step of that union rounds (one that covers all the
// shots costs constant time, its answer being shared). So not linear in the
// items when many redactions each meet many, but not all, of many shots.
std::vector<Mark> marks(const Markup& markup, const Placement& placement);

// The 1-based position in `markup.shots` of the topmost shot holding `point`,
// else of the shot whose rect is nearest (ties to the earlier shot). Absent
// when `numbered` is false or there are no shots. Time S log S for S shots
// (the shots are prepared for this one question).
[[nodiscard]] std::optional<int64_t> shotNumber(bool numbered, const Markup& markup, Point point);

// The source an agent may see: absent for an absent or private source and for
// one without app, window, url, page and about (the bundle does not count);
// otherwise those texts copied, the page being the source's display title.
[[nodiscard]] std::optional<ShotFacts::Source> factsSource(const std::optional<ShotSource>& source);

// False when a present source is private; true otherwise, also for an empty
// list (an absent source or an absent isPrivate is not private).
bool noPrivateSource(const std::vector<std::optional<ShotSource>>& sources);

// False when an item is a filled box or a redaction, wherever it lies (even
// off every shot); true otherwise, also without items.
bool nothingHidden(const Markup& markup);

}  // namespace tracemark::Bridge
