#include "TracemarkCore/bridge/Marks.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "TracemarkCore/platform/Text.h"

namespace tracemark::Bridge {

namespace {

// Numbers canvas points by shot for one document: the shots are put in
// drawing order and measured once, so each point costs one pass over them.
class ShotLocator {
 public:
  explicit ShotLocator(const Markup& markup) {
    std::unordered_map<Uuid, int64_t> firstNumber;
    byPosition_.reserve(markup.shots.size());
    for (size_t k = 0; k < markup.shots.size(); ++k) {
      firstNumber.emplace(markup.shots[k].id, static_cast<int64_t>(k) + 1);
      byPosition_.push_back(Extent::of(markup.shots[k].rect, static_cast<int64_t>(k) + 1));
    }
    const std::vector<Shot> ordered = markup.shotsInDrawingOrder();
    topDown_.reserve(ordered.size());
    for (size_t k = ordered.size(); k > 0; --k) {
      const Shot& shot = ordered[k - 1];
      topDown_.push_back(Extent::of(shot.rect, firstNumber.at(shot.id)));
    }
  }

  // The number of the first shot sharing the id of the topmost shot that
  // holds `point`, else of the nearest shot (the earlier on a tie); absent
  // without shots.
  std::optional<int64_t> number(Point point) const {
    for (const Extent& shot : topDown_) {
      if (shot.holds(point)) return shot.number;
    }
    if (byPosition_.empty()) return std::nullopt;
    const Extent* nearest = &byPosition_.front();
    double nearestDistance = nearest->squaredDistance(point);
    for (const Extent& shot : byPosition_) {
      const double d = shot.squaredDistance(point);
      if (d < nearestDistance) {
        nearest = &shot;
        nearestDistance = d;
      }
    }
    return nearest->number;
  }

 private:
  // A shot's rect as its edges, with the number it is reported by.
  struct Extent {
    double minX, minY, maxX, maxY;
    bool empty;
    int64_t number;

    static Extent of(const Rect& rect, int64_t number) {
      return Extent{rect.minX(), rect.minY(), rect.maxX(), rect.maxY(), rect.isEmpty(), number};
    }

    // The rect's own test: minimum edges inside, maximum edges outside.
    bool holds(Point p) const {
      return !empty && p.x >= minX && p.x < maxX && p.y >= minY && p.y < maxY;
    }

    // Zero inside and on the edges.
    double squaredDistance(Point p) const {
      const double dx = std::max({0.0, minX - p.x, p.x - maxX});
      const double dy = std::max({0.0, minY - p.y, p.y - maxY});
      return dx * dx + dy * dy;
    }
  };

  std::vector<Extent> topDown_;     // drawing order, topmost first
  std::vector<Extent> byPosition_;  // the order of `shots`
};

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
  return ShotLocator(markup).number(point);
}

std::vector<Mark> marks(const Markup& markup, const Placement& placement) {
  // A light first pass learns the arrows, so that a label standing before its
  // arrow is known as one; the arrows' notes are filled in at the end, once
  // every label has been met.
  std::unordered_set<Uuid> arrows;
  for (const Item& item : markup.items) {
    if (item.kind == ItemKind::arrow) arrows.insert(item.id);
  }
  std::unordered_map<Uuid, std::string> labels;
  std::vector<std::pair<size_t, Uuid>> arrowMarks;  // position in the result, arrow id

  const bool numbered = markup.shots.size() > 1;
  std::optional<ShotLocator> locator;
  if (numbered) locator.emplace(markup);
  const auto shotOf = [&](Point point) { return locator ? locator->number(point) : std::nullopt; };
  std::vector<Mark> out;
  out.reserve(markup.items.size());
  for (const Item& item : markup.items) {
    Mark mark(static_cast<int64_t>(out.size()) + 1, "");
    switch (item.kind) {
      case ItemKind::arrow:
        mark.kind = "arrow";
        mark.shot = shotOf(item.head);
        mark.tip = placement.pixel(item.head);
        mark.tail = placement.pixel(item.tail);
        arrowMarks.emplace_back(out.size(), item.id);
        break;
      case ItemKind::text: {
        std::string trimmed = Text::trimBlanksAndLineBreaks(item.string);
        if (trimmed.empty()) continue;
        if (item.arrowID && arrows.count(*item.arrowID) > 0) {
          std::string& label = labels[*item.arrowID];
          if (!label.empty()) label += '\n';
          label += trimmed;
          continue;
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
        const Rect rect = item.kind == ItemKind::redaction ? markup.visibleRect(item) : item.rect;
        if (item.kind == ItemKind::redaction && rect.isEmpty()) continue;
        mark.kind = rectKindName(item);
        mark.shot = shotOf(rect.center());
        mark.rect = placement.pixelRect(rect);
        break;
      }
    }
    out.push_back(std::move(mark));
  }
  for (const auto& [position, id] : arrowMarks) {
    const auto label = labels.find(id);
    if (label != labels.end()) out[position].note = label->second;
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
