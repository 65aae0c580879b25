// The markup document: shots laid out on one canvas and the annotation items
// drawn over them, with the JSON form in which the app stores it. Reading is
// lenient about items of kinds this version does not know (kept raw and
// written back) and repairs out-of-range colours, sizes and corners; equality
// is member-wise with canonical text equality and rectangle equality. The
// operations on a document live beside it, one header per group:
// MarkupQueries, MarkupPlacement, MarkupShots, MarkupLabels, MarkupEditing
// and MarkupMerge.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/document/JSONValue.h"
#include "TracemarkCore/document/TextSide.h"
#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/json/JsonEnum.h"
#include "TracemarkCore/platform/Geometry.h"
#include "TracemarkCore/platform/Outcome.h"
#include "TracemarkCore/platform/Uuid.h"

namespace tracemark {

// The kind of an annotation, coded in JSON as its name.
enum class ItemKind { arrow, text, box, redaction, spotlight, magnifier, highlight, pencil };

namespace ItemKinds {
// The JSON name of a kind ("arrow", ...).
std::string_view name(ItemKind kind);
// The kind named exactly (case-sensitive) by `text`; absent for any other text.
std::optional<ItemKind> parse(std::string_view text);
}  // namespace ItemKinds

// One annotation. Fields in declaration order, which is also the order of the
// JSON keys; optional fields are omitted from JSON when absent.
struct Item {
  Uuid id;
  ItemKind kind = ItemKind::arrow;
  int64_t color = 0;  // palette index: 0...5, 0...2 for highlights
  int64_t size = 0;   // size step 0...3
  Point tail;
  Point head;
  bool flipped = false;
  std::optional<Point> bend;  // along and across the chord, as fractions of its length
  std::optional<bool> bendByHand;
  std::string string;
  Point anchor;
  TextSide side = TextSide::right;
  double width = 0;
  std::string font;
  std::optional<Uuid> arrowID;  // a label's arrow
  std::optional<Uuid> shotID;   // the shot a note without arrowID is pinned to
  std::optional<bool> placedByHand;
  std::optional<double> tailAt;
  std::optional<double> lift;
  Rect rect;
  std::optional<bool> filled;
  std::optional<double> corner;  // 0...1
  std::optional<std::vector<Point>> points;
  std::optional<double> dim;
  std::optional<double> blur;
  std::optional<double> zoom;
  std::optional<std::string> by;  // author's account

  // Default effect amounts; the library never substitutes them for an absent
  // dim, blur or zoom.
  static constexpr double defaultDim = 0.45;
  static constexpr double defaultBlur = 6.0;
  static constexpr double defaultZoom = 2.0;

  // Size steps: their scales, display names and the step whose scale is 1.
  static constexpr std::array<double, 4> sizeScales = {0.6, 0.8, 1.0, 1.4};
  static constexpr std::array<const char*, 4> sizeNames = {"S", "M", "L", "XL"};
  static constexpr int64_t defaultSize = 2;
  static constexpr int64_t colorCount = 6;
  static constexpr int64_t highlightColorCount = 3;

  // The four given fields; every other field at its initial value.
  static Item init(Uuid id, ItemKind kind, int64_t color, int64_t size);
  // New items with a fresh random id.
  static Item arrow(int64_t color, int64_t size, Point tail, Point head);
  static Item text(Point anchor, TextSide side, double width, std::string font, int64_t color,
                   int64_t size, std::optional<Uuid> arrowID = std::nullopt);
  static Item shape(ItemKind kind, int64_t color, int64_t size, Rect rect);
  static Item highlight(std::vector<Point> points, int64_t color, int64_t size);
  static Item pencil(std::vector<Point> points, int64_t color, int64_t size);

  // Zero for no points; otherwise the box from the smallest to the largest
  // coordinates.
  static Rect boundsOfPoints(const std::vector<Point>& points);

  bool isStroke() const { return kind == ItemKind::highlight || kind == ItemKind::pencil; }
  bool isFilledBox() const { return kind == ItemKind::box && filled.value_or(false); }
  double arrowLength() const;

  // True for an arrow whose bend is present and not straight (ArrowCurve).
  bool isCurvedArrow() const;
  // The arrow's bend handle; the midpoint of tail and head unless curved.
  Point bendHandle() const;
  // ArrowCurve::points of tail and head, with the bend only when curved.
  std::vector<Point> curvePoints(int count) const;

  // Moves tail, head, anchor, rect and every point; relative fields stay.
  void translate(double dx, double dy);

  // unit x sizeScales[size clamped to 0...3].
  static double strokeWidth(const Item& item, double unit);

  // All 27 fields: doubles by plain equality (NaN never equal), rect by
  // rectangle equality, texts canonically.
  static bool equals(const Item& a, const Item& b);
  friend bool operator==(const Item& a, const Item& b) { return equals(a, b); }
  // True for a text without arrowID whose shotID is `shotID`.
  static bool isPinnedToShot(const Item& item, const Uuid& shotID);
};

// One screenshot placed on the canvas.
struct Shot {
  Uuid id;
  Point origin;              // canvas position of the image's top-left corner
  Size imageSize;            // the whole image, in canvas points
  Rect rect;                 // the visible (cropped) part, in canvas coordinates
  std::optional<int64_t> z;  // stacking order; absent means the array position

  static Shot init(Uuid id, Point origin, Size imageSize, Rect rect);

  // The whole image on the canvas: (origin, imageSize).
  Rect frame() const { return Rect(origin, imageSize); }
  void translate(double dx, double dy);

  static bool equals(const Shot& a, const Shot& b);
  friend bool operator==(const Shot& a, const Shot& b) { return equals(a, b); }
};

// One canvas document.
struct Markup {
  std::vector<Shot> shots;
  double unit = 0;  // base stroke width (size step 2), in canvas points
  std::vector<Item> items;
  std::optional<std::vector<JSONValue>> unknown;  // raw items of unknown kinds; never empty

  // One element of "items" as read: the item when the element reads as one,
  // else the raw value of an object whose string "kind" names no kind this
  // version knows. After a successful read exactly one of the two is present.
  struct Lenient {
    std::optional<Item> item;
    std::optional<JSONValue> raw;

    // Fails with the item's own error when the element is not an object, has
    // no string "kind", or names a known kind (a broken item is not a newer
    // one).
    static Outcome<Lenient> decode(Json::View element, const Json::DecodeOptions& options);
  };

  // One shot with a fresh id at origin zero, no z.
  static Markup singleShot(Rect rect, Size imageSize, double unit, std::vector<Item> items);

  // Reads a document with the caller's decoder settings: unknown item kinds
  // kept raw, the old single-shot layout upgraded, colours, sizes and corners
  // repaired. Fails as a whole, naming the first failing key.
  static Outcome<Markup> decodeDocument(std::string_view json, const Json::DecodeOptions& options);
  static Outcome<Markup> decodeDocument(Json::View json, const Json::DecodeOptions& options);
  // Text overloads, so that a string or literal is read as JSON text and never
  // converted into a tree holding one string.
  static Outcome<Markup> decodeDocument(const std::string& json,
                                       const Json::DecodeOptions& options) {
    return decodeDocument(std::string_view(json), options);
  }
  static Outcome<Markup> decodeDocument(const char* json, const Json::DecodeOptions& options) {
    return decodeDocument(std::string_view(json), options);
  }

  // Writes "shots", "unit", "items" (known items, then the unknown ones as
  // read) with the caller's encoder settings; fails only when the settings
  // refuse a value (a non-finite number).
  static Outcome<std::string> encodeDocument(const Markup& markup,
                                            const Json::EncodeOptions& options);

  // Member-wise; an absent `unknown` equals only an absent one.
  static bool equals(const Markup& a, const Markup& b);
  friend bool operator==(const Markup& a, const Markup& b) { return equals(a, b); }
};

// Kinds and sides travel as their names; any other string fails.
template <>
struct Json::Codec<ItemKind> : Json::EnumCodec<ItemKind> {
  static constexpr const char* description = "an item kind";
  static constexpr EnumCase<ItemKind> cases[] = {{ItemKind::arrow, "arrow"},
                                                 {ItemKind::text, "text"},
                                                 {ItemKind::box, "box"},
                                                 {ItemKind::redaction, "redaction"},
                                                 {ItemKind::spotlight, "spotlight"},
                                                 {ItemKind::magnifier, "magnifier"},
                                                 {ItemKind::highlight, "highlight"},
                                                 {ItemKind::pencil, "pencil"}};
};

template <>
struct Json::Codec<TextSide> : Json::EnumCodec<TextSide> {
  static constexpr const char* description = "a text side";
  static constexpr EnumCase<TextSide> cases[] = {{TextSide::left, "left"},
                                                 {TextSide::right, "right"},
                                                 {TextSide::above, "above"},
                                                 {TextSide::below, "below"},
                                                 {TextSide::aboveLeading, "aboveLeading"}};
};

// Reading is strict: every known field, no repair (the document reader
// repairs).
template <>
struct Json::Codec<Item> : Json::RecordCodec<Item> {
  // The keys in field order; the same list drives reading, both ways of
  // writing and Item::equals, so they cannot drift apart.
  template <class Io, class ItemRef>
  static void fields(Io& io, ItemRef& item) {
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
};

template <>
struct Json::Codec<Shot> : Json::RecordCodec<Shot> {
  template <class Io, class ShotRef>
  static void fields(Io& io, ShotRef& shot) {
    io.required("id", shot.id);
    io.required("origin", shot.origin);
    io.required("imageSize", shot.imageSize);
    io.required("rect", shot.rect);
    io.optional("z", shot.z);
  }
};

template <>
struct Json::Codec<Markup::Lenient> {
  static Outcome<Markup::Lenient> decode(View value, const DecodeOptions& options);
};

// The document form of decodeDocument and encodeDocument, for callers that
// hold a parsed value or embed a document in a larger record.
template <>
struct Json::Codec<Markup> {
  static Value encode(const Markup& markup, const EncodeOptions& options);
  // The text of encode()'s tree, written without the tree: documents of
  // thousands of items are saved on every edit.
  static bool write(Writer& writer, const Markup& markup);
  static Outcome<Markup> decode(View value, const DecodeOptions& options);
};

}  // namespace tracemark
