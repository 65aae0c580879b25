#include "TracemarkCore/bridge/Marks.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "TracemarkCore/bridge/ShotGrid.h"
#include "TracemarkCore/document/MarkupQueries.h"
#include "TracemarkCore/platform/IdTable.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::Bridge {

namespace {

// Numbers canvas points by shot for one document: the shot under a point is
// numbered by the first shot sharing its id, the nearest one by its own
// position.
class ShotNumbers {
 public:
  explicit ShotNumbers(const Markup& markup) : grid_(markup) {
    std::unordered_map<Uuid, int64_t> firstNumber;
    const std::vector<Shot>& shots = markup.shots;
    numberOfTop_.reserve(shots.size());
    for (size_t k = 0; k < shots.size(); ++k) {
      const int64_t number =
          firstNumber.emplace(shots[k].id, static_cast<int64_t>(k) + 1).first->second;
      numberOfTop_.push_back(number);
    }
  }

  // Bridge::shotNumber of a numbered document.
  std::optional<int64_t> number(Point point) const {
    if (const std::optional<size_t> top = grid_.topShotAt(point)) return numberOfTop_[*top];
    if (const std::optional<size_t> nearest = grid_.nearestShot(point)) {
      return static_cast<int64_t>(*nearest) + 1;
    }
    return std::nullopt;
  }

  const ShotGrid& grid() const { return grid_; }

 private:
  ShotGrid grid_;
  std::vector<int64_t> numberOfTop_;  // by position: the number of the first shot with its id
};

// How far ahead of the item at hand the marks pass fetches, and what.
constexpr size_t kItemsAhead = 4;

void prefetch(const Item& item) {
  __builtin_prefetch(&item.kind);
  __builtin_prefetch(&item.head);
  __builtin_prefetch(&item.string);
  __builtin_prefetch(&item.anchor);
  __builtin_prefetch(&item.arrowID);
  __builtin_prefetch(&item.rect);
}

// The mark kind of an item that is drawn over a rectangle.
const char* rectKindName(const Item& item) {
  switch (item.kind) {
    case ItemKind::box:
      return item.isFilledBox() ? "hidden" : "box";
    case ItemKind::redaction:
      return "hidden";
    case ItemKind::spotlight:
      return "spotlight";
    case ItemKind::magnifier:
      return "magnifier";
    case ItemKind::highlight:
      return "highlight";
    case ItemKind::pencil:
      return "pencil";
    case ItemKind::arrow:
    case ItemKind::text:
      break;
  }
  return "";
}

}  // namespace

std::optional<int64_t> shotNumber(bool numbered, const Markup& markup, Point point) {
  if (!numbered) return std::nullopt;
  return ShotNumbers(markup).number(point);
}

std::vector<Mark> marks(const Markup& markup, const Placement& placement) {
  const std::vector<Item>& items = markup.items;
  // A light first pass learns the arrows, so that a label standing before its
  // arrow is known as one; each arrow id gets a slot in `labels`, and the
  // arrows' notes are filled in at the end, once every label has been met.
  IdTable<ListIndex> labelSlot(items.size() / 4);
  std::vector<std::string> labels;
  for (const Item& item : items) {
    if (item.kind != ItemKind::arrow) continue;
    ListIndex& slot = labelSlot[item.id];
    if (!slot) {
      slot.at = static_cast<ListPosition>(labels.size());
      labels.emplace_back();
    }
  }
  std::vector<std::pair<size_t, size_t>> arrowMarks;  // position in the result, label slot

  const bool numbered = markup.shots.size() > 1;
  std::optional<ShotNumbers> numbers;
  if (numbered) numbers.emplace(markup);
  const auto shotOf = [&](Point point) { return numbers ? numbers->number(point) : std::nullopt; };
  std::vector<Mark> out;
  out.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    // Items are large and a long list outgrows the cache, and the work per
    // item hides little of a miss; fetching a few items ahead keeps the
    // time per item flat as the list grows.
    if (i + kItemsAhead < items.size()) prefetch(items[i + kItemsAhead]);
    const Item& item = items[i];
    Mark mark(static_cast<int64_t>(out.size()) + 1, "");
    switch (item.kind) {
      case ItemKind::arrow:
        mark.kind = "arrow";
        mark.shot = shotOf(item.head);
        mark.tip = placement.pixel(item.head);
        mark.tail = placement.pixel(item.tail);
        arrowMarks.emplace_back(out.size(), labelSlot.find(item.id)->at);
        break;
      case ItemKind::text: {
        std::string trimmed = Text::trimBlanksAndLineBreaks(item.string);
        if (trimmed.empty()) continue;
        if (item.arrowID) {
          if (const ListIndex* slot = labelSlot.find(*item.arrowID)) {
            std::string& label = labels[slot->at];
            if (!label.empty()) label += '\n';
            label += trimmed;
            continue;
          }
        }
        mark.kind = "note";
        mark.shot = shotOf(item.anchor);
        mark.at = placement.pixel(item.anchor);
        mark.note = std::move(trimmed);
        break;
      }
      default: {
        // Only redactions are clipped to the shots; a filled box keeps its
        // whole rect.
        Rect rect = item.rect;
        if (item.kind == ItemKind::redaction) {
          rect = numbers ? numbers->grid().visibleRect(item)
                         : MarkupQueries::visibleRect(markup, item);
        }
        if (item.kind == ItemKind::redaction && rect.isEmpty()) continue;
        mark.kind = rectKindName(item);
        mark.shot = shotOf(rect.center());
        mark.rect = placement.pixelRect(rect);
        break;
      }
    }
    out.push_back(std::move(mark));
  }
  for (const auto& [position, slot] : arrowMarks) {
    if (!labels[slot].empty()) out[position].note = labels[slot];
  }
  return out;
}

std::optional<ShotFacts::Source> factsSource(const std::optional<ShotSource>& source) {
  if (!source || source->isPrivate.value_or(false) || source->isEmpty()) return std::nullopt;
  return ShotFacts::Source(source->app, source->window, source->url, source->displayTitle(),
                           source->about);
}

bool noPrivateSource(const std::vector<std::optional<ShotSource>>& sources) {
  return std::none_of(sources.begin(), sources.end(), [](const std::optional<ShotSource>& source) {
    return source && source->isPrivate.value_or(false);
  });
}

bool nothingHidden(const Markup& markup) {
  return std::none_of(markup.items.begin(), markup.items.end(), [](const Item& item) {
    return item.isFilledBox() || item.kind == ItemKind::redaction;
  });
}

}  // namespace tracemark::Bridge
