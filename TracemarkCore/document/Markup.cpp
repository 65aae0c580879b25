/*
 * Creates, moves and compares the items and shots of a markup, and converts whole documents to
 * JSON and back. Reading splits the items array into known items and raw values of unknown kinds,
 * accepts an older layout with a single shot, and repairs the known items once everything has been
 * read. Writing puts the known items first and the raw ones after them, so an unknown item that
 * stood between known ones ends up behind them.
 */
#include "TracemarkCore/document/Markup.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tracemark {
namespace {

// Compares position by position, so the same elements in another order count as different.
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
  // Highlights are held to a colour count of their own, so the kind must be set before this runs.
  const int64_t lastColor =
      (item.kind == ItemKind::highlight ? Item::highlightColorCount : Item::colorCount) - 1;
  item.color = std::clamp<int64_t>(item.color, 0, lastColor);
  item.size = std::clamp<int64_t>(item.size, 0, 3);
  if (item.corner) {
    const double corner = *item.corner;
    // NaN has to be caught before the range tests: it fails both comparisons below and would be
    // kept. An infinite corner is dropped too, not clamped.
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

std::string_view ItemKinds::name(ItemKind kind) {
  return Json::enumName(kind, Json::Codec<ItemKind>::cases);
}

std::optional<ItemKind> ItemKinds::parse(std::string_view text) {
  return Json::enumValue(text, Json::Codec<ItemKind>::cases);
}

std::string_view TextSides::name(TextSide side) {
  return Json::enumName(side, Json::Codec<TextSide>::cases);
}

std::optional<TextSide> TextSides::parse(std::string_view text) {
  return Json::enumValue(text, Json::Codec<TextSide>::cases);
}

// ---- Item -------------------------------------------------------------------

Item Item::init(Uuid id, ItemKind kind, int64_t color, int64_t size) {
  // The remaining fields keep their defaults. Colour and size are stored as given; it is repair
  // that brings them into range, and only when a document is read.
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
  // The bounds must be taken before the points are moved away on the next line, or they could be
  // computed from an emptied vector.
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
  // Besides giving an empty stroke the default rectangle, this keeps the points[0] reads below
  // valid.
  if (points.empty()) return Rect();
  // Starting from the first point and not from zero keeps the origin out of the bounds: (3, 8) and
  // (5, 2) give x 3, y 2, width 2 and height 6.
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
  // Every position moves whatever the kind, including those the kind does not use, so no case per
  // kind is needed.
  tail = {tail.x + dx, tail.y + dy};
  head = {head.x + dx, head.y + dy};
  anchor = {anchor.x + dx, anchor.y + dy};
  rect = rect.offsetBy(dx, dy);
  // The points must move with rect, which for a stroke holds their bounds and is not computed
  // again here.
  if (points) {
    for (Point& p : *points) p = {p.x + dx, p.y + dy};
  }
}

double Item::strokeWidth(const Item& item, double unit) {
  // Items built in code have not been through repair, so the size is clamped here as well; a
  // negative one cast to size_t would index far outside the table.
  return unit * sizeScales[static_cast<size_t>(std::clamp<int64_t>(item.size, 0, 3))];
}

bool Item::equals(const Item& a, const Item& b) { return Json::fieldsEqual(a, b); }

// ---- Shot -------------------------------------------------------------------

Shot Shot::init(Uuid id, Point origin, Size imageSize, Rect rect) {
  return Shot{id, origin, imageSize, rect, std::nullopt};
}

void Shot::translate(double dx, double dy) {
  // Moving both by the same amount keeps the distance between the rectangle and the image's
  // origin.
  origin = {origin.x + dx, origin.y + dy};
  rect = rect.offsetBy(dx, dy);
}

bool Shot::equals(const Shot& a, const Shot& b) { return Json::fieldsEqual(a, b); }

// ---- Markup -----------------------------------------------------------------

Markup Markup::singleShot(Rect rect, Size imageSize, double unit, std::vector<Item> items) {
  Markup markup;
  // The image goes to the canvas origin, as decodeDocument places the shot of an older document.
  markup.shots.push_back(Shot::init(Uuid::random(), Point{}, imageSize, rect));
  markup.unit = unit;
  markup.items = std::move(items);
  return markup;
}

namespace {

// True when an element that does not read as an item is an item of a newer
// kind: an object whose string "kind" names no kind this version knows (a
// known kind that does not read is a broken item, not a newer one).
bool isUnknownKind(Json::View element) {
  const std::optional<Json::View> kind = element.find("kind");
  const std::optional<std::string_view> name = kind ? kind->asString() : std::nullopt;
  // A kind that is missing or not a string gives false, so the caller reports the element as
  // broken.
  return name && !ItemKinds::parse(*name);
}

// The "items" array of a document as read: known items decoded straight into
// their place, those of unknown kinds kept raw.
struct ReadItems {
  std::vector<Item> items;
  // Stays absent, not empty, when no unknown kind was met; Markup::equals tells the two apart.
  std::optional<std::vector<JSONValue>> unknown;
};

}  // namespace

template <>
struct Json::Codec<ReadItems> {
  static Outcome<ReadItems> decode(View value, const DecodeOptions& options) {
    if (!value.isArray()) return detail::typeMismatch("an array", value);
    ReadItems out;
    out.items.reserve(value.size());
    size_t index = 0;
    for (View element : value.elements()) {
      if (std::optional<Error> error =
              decodeRecordInto(element, options, out.items.emplace_back())) {
        // The failed decode may have filled part of this slot, which must not remain among the
        // known items.
        out.items.pop_back();
        if (!isUnknownKind(element)) {
          // The element's index is put before the path of the failing field, so the error tells
          // which item is broken.
          return Error{joinPath(indexPath(index), error->path), error->message};
        }
        if (!out.unknown) out.unknown.emplace();
        out.unknown->push_back(JSONValue::fromTree(element));
      }
      // Counts the elements of the JSON array, unknown ones included, so it can run ahead of the
      // size of items: with an unknown kind first and a broken item second, the error names index
      // 1.
      ++index;
    }
    return out;
  }
};

Outcome<Markup::Lenient> Markup::Lenient::decode(Json::View element,
                                                 const Json::DecodeOptions& options) {
  Outcome<Item> item = Json::Codec<Item>::decode(element, options);
  // Exactly one of the two members is set on success. Unlike decodeDocument, this does not run
  // repair on the item.
  if (item.ok()) return Lenient{std::move(item).value(), std::nullopt};
  if (!isUnknownKind(element)) return item.error();
  return Lenient{std::nullopt, JSONValue::fromTree(element)};
}

Outcome<Markup> Markup::decodeDocument(std::string_view json, const Json::DecodeOptions& options) {
  // Comes back to the overload below through Codec<Markup>::decode, so text and parsed input are
  // read by the same rules.
  return Json::decode<Markup>(json, options);
}

Outcome<Markup> Markup::decodeDocument(Json::View json, const Json::DecodeOptions& options) {
  Json::ObjectReader r(json, options);
  Markup markup;
  ReadItems items;
  r.required("unit", markup.unit);
  r.required("items", items);
  // The presence of "shots" alone picks the layout: when it is there but malformed, the read fails
  // and does not fall back to the older keys.
  if (r.has("shots")) {
    r.required("shots", markup.shots);
  } else {
    // The older single-shot layout: one image at the canvas origin.
    Rect shot;
    Size imageSize;
    r.required("shot", shot);
    r.required("imageSize", imageSize);
    // Added only if all reads so far succeeded. The older layout has no id for its shot, so a
    // random one is made and each read of the same document gives a different one.
    if (r.ok()) markup.shots.push_back(Shot::init(Uuid::random(), Point{}, imageSize, shot));
  }
  if (!r.ok()) return r.error();

  markup.items = std::move(items.items);
  // Only known items are repaired; the raw ones stay untouched so that they can be written back as
  // they were read.
  for (Item& item : markup.items) repair(item);
  markup.unknown = std::move(items.unknown);
  return markup;
}

Outcome<std::string> Markup::encodeDocument(const Markup& markup,
                                           const Json::EncodeOptions& options) {
  return Json::encode(markup, options);
}

bool Markup::equals(const Markup& a, const Markup& b) {
  // Units compare exactly. The last condition may dereference b.unknown because the one before it
  // has established that both lists are present or both absent.
  return sameList(a.shots, b.shots, Shot::equals) && a.unit == b.unit &&
         sameList(a.items, b.items, Item::equals) &&
         a.unknown.has_value() == b.unknown.has_value() &&
         (!a.unknown || sameList(*a.unknown, *b.unknown, JSONValue::equals));
}

Outcome<Markup::Lenient> Json::Codec<Markup::Lenient>::decode(View value,
                                                              const DecodeOptions& options) {
  return Markup::Lenient::decode(value, options);
}

Json::Value Json::Codec<Markup>::encode(const Markup& markup, const EncodeOptions& options) {
  Value::Array elements;
  elements.reserve(markup.items.size() + (markup.unknown ? markup.unknown->size() : 0));
  for (const Item& item : markup.items) elements.push_back(Codec<Item>::encode(item, options));
  if (markup.unknown) {
    for (const JSONValue& raw : *markup.unknown) elements.push_back(raw.toTree());
  }
  ObjectWriter w(options);
  w.required("shots", markup.shots);
  w.required("unit", markup.unit);
  // Known and unknown items share one JSON array, so it is put together above and handed over as a
  // finished value.
  w.raw("items", Value(std::move(elements)));
  return w.take();
}

namespace {

// The "items" array of a document: the known items, then the unknown ones as
// read.
struct AllItems {
  // A reference, so the markup must outlive this wrapper; in Codec<Markup>::write it does, as the
  // wrapper lasts for that call only.
  const Markup& markup;
};

}  // namespace

template <>
struct Json::Codec<AllItems> {
  static bool write(Writer& writer, const AllItems& all) {
    if (!writer.openArray()) return false;
    // One index runs through both loops: after three known items, a failure in the first unknown
    // one is reported at index 3, its place in the written array.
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
    // The keys and their order match those in encode. A member added here has to be added there
    // and in decodeDocument too, or it is lost on one of the paths.
    io.required("shots", markup.shots);
    io.required("unit", markup.unit);
    io.required("items", items);
  });
}

Outcome<Markup> Json::Codec<Markup>::decode(View value, const DecodeOptions& options) {
  return Markup::decodeDocument(value, options);
}

}  // namespace tracemark
