#include "TracemarkCore/bridge/Marks.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "TracemarkCore/platform/Text.h"

namespace tracemark::Bridge {

namespace {

// The squared distance from `point` to `rect`; zero inside and on its edges.
double squaredDistance(Point point, const Rect& rect) {
  const double dx = std::max({0.0, rect.minX() - point.x, point.x - rect.maxX()});
  const double dy = std::max({0.0, rect.minY() - point.y, point.y - rect.maxY()});
  return dx * dx + dy * dy;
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
  if (!numbered || markup.shots.empty()) return std::nullopt;
  if (const std::optional<Shot> top = markup.shotAt(point)) {
    return static_cast<int64_t>(markup.shotIndex(top->id).value_or(0)) + 1;
  }
  size_t nearest = 0;
  double nearestDistance = squaredDistance(point, markup.shots[0].rect);
  for (size_t k = 1; k < markup.shots.size(); ++k) {
    const double d = squaredDistance(point, markup.shots[k].rect);
    if (d < nearestDistance) {
      nearest = k;
      nearestDistance = d;
    }
  }
  return static_cast<int64_t>(nearest) + 1;
}

std::vector<Mark> marks(const Markup& markup, const Placement& placement) {
  std::unordered_set<Uuid> arrows;
  for (const Item& item : markup.items) {
    if (item.kind == ItemKind::arrow) arrows.insert(item.id);
  }
  // Each arrow's labels, joined in item order; texts trimmed once here and
  // reused below.
  std::unordered_map<Uuid, std::string> labels;
  std::vector<std::string> trimmed(markup.items.size());
  for (size_t k = 0; k < markup.items.size(); ++k) {
    const Item& item = markup.items[k];
    if (item.kind != ItemKind::text) continue;
    trimmed[k] = Text::trimBlanksAndLineBreaks(item.string);
    if (trimmed[k].empty() || !item.arrowID || arrows.count(*item.arrowID) == 0) continue;
    std::string& label = labels[*item.arrowID];
    if (!label.empty()) label += '\n';
    label += trimmed[k];
  }

  const bool numbered = markup.shots.size() > 1;
  std::vector<Mark> out;
  for (size_t k = 0; k < markup.items.size(); ++k) {
    const Item& item = markup.items[k];
    Mark mark(static_cast<int64_t>(out.size()) + 1, "");
    switch (item.kind) {
      case ItemKind::arrow: {
        mark.kind = "arrow";
        mark.shot = shotNumber(numbered, markup, item.head);
        mark.tip = placement.pixel(item.head);
        mark.tail = placement.pixel(item.tail);
        const auto label = labels.find(item.id);
        if (label != labels.end()) mark.note = label->second;
        break;
      }
      case ItemKind::text:
        if (trimmed[k].empty() || (item.arrowID && arrows.count(*item.arrowID) > 0)) continue;
        mark.kind = "note";
        mark.shot = shotNumber(numbered, markup, item.anchor);
        mark.at = placement.pixel(item.anchor);
        mark.note = std::move(trimmed[k]);
        break;
      default: {
        // Only redactions are clipped to the shots; a filled box keeps its
        // whole rect.
        const Rect rect = item.kind == ItemKind::redaction ? markup.visibleRect(item) : item.rect;
        if (item.kind == ItemKind::redaction && rect.isEmpty()) continue;
        mark.kind = rectKindName(item);
        mark.shot = shotNumber(numbered, markup, rect.center());
        mark.rect = placement.pixelRect(rect);
        break;
      }
    }
    out.push_back(std::move(mark));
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
