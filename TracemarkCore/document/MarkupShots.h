// Shots on the canvas: stacking, adding, moving a shot with the items it
// owns, and removing one. Edits change the document in place; an id naming no
// shot changes nothing, and shot lookups take the first match in array order.
#pragma once

#include <optional>
#include <unordered_set>
#include <vector>

#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/platform/Geometry.h"
#include "TracemarkCore/platform/Uuid.h"

namespace tracemark::MarkupShots {

// Raises the shot above all others (z one above the highest key); false when
// the id names no shot or the shot is already on top. When the highest z is
// the largest 64-bit value, the shots are first renumbered 0, 1, ... in
// drawing order, so the order is kept and the raise cannot overflow.
bool bringToFront(Markup& markup, const Uuid& shotID);

// Puts the last shot on top of the others when any of them has a z (the same
// renumbering guards against overflow); otherwise nothing.
void raiseLastShot(Markup& markup);

// Appends a shot showing `crop` (in image coordinates) of an image of
// `imageSize`, its visible part placed by MarkupPlacement::nextShotOrigin and
// its origin rounded to whole points; returns the new shot as stored.
Shot addShot(Markup& markup, Size imageSize, const Rect& crop, double gap);

// As addShot, placed by MarkupPlacement::bestShotOrigin.
Shot addShotAvoiding(Markup& markup, const std::vector<Rect>& obstacles, Size imageSize,
                     const Rect& crop, double gap, double viewWidth, double viewHeight);

// Moves the shot with the shapes wholly inside it, the texts anchored in it
// and the arrows whose head lies in it (an arrow with only its head inside
// stretches); labels then follow their arrows.
void moveShot(Markup& markup, const Uuid& shotID, double dx, double dy);

// Moves the shot with the items lying on it (and, when `withPinned`, the texts
// pinned to it), as decided before the move; labels then follow.
void moveShotWithItems(Markup& markup, const Uuid& shotID, bool withPinned, double dx, double dy);

// Moves the shot and exactly the items in `itemIDs`; labels then follow.
void moveShotAndItems(Markup& markup, const Uuid& shotID, const std::unordered_set<Uuid>& itemIDs,
                      double dx, double dy);

// Removes every shot with the id, unless the document has fewer than two
// shots. Items stay, pinned texts keep their shotID.
void removeShot(Markup& markup, const Uuid& shotID);

// Ids of the items lying on the shot, each judged by the topmost shot at one
// point: an arrow's head, a shape's or stroke's centre, a free text's anchor;
// a label goes with its arrow. Empty when the id names no shot.
std::unordered_set<Uuid> itemIDsOnShot(const Uuid& shotID, const std::vector<Shot>& shots,
                                       const std::vector<Item>& items);

// itemIDsOnShot plus the texts pinned to the shot; empty when the id names no
// shot.
std::unordered_set<Uuid> itemIDsOwnedByShot(const Uuid& shotID, const std::vector<Shot>& shots,
                                            const std::vector<Item>& items);

// The topmost shot under `point`, else the one nearest it (distance to its
// rect, ties to the earlier shot); absent without shots.
[[nodiscard]] std::optional<Uuid> nearestShotID(const std::vector<Shot>& shots, Point point);

}  // namespace tracemark::MarkupShots
