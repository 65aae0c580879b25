// Labels and captions: a label is a text with `arrowID`, and its arrow is the
// first item with that id. These keep labels on their arrows through every
// edit, attach and detach them, move and reverse items, and lay the captions
// over a shot out again when the shot changes size. Edits other than detach,
// attach, snap and the caption refit end with reattachLabels.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/platform/Geometry.h"
#include "TracemarkCore/platform/Uuid.h"

namespace tracemark::MarkupLabels {

// The first item with `id`; absent when none.
[[nodiscard]] std::optional<Item> itemWithID(const Uuid& id, const std::vector<Item>& items);

// The index of the first item with `id`; absent when none.
[[nodiscard]] std::optional<size_t> itemIndex(const Uuid& id, const std::vector<Item>& items);

// The first text whose arrowID is `arrowID`; absent when none.
[[nodiscard]] std::optional<Item> labelOfArrow(const Uuid& arrowID, const std::vector<Item>& items);

// `ids` plus the arrows of selected labels and the first label of each
// selected arrow (one step deep).
std::unordered_set<Uuid> expandSelection(const std::unordered_set<Uuid>& ids,
                                         const std::vector<Item>& items);

// Puts every label's anchor on its arrow's tail and re-chooses its side
// unless placed by hand; a label whose arrow is gone becomes a free text.
void reattachLabels(Markup& markup);

// Makes a label a free text placed by hand, where it is; anything else is
// left alone.
void detachLabel(Markup& markup, const Uuid& id);

// Makes the text the arrow's label and snaps the arrow's tail to the text
// frame. False (nothing changes) unless the text is no label yet, the arrow
// is an arrow without a label, its tail lies within `reach` of the frame and
// its head farther than `gap` from it.
bool attachLabelToArrow(Markup& markup, const Uuid& textID, const Uuid& arrowID, const Rect& frame,
                        double reach, double gap, double lineHeight);

// Moves a hand-placed label's anchor and its arrow's tail onto the frame edge
// facing the head, `gap` outside it; nothing when the head lies within `gap`
// of the frame.
void snapArrowTailToLabel(Markup& markup, const Uuid& textID, const Rect& frame, double gap,
                          double lineHeight);

// Moves one item; a label drags its arrow's tail (not its head).
void moveItem(Markup& markup, const Uuid& id, double dx, double dy);

// Moves the items in `ids`; a label or arrow moved without its partner is
// detached first and stays where it is left or dropped.
void moveItems(Markup& markup, const std::unordered_set<Uuid>& ids, double dx, double dy);

// Applies `change` to every item of the expanded selection, in item order.
void updateItems(Markup& markup, const std::unordered_set<Uuid>& ids,
                 const std::function<void(Item&)>& change);

// Swaps an arrow's ends, toggles `flipped` and mirrors its bend; its label
// moves to the new tail. Anything but an arrow is left alone.
void reverseArrow(Markup& markup, const Uuid& id);

// Lays the shot's captions (texts pinned above it, not placed by hand) out
// again for its current rect after it was `oldRect`: widened to the shot
// within 340 and 940 stroke widths, centred over a narrow shot, flush right
// over a wide one when the text is right to left.
void refitCaptions(Markup& markup, const Uuid& shotID, const Rect& oldRect);

}  // namespace tracemark::MarkupLabels
