/*
 * Adds, moves, raises and removes shots, and decides which items go along with one. New shots get
 * their place from MarkupPlacement, are appended to the array and then raised, since array
 * position doubles as the drawing key of a shot without z. Moves choose their items by the shot's
 * old place, shift items and shot, and end with reattachLabels. The item queries go by the topmost
 * shot under a point, while moveShot looks only at the moved shot's own rect.
 */
#include "TracemarkCore/document/MarkupShots.h"

#include <algorithm>
#include <limits>

#include "TracemarkCore/document/MarkupInternal.h"
#include "TracemarkCore/document/MarkupLabels.h"
#include "TracemarkCore/document/MarkupPlacement.h"
#include "TracemarkCore/platform/Numbers.h"
#include "TracemarkCore/platform/PointMath.h"

namespace tracemark {

// An arrow's label does not count as pinned even when it carries the shot's id, because its place
// follows the arrow.
bool Item::isPinnedToShot(const Item& item, const Uuid& shotID) {
  return item.kind == ItemKind::text && !item.arrowID && item.shotID == shotID;
}

namespace MarkupShots {
namespace {

using MarkupInternal::drawingKey;
using MarkupInternal::firstIndexOf;

constexpr int64_t kLargestZ = std::numeric_limits<int64_t>::max();

// Gives the first `count` shots the z values 0, 1, ... in their drawing
// order among themselves, so that one more can go on top without overflow.
void renumber(std::vector<Shot>& shots, size_t count) {
  // drawingOrder ranks a whole vector, so the leading shots are copied out; a shot after them
  // keeps its z and takes no part in the ranking.
  const std::vector<Shot> head(shots.begin(), shots.begin() + static_cast<std::ptrdiff_t>(count));
  const std::vector<size_t> order = MarkupInternal::drawingOrder(head);
  // Keys 7, 3 and the largest value become 1, 0 and 2: the stacking stays and the gaps go.
  for (size_t rank = 0; rank < order.size(); ++rank) {
    shots[order[rank]].z = static_cast<int64_t>(rank);
  }
}

// One above the highest key of the first `count` shots, renumbering them
// first when the highest key leaves no room.
int64_t keyAbove(std::vector<Shot>& shots, size_t count) {
  int64_t highest = MarkupInternal::highestKey(shots, count);
  if (highest == kLargestZ) {
    renumber(shots, count);
    // After renumbering, the keys run from 0 to count - 1, so the highest is known without another
    // scan.
    highest = static_cast<int64_t>(count) - 1;
  }
  return highest + 1;
}

bool isShape(const Item& item) {
  switch (item.kind) {
    case ItemKind::box:
    case ItemKind::redaction:
    case ItemKind::spotlight:
    case ItemKind::magnifier:
    case ItemKind::highlight:
    case ItemKind::pencil:
      return true;
    case ItemKind::arrow:
    case ItemKind::text:
      return false;
  }
  return false;
}

// The origin is where the image's own corner lands, and the visible rect is the crop shifted by
// it. Rounding applies to the origin, not to the rect: a target x of 100.3 with a crop starting at
// 20 gives origin 80 and a rect starting at 100, so the rect may miss the target by up to half a
// point.
Shot appendShot(Markup& markup, Size imageSize, const Rect& crop, Point target) {
  const Point origin{Numbers::roundHalfAway(target.x - crop.minX()),
                     Numbers::roundHalfAway(target.y - crop.minY())};
  Shot shot;
  shot.id = Uuid::random();
  shot.origin = origin;
  shot.imageSize = imageSize;
  shot.rect = crop.offsetBy(origin.x, origin.y);
  markup.shots.push_back(shot);
  raiseLastShot(markup);
  // Read back from the array because raiseLastShot may have set a z that the local copy lacks.
  return markup.shots.back();
}

}  // namespace

bool bringToFront(Markup& markup, const Uuid& shotID) {
  std::vector<Shot>& shots = markup.shots;
  const std::optional<size_t> index = firstIndexOf(shots, shotID);
  if (!index) return false;
  const std::vector<size_t> order = MarkupInternal::drawingOrder(shots);
  // Already on top means no change, so the caller gets false and no z is written.
  if (shots[order.back()].id == shotID) return false;
  // This may rewrite the z of every shot, but never reorders the array, so index stays valid.
  const int64_t z = keyAbove(shots, shots.size());
  shots[*index].z = z;
  return true;
}

void raiseLastShot(Markup& markup) {
  std::vector<Shot>& shots = markup.shots;
  if (shots.size() < 2) return;
  const size_t others = shots.size() - 1;
  // While no other shot has a z, their keys are their positions, and a last shot without z already
  // has the highest one. Once one has a z, position is not enough: with z 5 on the first of three
  // shots, the last would draw at key 2, below it, so it gets 6.
  if (std::none_of(shots.begin(), shots.begin() + static_cast<std::ptrdiff_t>(others),
                   [](const Shot& s) { return s.z.has_value(); })) {
    return;
  }
  shots.back().z = keyAbove(shots, others);
}

Shot addShot(Markup& markup, Size imageSize, const Rect& crop, double gap) {
  return appendShot(
      markup, imageSize, crop,
      MarkupPlacement::nextShotOrigin(markup.shots, crop.width(), crop.height(), gap));
}

Shot addShotAvoiding(Markup& markup, const std::vector<Rect>& obstacles, Size imageSize,
                     const Rect& crop, double gap, double viewWidth, double viewHeight) {
  return appendShot(markup, imageSize, crop,
                    MarkupPlacement::bestShotOrigin(obstacles, markup.shots, crop.width(),
                                                    crop.height(), gap, viewWidth, viewHeight));
}

void moveShot(Markup& markup, const Uuid& shotID, double dx, double dy) {
  const std::optional<size_t> index = firstIndexOf(markup.shots, shotID);
  if (!index) return;
  // A copy of the rect before the move; every item is tested against it, and the shot itself is
  // shifted last.
  const Rect area = markup.shots[*index].rect;
  for (Item& item : markup.items) {
    if (isShape(item)) {
      // A shape goes along only when it lies wholly inside the shot; one that sticks out stays.
      if (area.contains(item.rect)) item.translate(dx, dy);
    } else if (item.kind == ItemKind::arrow) {
      // The head decides for an arrow. With the shot spanning 0 to 100, a head at 50, a tail at
      // 150 and dx 10, the head goes to 60 and the tail stays, so the arrow stretches.
      if (!area.contains(item.head)) continue;
      if (area.contains(item.tail)) {
        item.translate(dx, dy);
      } else {
        item.head = item.head + Point{dx, dy};
      }
    } else if (!item.arrowID && area.contains(item.anchor)) {
      item.translate(dx, dy);
    }
  }
  markup.shots[*index].translate(dx, dy);
  MarkupLabels::reattachLabels(markup);
}

void moveShotWithItems(Markup& markup, const Uuid& shotID, bool withPinned, double dx, double dy) {
  // The ids are gathered before anything moves, because they depend on where the shot lies now.
  const std::unordered_set<Uuid> ids = withPinned
                                           ? itemIDsOwnedByShot(shotID, markup.shots, markup.items)
                                           : itemIDsOnShot(shotID, markup.shots, markup.items);
  moveShotAndItems(markup, shotID, ids, dx, dy);
}

void moveShotAndItems(Markup& markup, const Uuid& shotID, const std::unordered_set<Uuid>& itemIDs,
                      double dx, double dy) {
  const std::optional<size_t> index = firstIndexOf(markup.shots, shotID);
  if (!index) return;
  for (Item& item : markup.items) {
    // Listed items move whole, arrows with both ends, wherever they lie. When the shot is unknown,
    // they stay put too.
    if (itemIDs.count(item.id)) item.translate(dx, dy);
  }
  markup.shots[*index].translate(dx, dy);
  MarkupLabels::reattachLabels(markup);
}

// A sole shot is kept whatever its id. Items are not touched, so a text pinned to the removed shot
// keeps its shotID.
void removeShot(Markup& markup, const Uuid& shotID) {
  if (markup.shots.size() < 2) return;
  std::erase_if(markup.shots, [&](const Shot& s) { return s.id == shotID; });
}

std::unordered_set<Uuid> itemIDsOnShot(const Uuid& shotID, const std::vector<Shot>& shots,
                                       const std::vector<Item>& items) {
  std::unordered_set<Uuid> ids;
  const std::optional<size_t> target = firstIndexOf(shots, shotID);
  // Without this return, an absent target would equal the absent result of topShotAt, and every
  // item off all shots would be taken as lying on it.
  if (!target) return ids;
  const auto liesOnTarget = [&](Point p) { return MarkupInternal::topShotAt(shots, p) == target; };

  std::unordered_set<Uuid> arrowIDs;
  std::unordered_set<Uuid> arrowsOnShot;
  // Arrows go first because a label may stand before its arrow in the list, and its fate depends
  // on that arrow.
  for (const Item& item : items) {
    if (item.kind != ItemKind::arrow) continue;
    arrowIDs.insert(item.id);
    if (liesOnTarget(item.head)) {
      arrowsOnShot.insert(item.id);
      ids.insert(item.id);
    }
  }
  for (const Item& item : items) {
    if (isShape(item)) {
      if (liesOnTarget(item.rect.center())) ids.insert(item.id);
    } else if (item.kind == ItemKind::text) {
      // A label follows its arrow's head even if its own anchor lies over another shot. When no
      // arrow has that id, the anchor decides, as for a free text.
      if (item.arrowID && arrowIDs.count(*item.arrowID)) {
        if (arrowsOnShot.count(*item.arrowID)) ids.insert(item.id);
      } else if (liesOnTarget(item.anchor)) {
        ids.insert(item.id);
      }
    }
  }
  return ids;
}

std::unordered_set<Uuid> itemIDsOwnedByShot(const Uuid& shotID, const std::vector<Shot>& shots,
                                            const std::vector<Item>& items) {
  std::unordered_set<Uuid> ids = itemIDsOnShot(shotID, shots, items);
  // An unknown shot owns nothing, even if texts still carry its id.
  if (!firstIndexOf(shots, shotID)) return ids;
  for (const Item& item : items) {
    // Captions sit above the shot, outside its rect, so the point test alone would miss them.
    if (Item::isPinnedToShot(item, shotID)) ids.insert(item.id);
  }
  return ids;
}

std::optional<Uuid> nearestShotID(const std::vector<Shot>& shots, Point point) {
  if (const std::optional<size_t> top = MarkupInternal::topShotAt(shots, point)) {
    return shots[*top].id;
  }
  if (shots.empty()) return std::nullopt;
  // No shot holds the point, so rectDistance measures from outside each one
  // (0 on a maximum edge).
  size_t nearest = 0;
  double nearestDistance = rectDistance(point, shots[0].rect);
  for (size_t i = 1; i < shots.size(); ++i) {
    const double d = rectDistance(point, shots[i].rect);
    // The strict comparison lets the earlier shot in the array win a tie, whatever the drawing
    // order.
    if (d < nearestDistance) {
      nearest = i;
      nearestDistance = d;
    }
  }
  return shots[nearest].id;
}

}  // namespace MarkupShots
}  // namespace tracemark
