/*
 * Keeps text labels tied to their arrows through arrowID, and captions fitted to their shot, while
 * the document is edited. An attached label takes its anchor from the arrow's tail, and
 * reattachLabels restores that after the moves, bulk updates and reversals here. Snapping runs the
 * other way: it starts from the label's frame and moves the arrow's tail to it. placedByHand links
 * the two, since it stops reattachLabels from choosing a side and is required before snapping does
 * anything. Lookups of a single id take the first match in array order.
 */
#include "TracemarkCore/document/MarkupLabels.h"

#include <cmath>
#include <unordered_map>

#include "TracemarkCore/document/MarkupInternal.h"
#include "TracemarkCore/document/MarkupQueries.h"
#include "TracemarkCore/document/TextScript.h"
#include "TracemarkCore/document/TextSide.h"
#include "TracemarkCore/platform/Numbers.h"
#include "TracemarkCore/platform/PointMath.h"

namespace tracemark::MarkupLabels {
namespace {

using MarkupInternal::grownBy;

// Templated on the vector so that a const list yields a const pointer and a mutable one a pointer
// to edit through. The pointer aims into the vector, so it must not be used after items are added
// or removed.
template <class Items>
auto firstItem(Items& items, const Uuid& id) -> decltype(&items[0]) {
  const std::optional<size_t> index = MarkupInternal::firstIndexOf(items, id);
  return index ? &items[*index] : nullptr;
}

// A text without arrowID never matches, because an absent optional is unequal to every id.
const Item* firstLabel(const std::vector<Item>& items, const Uuid& arrowID) {
  for (const Item& item : items) {
    if (item.kind == ItemKind::text && item.arrowID == arrowID) return &item;
  }
  return nullptr;
}

// Captions keep to a band above the shot and a width between these many
// stroke widths, so that they read as one line over any shot.
constexpr double kCaptionBandOffset = 20;
constexpr double kCaptionBandReach = 40;
constexpr double kCaptionMinWidth = 340;
constexpr double kCaptionMaxWidth = 940;

}  // namespace

std::optional<Item> itemWithID(const Uuid& id, const std::vector<Item>& items) {
  const Item* item = firstItem(items, id);
  if (!item) return std::nullopt;
  return *item;
}

std::optional<size_t> itemIndex(const Uuid& id, const std::vector<Item>& items) {
  return MarkupInternal::firstIndexOf(items, id);
}

std::optional<Item> labelOfArrow(const Uuid& arrowID, const std::vector<Item>& items) {
  const Item* label = firstLabel(items, arrowID);
  if (!label) return std::nullopt;
  return *label;
}

std::unordered_set<Uuid> expandSelection(const std::unordered_set<Uuid>& ids,
                                         const std::vector<Item>& items) {
  std::unordered_set<Uuid> expanded = ids;
  if (ids.empty()) return expanded;
  // Built once: every id present, and the first label of each arrow id.
  std::unordered_set<Uuid> present;
  std::unordered_map<Uuid, Uuid> labelByArrow;
  for (const Item& item : items) {
    present.insert(item.id);
    // emplace keeps the earliest entry, which makes this the same label that firstLabel would
    // find.
    if (item.kind == ItemKind::text && item.arrowID) labelByArrow.emplace(*item.arrowID, item.id);
  }
  for (const Item& item : items) {
    // Tests the given ids, not the growing set, so expansion is a single step: selecting an
    // arrow's second label adds the arrow, but not the arrow's first label.
    if (!ids.count(item.id)) continue;
    if (item.kind == ItemKind::text && item.arrowID && present.count(*item.arrowID)) {
      expanded.insert(*item.arrowID);
    } else if (item.kind == ItemKind::arrow) {
      const auto label = labelByArrow.find(item.id);
      if (label != labelByArrow.end()) expanded.insert(label->second);
    }
  }
  return expanded;
}

void reattachLabels(Markup& markup) {
  std::vector<Item>& items = markup.items;
  // Reattaching changes no id and no tail, so one table serves the pass.
  const auto indexByID = MarkupInternal::firstIndexByID(items);
  for (Item& label : items) {
    if (label.kind != ItemKind::text || !label.arrowID) continue;
    const ListIndex* found = indexByID.find(*label.arrowID);
    // A label whose arrow is gone becomes a free text and keeps its anchor and side.
    if (!found) {
      label.arrowID.reset();
      continue;
    }
    const Point tail = items[found->at].tail;
    const Point head = items[found->at].head;
    // Set before the placedByHand test: a label placed by hand still follows the tail, and only
    // its side and lift are left alone.
    label.anchor = tail;
    if (label.placedByHand.value_or(false)) continue;
    // Without tailAt the side is derived anew on every pass. With it, the present side stands
    // until it points toward the head, and lift is dropped only when the side is replaced.
    if (!label.tailAt) {
      label.side = TextSides::behind(tail, head);
    } else if (TextSides::pointsToward(label.side, tail, head)) {
      label.side = TextSides::behindSideways(tail, head);
      label.lift.reset();
    }
  }
}

void detachLabel(Markup& markup, const Uuid& id) {
  Item* item = firstItem(markup.items, id);
  if (!item || item->kind != ItemKind::text || !item->arrowID) return;
  item->arrowID.reset();
  item->placedByHand = true;
}

// Accepts only a free text and an arrow that has no label yet, with the tail within `reach` of the
// text's frame and the head farther out than `gap`. Every test comes before the first write, so a
// false result leaves the document unchanged.
bool attachLabelToArrow(Markup& markup, const Uuid& textID, const Uuid& arrowID, const Rect& frame,
                        double reach, double gap, double lineHeight) {
  std::vector<Item>& items = markup.items;
  Item* text = firstItem(items, textID);
  if (!text || text->arrowID) return false;
  const Item* arrow = firstItem(items, arrowID);
  if (!arrow || arrow->kind != ItemKind::arrow) return false;
  if (firstLabel(items, arrowID)) return false;
  if (!grownBy(frame, reach).contains(arrow->tail)) return false;
  if (grownBy(frame, gap).contains(arrow->head)) return false;
  // Both fields must be set before the call below, which returns early without them.
  text->arrowID = arrowID;
  text->placedByHand = true;
  snapArrowTailToLabel(markup, textID, frame, gap, lineHeight);
  return true;
}

void snapArrowTailToLabel(Markup& markup, const Uuid& textID, const Rect& frame, double gap,
                          double lineHeight) {
  std::vector<Item>& items = markup.items;
  Item* text = firstItem(items, textID);
  if (!text || !text->placedByHand.value_or(false) || !text->arrowID) return;
  Item* arrow = firstItem(items, *text->arrowID);
  if (!arrow) return;
  const Point head = arrow->head;
  if (grownBy(frame, gap).contains(head)) return;
  const Point c = frame.center();
  const TextSide side =
      text->tailAt ? TextSides::behindSideways(c, head) : TextSides::behind(c, head);
  Point p;
  switch (side) {
    // The tail goes to the edge opposite the side's name, `gap` outside the frame. For a frame
    // spanning x 100 to 180 from y 50, with gap 6 and lineHeight 20, left gives (186, 60) and
    // right gives (94, 60), level with the middle of the first line.
    case TextSide::left:
      p = {frame.maxX() + gap, frame.minY() + 0.5 * lineHeight};
      break;
    case TextSide::right:
      p = {frame.minX() - gap, frame.minY() + 0.5 * lineHeight};
      break;
    case TextSide::above:
    case TextSide::aboveLeading:  // the direction rules never give it
      p = {frame.midX(), frame.maxY() + gap};
      break;
    case TextSide::below:
      p = {frame.midX(), frame.minY() - gap};
      break;
  }
  text->side = side;
  if (text->tailAt) text->tailAt = 0.5;
  text->lift.reset();
  // Anchor and tail get the same point, so a later reattachLabels finds the pair already in
  // agreement.
  text->anchor = p;
  arrow->tail = p;
}

void moveItem(Markup& markup, const Uuid& id, double dx, double dy) {
  std::vector<Item>& items = markup.items;
  Item* item = firstItem(items, id);
  if (!item) return;
  item->translate(dx, dy);
  if (item->arrowID) {
    // The tail must travel with its label, or reattachLabels would pull the anchor back to where
    // the tail stayed.
    if (Item* arrow = firstItem(items, *item->arrowID)) arrow->tail = arrow->tail + Point{dx, dy};
  }
  reattachLabels(markup);
}

void moveItems(Markup& markup, const std::unordered_set<Uuid>& ids, double dx, double dy) {
  std::vector<Item>& items = markup.items;
  if (!ids.empty()) {
    // Decided on the document as it stands before anything is detached.
    std::vector<Uuid> split;
    for (const Item& item : items) {
      if (item.kind != ItemKind::text || !item.arrowID) continue;
      // True when exactly one of the pair is selected. Such a label is detached so that one can
      // move without the other; a pair selected whole stays attached.
      if ((ids.count(item.id) != 0) != (ids.count(*item.arrowID) != 0)) split.push_back(item.id);
    }
    if (!split.empty()) {
      const auto indexByID = MarkupInternal::firstIndexByID(items);
      for (const Uuid& textID : split) {
        Item& text = items[indexByID.find(textID)->at];
        // The table gives the first item with this id, which, when ids repeat, may be another kind
        // or already detached.
        if (text.kind != ItemKind::text || !text.arrowID) continue;
        text.arrowID.reset();
        text.placedByHand = true;
      }
    }
  }
  for (Item& item : items) {
    if (ids.count(item.id)) item.translate(dx, dy);
  }
  reattachLabels(markup);
}

// `change` sees each item of the expanded selection in array order, and must not add or remove
// items while this loop runs. Edits to a tail reach the labels through the final reattachLabels.
void updateItems(Markup& markup, const std::unordered_set<Uuid>& ids,
                 const std::function<void(Item&)>& change) {
  const std::unordered_set<Uuid> expanded = expandSelection(ids, markup.items);
  for (Item& item : markup.items) {
    if (expanded.count(item.id)) change(item);
  }
  reattachLabels(markup);
}

void reverseArrow(Markup& markup, const Uuid& id) {
  Item* arrow = firstItem(markup.items, id);
  if (!arrow || arrow->kind != ItemKind::arrow) return;
  std::swap(arrow->tail, arrow->head);
  arrow->flipped = !arrow->flipped;
  // Swapping the ends reverses the chord that bend is measured along and across, so negating both
  // parts keeps the curve in place: (0.1, 0.2) becomes (-0.1, -0.2).
  if (arrow->bend) arrow->bend = Point{-arrow->bend->x, -arrow->bend->y};
  reattachLabels(markup);
}

// Call after the shot has its new rect, passing the one it had before; captions are recognised by
// their place relative to the old one.
void refitCaptions(Markup& markup, const Uuid& shotID, const Rect& oldRect) {
  const std::optional<Shot> shot = MarkupQueries::shotWithID(markup, shotID);
  if (!shot) return;
  const Rect now = shot->rect;
  if (now == oldRect) return;
  for (Item& caption : markup.items) {
    if (caption.kind != ItemKind::text || caption.shotID != shotID ||
        caption.side != TextSide::aboveLeading || caption.arrowID ||
        caption.placedByHand.value_or(false)) {
      continue;
    }
    const double s = Item::strokeWidth(caption, markup.unit);
    // With s = 2 the anchor must lie from 120 above the old top edge to 40 below it. The negated
    // test also skips a NaN distance.
    if (!(std::fabs(caption.anchor.y - (oldRect.minY() - kCaptionBandOffset * s)) <=
          kCaptionBandReach * s)) {
      continue;
    }
    if (!(caption.anchor.x < oldRect.maxX() && oldRect.minX() < caption.anchor.x + caption.width)) {
      continue;
    }
    // With s = 2 the width is held to 680...1880. A shot 400 wide gets a 680 caption centred on
    // it; one 2400 wide gets 1880, starting at its left edge, or ending at its right edge for
    // right-to-left text.
    const double w = std::min(kCaptionMaxWidth * s, std::max(kCaptionMinWidth * s, now.width()));
    double x = now.minX();
    if (now.width() < kCaptionMinWidth * s) {
      x = now.midX() - w / 2;
    } else if (now.width() > kCaptionMaxWidth * s && TextScript::isRightToLeft(caption.string)) {
      x = now.maxX() - w;
    }
    // Vertically the caption only shifts with the top edge, keeping its distance from it.
    caption.anchor = {Numbers::roundHalfAway(x), caption.anchor.y + (now.minY() - oldRect.minY())};
    caption.width = std::floor(w);
  }
}

}  // namespace tracemark::MarkupLabels
