#include "TracemarkCore/document/MarkupEditing.h"

#include <algorithm>
#include <cmath>

#include "TracemarkCore/document/MarkupInternal.h"
#include "TracemarkCore/document/MarkupLabels.h"
#include "TracemarkCore/document/MarkupShots.h"

namespace tracemark::MarkupEditing {
namespace {

// Keeps a zero stroke width from dividing a text width by zero.
constexpr double kSmallestStroke = 0.0001;

// The size step whose stroke width under `unit` lies nearest `stroke` on a
// logarithmic scale; ties keep the smaller step.
int64_t nearestStep(double unit, double stroke) {
  int64_t best = 0;
  double bestDistance = std::fabs(std::log(unit * Item::sizeScales[0] / stroke));
  for (int64_t j = 1; j < static_cast<int64_t>(Item::sizeScales.size()); ++j) {
    const double d = std::fabs(std::log(unit * Item::sizeScales[static_cast<size_t>(j)] / stroke));
    if (d < bestDistance) {
      best = j;
      bestDistance = d;
    }
  }
  return best;
}

// Carries an item's size step and text width from `sourceUnit` to `unit`.
// A source unit that is not a positive finite number, or a ratio that is not
// finite, would scale widths by a huge or NaN factor: the item keeps both.
void carryStroke(Item& item, double sourceUnit, double unit) {
  if (!(sourceUnit > 0) || !std::isfinite(sourceUnit)) return;
  const size_t k = static_cast<size_t>(std::clamp<int64_t>(item.size, 0, 3));
  const double stroke = sourceUnit * Item::sizeScales[k];
  const int64_t j = nearestStep(unit, stroke);
  const double newStroke = unit * Item::sizeScales[static_cast<size_t>(j)];
  const double divisor = std::max(stroke, kSmallestStroke);
  if (!std::isfinite(newStroke / divisor)) return;
  item.size = j;
  item.width = item.width * newStroke / divisor;
}

}  // namespace

std::unordered_map<Uuid, Uuid> paste(Markup& markup, const std::vector<Shot>& sourceShots,
                                     const std::vector<Item>& sourceItems, double sourceUnit,
                                     double dx, double dy) {
  std::unordered_map<Uuid, Uuid> shotMap;
  for (size_t i : MarkupInternal::drawingOrder(sourceShots)) {
    Shot shot = sourceShots[i];
    const Uuid fresh = Uuid::random();
    shotMap[shot.id] = fresh;
    shot.id = fresh;
    shot.translate(dx, dy);
    shot.z.reset();
    markup.shots.push_back(std::move(shot));
    MarkupShots::raiseLastShot(markup);
  }

  std::unordered_map<Uuid, Uuid> itemMap;
  itemMap.reserve(sourceItems.size());
  for (const Item& item : sourceItems) itemMap[item.id] = Uuid::random();

  std::vector<Item>& items = markup.items;
  items.reserve(items.size() + sourceItems.size());
  for (const Item& source : sourceItems) {
    Item copy = source;
    copy.id = itemMap.at(source.id);
    if (copy.arrowID) {
      const auto arrow = itemMap.find(*copy.arrowID);
      copy.arrowID = arrow == itemMap.end() ? std::nullopt : std::optional(arrow->second);
    }
    if (copy.shotID) {
      const auto shot = shotMap.find(*copy.shotID);
      copy.shotID = shot == shotMap.end() ? std::nullopt : std::optional(shot->second);
    }
    carryStroke(copy, sourceUnit, markup.unit);
    copy.translate(dx, dy);
    items.push_back(std::move(copy));
  }
  return shotMap;
}

std::unordered_set<Uuid> duplicateItems(Markup& markup, const std::unordered_set<Uuid>& ids,
                                        double dx, double dy) {
  std::vector<Item>& items = markup.items;
  std::vector<Item> copies;
  std::unordered_map<Uuid, Uuid> newIDs;  // first source with an id -> its copy's id
  for (const Item& item : items) {
    if (!ids.count(item.id)) continue;
    copies.push_back(item);
    copies.back().id = Uuid::random();
    newIDs.emplace(item.id, copies.back().id);
  }
  std::unordered_set<Uuid> result;
  for (Item& copy : copies) {
    if (copy.arrowID) {
      const auto arrow = newIDs.find(*copy.arrowID);
      copy.arrowID = arrow == newIDs.end() ? std::nullopt : std::optional(arrow->second);
    }
    copy.shotID.reset();
    copy.translate(dx, dy);
    result.insert(copy.id);
  }
  items.insert(items.end(), std::make_move_iterator(copies.begin()),
               std::make_move_iterator(copies.end()));
  MarkupLabels::reattachLabels(markup);
  return result;
}

void deleteItems(Markup& markup, const std::unordered_set<Uuid>& ids) {
  std::vector<Item>& items = markup.items;
  std::unordered_set<Uuid> deletedArrows;
  for (const Item& item : items) {
    if (item.kind == ItemKind::arrow && ids.count(item.id)) deletedArrows.insert(item.id);
  }
  std::erase_if(items, [&](const Item& item) {
    return ids.count(item.id) ||
           (item.kind == ItemKind::text && item.arrowID && deletedArrows.count(*item.arrowID));
  });
  MarkupLabels::reattachLabels(markup);
}

}  // namespace tracemark::MarkupEditing
