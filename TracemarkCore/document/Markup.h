// The markup document: shots laid out on one canvas and the annotation items
// drawn over them, with the JSON form in which the app stores it. Reading is
// lenient about items of kinds this version does not know (kept raw and
// written back) and repairs out-of-range colours, sizes and corners; equality
// is member-wise with canonical text equality and rectangle equality.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "TracemarkCore/document/JSONValue.h"
#include "TracemarkCore/platform/Geometry.h"
#include "TracemarkCore/platform/Json.h"
#include "TracemarkCore/platform/JsonEnum.h"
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

// The side of its anchor on which a text sits, coded as its name.
enum class TextSide { left, right, above, below, aboveLeading };

namespace TextSides {
std::string_view name(TextSide side);
std::optional<TextSide> parse(std::string_view text);
}  // namespace TextSides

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

  // ---- Canvas queries ----
  // A shot's drawing key is its `z`, else its array position; shots draw by
  // ascending key, ties by position, so the last one drawn is on top.

  // True when shot `a` at array position `positionA` draws below shot `b` at
  // `positionB`.
  static bool drawingOrderPrecedes(size_t positionA, const Shot& a, size_t positionB,
                                   const Shot& b);
  // The shots from bottom to top.
  std::vector<Shot> shotsInDrawingOrder() const;
  // The largest drawing key; -1 without shots.
  int64_t highestZ() const;
  // The topmost shot whose rect holds `point` (half-open: not on a maximum
  // edge); absent when none does.
  std::optional<Shot> shotAt(Point point) const;
  // Array position of the first shot with `id`; absent when none.
  std::optional<size_t> shotIndex(const Uuid& id) const;
  // The first shot with `id`; absent when none.
  std::optional<Shot> shotWithID(const Uuid& id) const;
  // For each shot bottom to top, the part of `item.rect` on it; shots the
  // item misses or only touches (empty intersection) are left out.
  std::vector<std::pair<Shot, Rect>> itemPartsOnShots(const Item& item) const;
  // The union of itemPartsOnShots (gaps between shots included); the null
  // rectangle when the item lies on no shot.
  Rect visibleRect(const Item& item) const;
  // Every shot's rect, in array order.
  std::vector<Rect> shotRects() const;
  // The union of all shot rects; null without shots.
  Rect bounds() const;
  // The first shot's rect, or the zero rectangle without shots.
  Rect firstShotRect() const;
  // Replaces the first shot's rect; does nothing without shots.
  void setFirstShotRect(const Rect& rect);
  // The first shot's image size, or zero without shots.
  Size firstShotImageSize() const;

  // ---- Placement of new shots ----
  // Both read only the shots' rects, in array order, and return the exact
  // (unrounded) place for the top-left corner of the new visible rect.

  // Right of the last shot while the row stays within about two widths of the
  // first shot and the place is clear by half a gap; otherwise a new row one
  // gap below the lowest shot. (0, 0) without shots.
  static Point nextShotOrigin(const std::vector<Shot>& shots, double width, double height,
                              double gap);
  // The place right of or below some shot (or right of or below everything)
  // that keeps the canvas best fitted to the view, clear of the shots and of
  // `obstacles`; earlier places win unless a later one fits clearly better.
  // Right of everything when no place is clear; (0, 0) without shots.
  static Point bestShotOrigin(const std::vector<Rect>& obstacles, const std::vector<Shot>& shots,
                              double width, double height, double gap, double viewWidth,
                              double viewHeight);

  // ---- Shots on the canvas ----
  // Edits change this document in place; an id naming no shot changes
  // nothing. Shot lookups take the first match in array order.

  // Raises the shot above all others (z one above the highest key); false
  // when the id names no shot or the shot is already on top. When the highest
  // z is the largest 64-bit value, the shots are first renumbered 0, 1, ...
  // in drawing order, so the order is kept and the raise cannot overflow.
  bool bringToFront(const Uuid& shotID);
  // Puts the last shot on top of the others when any of them has a z (the
  // same renumbering guards against overflow); otherwise nothing.
  void raiseLastShot();
  // Appends a shot showing `crop` (in image coordinates) of an image of
  // `imageSize`, its visible part placed by nextShotOrigin and its origin
  // rounded to whole points; returns the new shot as stored.
  Shot addShot(Size imageSize, const Rect& crop, double gap);
  // As addShot, placed by bestShotOrigin.
  Shot addShotAvoiding(const std::vector<Rect>& obstacles, Size imageSize, const Rect& crop,
                       double gap, double viewWidth, double viewHeight);
  // Moves the shot with the shapes wholly inside it, the texts anchored in it
  // and the arrows whose head lies in it (an arrow with only its head inside
  // stretches); labels then follow their arrows.
  void moveShot(const Uuid& shotID, double dx, double dy);
  // Moves the shot with the items lying on it (and, when `withPinned`, the
  // texts pinned to it), as decided before the move; labels then follow.
  void moveShotWithItems(const Uuid& shotID, bool withPinned, double dx, double dy);
  // Moves the shot and exactly the items in `itemIDs`; labels then follow.
  void moveShotAndItems(const Uuid& shotID, const std::unordered_set<Uuid>& itemIDs, double dx,
                        double dy);
  // Removes every shot with the id, unless the document has fewer than two
  // shots. Items stay, pinned texts keep their shotID.
  void removeShot(const Uuid& shotID);
  // Ids of the items lying on the shot, each judged by the topmost shot at
  // one point: an arrow's head, a shape's or stroke's centre, a free text's
  // anchor; a label goes with its arrow. Empty when the id names no shot.
  static std::unordered_set<Uuid> itemIDsOnShot(const Uuid& shotID, const std::vector<Shot>& shots,
                                                const std::vector<Item>& items);
  // itemIDsOnShot plus the texts pinned to the shot; empty when the id names
  // no shot.
  static std::unordered_set<Uuid> itemIDsOwnedByShot(const Uuid& shotID,
                                                     const std::vector<Shot>& shots,
                                                     const std::vector<Item>& items);
  // The topmost shot under `point`, else the one nearest it (distance to its
  // rect, ties to the earlier shot); absent without shots.
  static std::optional<Uuid> nearestShotID(const std::vector<Shot>& shots, Point point);

  // ---- Labels and captions ----
  // A label is a text with `arrowID`; its arrow is the first item with that
  // id. Edits other than detach, attach, snap and the caption refit end with
  // reattachLabels.

  // The first item with `id`; absent when none.
  static std::optional<Item> itemWithID(const Uuid& id, const std::vector<Item>& items);
  // The index of the first item with `id`; absent when none.
  static std::optional<size_t> itemIndex(const Uuid& id, const std::vector<Item>& items);
  // The first text whose arrowID is `arrowID`; absent when none.
  static std::optional<Item> labelOfArrow(const Uuid& arrowID, const std::vector<Item>& items);
  // `ids` plus the arrows of selected labels and the first label of each
  // selected arrow (one step deep).
  static std::unordered_set<Uuid> expandSelection(const std::unordered_set<Uuid>& ids,
                                                  const std::vector<Item>& items);
  // Puts every label's anchor on its arrow's tail and re-chooses its side
  // unless placed by hand; a label whose arrow is gone becomes a free text.
  void reattachLabels();
  // Makes a label a free text placed by hand, where it is; anything else is
  // left alone.
  void detachLabel(const Uuid& id);
  // Makes the text the arrow's label and snaps the arrow's tail to the text
  // frame. False (nothing changes) unless the text is no label yet, the arrow
  // is an arrow without a label, its tail lies within `reach` of the frame
  // and its head farther than `gap` from it.
  bool attachLabelToArrow(const Uuid& textID, const Uuid& arrowID, const Rect& frame, double reach,
                          double gap, double lineHeight);
  // Moves a hand-placed label's anchor and its arrow's tail onto the frame
  // edge facing the head, `gap` outside it; nothing when the head lies within
  // `gap` of the frame.
  void snapArrowTailToLabel(const Uuid& textID, const Rect& frame, double gap, double lineHeight);
  // Moves one item; a label drags its arrow's tail (not its head).
  void moveItem(const Uuid& id, double dx, double dy);
  // Moves the items in `ids`; a label or arrow moved without its partner is
  // detached first and stays where it is left or dropped.
  void moveItems(const std::unordered_set<Uuid>& ids, double dx, double dy);
  // Applies `change` to every item of the expanded selection, in item order.
  void updateItems(const std::unordered_set<Uuid>& ids, const std::function<void(Item&)>& change);
  // Swaps an arrow's ends, toggles `flipped` and mirrors its bend; its label
  // moves to the new tail. Anything but an arrow is left alone.
  void reverseArrow(const Uuid& id);
  // Lays the shot's captions (texts pinned above it, not placed by hand) out
  // again for its current rect after it was `oldRect`: widened to the shot
  // within 340 and 940 stroke widths, centred over a narrow shot, flush right
  // over a wide one when the text is right to left.
  void refitCaptions(const Uuid& shotID, const Rect& oldRect);

  // ---- Paste, duplicate and delete ----

  // Appends copies of the source shots (in their stacking order, on top of
  // this document's) and items with fresh ids, moved by (dx, dy); size steps
  // and text widths follow the stroke width across units. Labels and pinned
  // texts keep their partners only when those were pasted too. Returns the
  // map from source shot ids to new ones. When the source unit is not a
  // positive finite number, or the width ratio is not finite, sizes and
  // widths are kept as they are.
  std::unordered_map<Uuid, Uuid> paste(const std::vector<Shot>& sourceShots,
                                       const std::vector<Item>& sourceItems, double sourceUnit,
                                       double dx, double dy);
  // Appends moved copies of the selected items with fresh ids (a label keeps
  // its arrow only when the arrow was copied too; copies are pinned to no
  // shot); returns the new ids.
  std::unordered_set<Uuid> duplicateItems(const std::unordered_set<Uuid>& ids, double dx,
                                          double dy);
  // Removes the selected items and every label of a removed arrow.
  void deleteItems(const std::unordered_set<Uuid>& ids);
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
