// Paste, duplicate and delete: items and shots copied into a document with
// fresh ids (sizes carried across stroke units), and items removed with the
// labels of their arrows.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/platform/Uuid.h"

namespace tracemark::MarkupEditing {

// Appends copies of the source shots (in their stacking order, on top of the
// document's) and items with fresh ids, moved by (dx, dy); size steps and
// text widths follow the stroke width across units. Labels and pinned texts
// keep their partners only when those were pasted too. Returns the map from
// source shot ids to new ones. When the source unit is not a positive finite
// number, or the width ratio is not finite, sizes and widths are kept as they
// are.
std::unordered_map<Uuid, Uuid> paste(Markup& markup, const std::vector<Shot>& sourceShots,
                                     const std::vector<Item>& sourceItems, double sourceUnit,
                                     double dx, double dy);

// Appends moved copies of the selected items with fresh ids (a label keeps
// its arrow only when the arrow was copied too; copies are pinned to no
// shot); returns the new ids.
std::unordered_set<Uuid> duplicateItems(Markup& markup, const std::unordered_set<Uuid>& ids,
                                        double dx, double dy);

// Removes the selected items and every label of a removed arrow.
void deleteItems(Markup& markup, const std::unordered_set<Uuid>& ids);

}  // namespace tracemark::MarkupEditing
