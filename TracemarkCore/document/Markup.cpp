#include "TracemarkCore/document/Markup.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "TracemarkCore/platform/OptionalText.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark {
namespace {

constexpr std::array<std::string_view, 8> kKindNames = {
    "arrow", "text", "box", "redaction", "spotlight", "magnifier", "highlight", "pencil"};
constexpr std::array<std::string_view, 5> kSideNames = {"left", "right", "above", "below",
                                                        "aboveLeading"};

template <class Enum, size_t N>
std::optional<Enum> parseName(const std::array<std::string_view, N>& names, std::string_view text) {
  for (size_t i = 0; i < N; ++i) {
    if (names[i] == text) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

template <class Enum, size_t N>
Outcome<Enum> decodeName(const std::array<std::string_view, N>& names, const Json::Tree& value,
                        const char* expected) {
  if (!value.is_string()) return Json::detail::typeMismatch(expected, value);
  const std::string& text = value.get_ref<const std::string&>();
  if (std::optional<Enum> parsed = parseName<Enum>(names, text)) return *parsed;
  return Error{"", std::string("expected ") + expected + ", found \"" + text + "\""};
}

template <class T>
bool sameOptional(const std::optional<T>& a, const std::optional<T>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a.has_value() || *a == *b;
}

template <class T, class Equal>
bool sameList(const std::vector<T>& a, const std::vector<T>& b, Equal equal) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!equal(a[i], b[i])) return false;
  }
  return true;
}

// Brings the values an older or foreign writer may have left out of range
// back into the ranges the canvas draws with.
void repair(Item& item) {
  const int64_t lastColor =
      (item.kind == ItemKind::highlight ? Item::highlightColorCount : Item::colorCount) - 1;
  item.color = std::clamp<int64_t>(item.color, 0, lastColor);
  item.size = std::clamp<int64_t>(item.size, 0, 3);
  if (item.corner) {
    const double corner = *item.corner;
    if (!std::isfinite(corner)) {
      item.corner.reset();
    } else if (corner <= 0) {
      item.corner = 0.0;  // also turns -0 into +0
    } else if (corner > 1) {
      item.corner = 1.0;
    }
  }
}

}  // namespace

// ---- Names ------------------------------------------------------------------

std::string_view ItemKinds::name(ItemKind kind) { return kKindNames[static_cast<size_t>(kind)]; }

std::optional<ItemKind> ItemKinds::parse(std::string_view text) {
  return parseName<ItemKind>(kKindNames, text);
}

std::string_view TextSides::name(TextSide side) { return kSideNames[static_cast<size_t>(side)]; }

std::optional<TextSide> TextSides::parse(std::string_view text) {
  return parseName<TextSide>(kSideNames, text);
}

Outcome<ItemKind> Json::Codec<ItemKind>::decode(const Tree& value, const DecodeOptions&) {
  return decodeName<ItemKind>(kKindNames, value, "an item kind");
}

Outcome<TextSide> Json::Codec<TextSide>::decode(const Tree& value, const DecodeOptions&) {
  return decodeName<TextSide>(kSideNames, value, "a text side");
}

// ---- Item -------------------------------------------------------------------

Item Item::init(Uuid id, ItemKind kind, int64_t color, int64_t size) {
  Item item;
  item.id = id;
  item.kind = kind;
  item.color = color;
  item.size = size;
  return item;
}

Item Item::arrow(int64_t color, int64_t size, Point tail, Point head) {
  Item item = init(Uuid::random(), ItemKind::arrow, color, size);
  item.tail = tail;
  item.head = head;
  return item;
}

Item Item::text(Point anchor, TextSide side, double width, std::string font, int64_t color,
                int64_t size, std::optional<Uuid> arrowID) {
  Item item = init(Uuid::random(), ItemKind::text, color, size);
  item.anchor = anchor;
  item.side = side;
  item.width = width;
  item.font = std::move(font);
  item.arrowID = arrowID;
  return item;
}

Item Item::shape(ItemKind kind, int64_t color, int64_t size, Rect rect) {
  Item item = init(Uuid::random(), kind, color, size);
  item.rect = rect;
  return item;
}

namespace {
Item stroke(ItemKind kind, std::vector<Point> points, int64_t color, int64_t size) {
  Item item = Item::init(Uuid::random(), kind, color, size);
  item.rect = Item::boundsOfPoints(points);
  item.points = std::move(points);
  return item;
}
}  // namespace

Item Item::highlight(std::vector<Point> points, int64_t color, int64_t size) {
  return stroke(ItemKind::highlight, std::move(points), color, size);
}

Item Item::pencil(std::vector<Point> points, int64_t color, int64_t size) {
  return stroke(ItemKind::pencil, std::move(points), color, size);
}

Rect Item::boundsOfPoints(const std::vector<Point>& points) {
  if (points.empty()) return Rect();
  double minX = points[0].x, maxX = points[0].x;
  double minY = points[0].y, maxY = points[0].y;
  for (const Point& p : points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

double Item::arrowLength() const { return distance(tail, head); }

void Item::translate(double dx, double dy) {
  tail = {tail.x + dx, tail.y + dy};
  head = {head.x + dx, head.y + dy};
  anchor = {anchor.x + dx, anchor.y + dy};
  rect = rect.offsetBy(dx, dy);
  if (points) {
    for (Point& p : *points) p = {p.x + dx, p.y + dy};
  }
}

double Item::strokeWidth(const Item& item, double unit) {
  return unit * sizeScales[static_cast<size_t>(std::clamp<int64_t>(item.size, 0, 3))];
}

bool Item::equals(const Item& a, const Item& b) {
  return a.id == b.id && a.kind == b.kind && a.color == b.color && a.size == b.size &&
         a.tail == b.tail && a.head == b.head && a.flipped == b.flipped &&
         sameOptional(a.bend, b.bend) && sameOptional(a.bendByHand, b.bendByHand) &&
         Text::canonicallyEqual(a.string, b.string) && a.anchor == b.anchor && a.side == b.side &&
         a.width == b.width && Text::canonicallyEqual(a.font, b.font) &&
         sameOptional(a.arrowID, b.arrowID) && sameOptional(a.shotID, b.shotID) &&
         sameOptional(a.placedByHand, b.placedByHand) && sameOptional(a.tailAt, b.tailAt) &&
         sameOptional(a.lift, b.lift) && a.rect == b.rect && sameOptional(a.filled, b.filled) &&
         sameOptional(a.corner, b.corner) && sameOptional(a.points, b.points) &&
         sameOptional(a.dim, b.dim) && sameOptional(a.blur, b.blur) &&
         sameOptional(a.zoom, b.zoom) && Text::canonicallyEqualOptional(a.by, b.by);
}

namespace {

// The keys of an item in field order, for reading (an ObjectReader over an
// Item) and writing (an ObjectWriter over a const Item) alike, so that the two
// directions cannot drift apart.
template <class Io, class ItemRef>
void itemFields(Io& io, ItemRef& item) {
  io.required("id", item.id);
  io.required("kind", item.kind);
  io.required("color", item.color);
  io.required("size", item.size);
  io.required("tail", item.tail);
  io.required("head", item.head);
  io.required("flipped", item.flipped);
  io.optional("bend", item.bend);
  io.optional("bendByHand", item.bendByHand);
  io.required("string", item.string);
  io.required("anchor", item.anchor);
  io.required("side", item.side);
  io.required("width", item.width);
  io.required("font", item.font);
  io.optional("arrowID", item.arrowID);
  io.optional("shotID", item.shotID);
  io.optional("placedByHand", item.placedByHand);
  io.optional("tailAt", item.tailAt);
  io.optional("lift", item.lift);
  io.required("rect", item.rect);
  io.optional("filled", item.filled);
  io.optional("corner", item.corner);
  io.optional("points", item.points);
  io.optional("dim", item.dim);
  io.optional("blur", item.blur);
  io.optional("zoom", item.zoom);
  io.optional("by", item.by);
}

template <class Io, class ShotRef>
void shotFields(Io& io, ShotRef& shot) {
  io.required("id", shot.id);
  io.required("origin", shot.origin);
  io.required("imageSize", shot.imageSize);
  io.required("rect", shot.rect);
  io.optional("z", shot.z);
}

}  // namespace

Json::Tree Json::Codec<Item>::encode(const Item& item, const EncodeOptions& options) {
  ObjectWriter w(options);
  itemFields(w, item);
  return w.take();
}

bool Json::Codec<Item>::write(Writer& writer, const Item& item) {
  return writeRecord<Item>(writer, [&](auto& io) { itemFields(io, item); });
}

Outcome<Item> Json::Codec<Item>::decode(const Tree& value, const DecodeOptions& options) {
  ObjectReader r(value, options);
  Item item;
  itemFields(r, item);
  return r.finish(std::move(item));
}

// ---- Shot -------------------------------------------------------------------

Shot Shot::init(Uuid id, Point origin, Size imageSize, Rect rect) {
  return Shot{id, origin, imageSize, rect, std::nullopt};
}

void Shot::translate(double dx, double dy) {
  origin = {origin.x + dx, origin.y + dy};
  rect = rect.offsetBy(dx, dy);
}

bool Shot::equals(const Shot& a, const Shot& b) {
  return a.id == b.id && a.origin == b.origin && a.imageSize == b.imageSize && a.rect == b.rect &&
         a.z == b.z;
}

Json::Tree Json::Codec<Shot>::encode(const Shot& shot, const EncodeOptions& options) {
  ObjectWriter w(options);
  shotFields(w, shot);
  return w.take();
}

bool Json::Codec<Shot>::write(Writer& writer, const Shot& shot) {
  return writeRecord<Shot>(writer, [&](auto& io) { shotFields(io, shot); });
}

Outcome<Shot> Json::Codec<Shot>::decode(const Tree& value, const DecodeOptions& options) {
  ObjectReader r(value, options);
  Shot shot;
  shotFields(r, shot);
  return r.finish(std::move(shot));
}

// ---- Markup -----------------------------------------------------------------

Markup Markup::singleShot(Rect rect, Size imageSize, double unit, std::vector<Item> items) {
  Markup markup;
  markup.shots.push_back(Shot::init(Uuid::random(), Point{}, imageSize, rect));
  markup.unit = unit;
  markup.items = std::move(items);
  return markup;
}

Outcome<Markup::Lenient> Markup::Lenient::decode(const Json::Tree& element,
                                                const Json::DecodeOptions& options) {
  Outcome<Item> item = Json::Codec<Item>::decode(element, options);
  if (item.ok()) return Lenient{std::move(item).value(), std::nullopt};
  if (!element.is_object()) return item.error();
  const auto kind = element.find("kind");
  if (kind == element.end() || !kind->is_string()) return item.error();
  // A known kind that does not read is a broken item, not a newer one.
  if (ItemKinds::parse(kind->get_ref<const std::string&>())) return item.error();
  return Lenient{std::nullopt, JSONValue::fromTree(element)};
}

Outcome<Markup> Markup::decodeDocument(std::string_view json, const Json::DecodeOptions& options) {
  Outcome<Json::Tree> tree = Json::parse(json);
  if (!tree.ok()) return tree.error();
  return decodeDocument(*tree, options);
}

Outcome<Markup> Markup::decodeDocument(const Json::Tree& json, const Json::DecodeOptions& options) {
  Json::ObjectReader r(json, options);
  Markup markup;
  std::vector<Lenient> elements;
  r.required("unit", markup.unit);
  r.required("items", elements);
  if (r.has("shots")) {
    r.required("shots", markup.shots);
  } else {
    // The older single-shot layout: one image at the canvas origin.
    Rect shot;
    Size imageSize;
    r.required("shot", shot);
    r.required("imageSize", imageSize);
    if (r.ok()) markup.shots.push_back(Shot::init(Uuid::random(), Point{}, imageSize, shot));
  }
  if (!r.ok()) return r.error();

  markup.items.reserve(elements.size());
  for (Lenient& element : elements) {
    if (element.item) {
      markup.items.push_back(std::move(*element.item));
      repair(markup.items.back());
    } else {
      if (!markup.unknown) markup.unknown.emplace();
      markup.unknown->push_back(std::move(*element.raw));
    }
  }
  return markup;
}

Outcome<std::string> Markup::encodeDocument(const Markup& markup,
                                           const Json::EncodeOptions& options) {
  return Json::encode(markup, options);
}

bool Markup::equals(const Markup& a, const Markup& b) {
  return sameList(a.shots, b.shots, Shot::equals) && a.unit == b.unit &&
         sameList(a.items, b.items, Item::equals) &&
         a.unknown.has_value() == b.unknown.has_value() &&
         (!a.unknown || sameList(*a.unknown, *b.unknown, JSONValue::equals));
}

Outcome<Markup::Lenient> Json::Codec<Markup::Lenient>::decode(const Tree& value,
                                                             const DecodeOptions& options) {
  return Markup::Lenient::decode(value, options);
}

Json::Tree Json::Codec<Markup>::encode(const Markup& markup, const EncodeOptions& options) {
  Tree items = Tree::array();
  auto& elements = items.get_ref<Tree::array_t&>();
  elements.reserve(markup.items.size() + (markup.unknown ? markup.unknown->size() : 0));
  for (const Item& item : markup.items) elements.push_back(Codec<Item>::encode(item, options));
  if (markup.unknown) {
    for (const JSONValue& raw : *markup.unknown) elements.push_back(raw.toTree());
  }
  ObjectWriter w(options);
  w.required("shots", markup.shots);
  w.required("unit", markup.unit);
  w.raw("items", std::move(items));
  return w.take();
}

namespace {

// The "items" array of a document: the known items, then the unknown ones as
// read.
struct AllItems {
  const Markup& markup;
};

}  // namespace

template <>
struct Json::Codec<AllItems> {
  static bool write(Writer& writer, const AllItems& all) {
    if (!writer.openArray()) return false;
    size_t index = 0;
    for (const Item& item : all.markup.items) {
      writer.element();
      if (!Codec<Item>::write(writer, item)) return writer.failInside(indexPath(index));
      ++index;
    }
    if (all.markup.unknown) {
      for (const JSONValue& raw : *all.markup.unknown) {
        writer.element();
        if (!raw.write(writer)) return writer.failInside(indexPath(index));
        ++index;
      }
    }
    writer.closeArray();
    return true;
  }
};

bool Json::Codec<Markup>::write(Writer& writer, const Markup& markup) {
  const AllItems items{markup};
  return writeRecord<Markup>(writer, [&](auto& io) {
    io.required("shots", markup.shots);
    io.required("unit", markup.unit);
    io.required("items", items);
  });
}

Outcome<Markup> Json::Codec<Markup>::decode(const Tree& value, const DecodeOptions& options) {
  return Markup::decodeDocument(value, options);
}

}  // namespace tracemark
