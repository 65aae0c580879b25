/*
 * Pins how a document is read from JSON, repaired, written back, compared and moved. Reading tests
 * start from a valid tree, change it, and send it as text through decodeDocument; a failed read is
 * identified by the path of its error. Writing tests compare exact text, parse the output again,
 * or hold it against the tree writer as a reference. Later tests cover equality and the small
 * operations on items and shots. Generated documents add breadth where hand-built ones would be
 * too narrow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "TracemarkCore/document/Markup.h"
#include "bench/BenchDocuments.h"
#include "tests/json/JsonOracle.h"

namespace tracemark {
namespace {

// Documents are built and inspected as the old reader's trees.
using Tree = JsonOracle::Tree;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Both ids are in upper case because ids are written that way and tests compare the written text
// with these constants.
constexpr const char* kItemId = "0B6A4C0E-3F1D-4C2B-9E55-1D2C3B4A5F60";
constexpr const char* kShotId = "7D2E8F10-AB34-4CD5-8E6F-708192A3B4C5";

// Dereferences the parse result without a check, so the text must be a valid id.
Uuid uuid(const char* text) { return *Uuid::parse(text); }

// A complete arrow item as the app writes it: the thirteen required keys.
Tree arrowJson() {
  return Tree::parse(std::string(R"({"id": ")") + kItemId + R"(", "kind": "arrow", "color": 1,
      "size": 2, "tail": [10, 20], "head": [110, 70], "flipped": false, "string": "",
      "anchor": [0, 0], "side": "right", "width": 0, "font": "", "rect": [[0, 0], [0, 0]]})");
}

// Leaves out z, so the shot stacks by its position; tests that need a z add one.
Tree shotJson() {
  return Tree::parse(std::string(R"({"id": ")") + kShotId +
                     R"(", "origin": [0, 0], "imageSize": [800, 600],
      "rect": [[0, 0], [800, 600]]})");
}

Tree documentJson(std::vector<Tree> items) {
  Tree doc = Tree::object();
  doc["shots"] = Tree::array({shotJson()});
  doc["unit"] = 4;
  doc["items"] = Tree::array();
  for (Tree& item : items) doc["items"].push_back(std::move(item));
  return doc;
}

// Goes through real text rather than handing the tree over, so the parser is exercised too. The
// text is written with default options, which refuse non-finite numbers; tests that need those put
// their spelling into the tree as a string.
Outcome<Markup> decode(const Tree& doc, const Json::DecodeOptions& options = {}) {
  Outcome<std::string> text = Json::write(JsonOracle::toValue(doc), Json::EncodeOptions{});
  if (!text.ok()) return text.error();
  return Markup::decodeDocument(*text, options);
}

Tree encodeTree(const Markup& markup, const Json::EncodeOptions& options = {}) {
  Outcome<std::string> text = Markup::encodeDocument(markup, options);
  // A fatal assertion can't be used in a function that returns a value, so a failure is recorded
  // here and an empty tree is returned.
  EXPECT_TRUE(text.ok()) << (text.ok() ? "" : text.error().describe());
  return text.ok() ? Tree::parse(*text) : Tree();
}

// An item with every optional field present.
Item fullItem() {
  Item item = Item::init(uuid(kItemId), ItemKind::text, 3, 1);
  item.tail = {1, 2};
  item.head = {3, 4};
  item.flipped = true;
  item.bend = Point{0.5, -0.25};
  item.bendByHand = true;
  // The accented letters are single composed code points, so the equality test can offer the
  // decomposed spelling of the same text. The slashes give the slash-escaping option something to
  // act on.
  item.string = "caf\u00e9 \u2192 https://example.com/a";
  item.anchor = {5, 6};
  item.side = TextSide::aboveLeading;
  item.width = 180.5;
  item.font = "Gr\u00fcn Sans";
  item.arrowID = uuid(kShotId);
  item.shotID = uuid(kShotId);
  item.placedByHand = false;
  item.tailAt = 0.25;
  item.lift = 12;
  item.rect = Rect(7, 8, 9, 10);
  item.filled = true;
  item.corner = 0.5;
  item.points = std::vector<Point>{{1, 1}, {2, 3}};
  item.dim = 0.45;
  item.blur = 6;
  item.zoom = 2;
  item.by = "j\u00f6rg";
  return item;
}

// ---- Reading ---------------------------------------------------------------

TEST(MarkupTest, ReadsAWholeDocument) {
  Outcome<Markup> markup = decode(documentJson({arrowJson()}));
  ASSERT_TRUE(markup.ok()) << markup.error().describe();
  ASSERT_EQ(markup->shots.size(), 1u);
  EXPECT_EQ(markup->shots[0].id, uuid(kShotId));
  EXPECT_EQ(markup->shots[0].imageSize, (Size{800, 600}));
  // A missing z must not turn into 0, which would stack the shot by that key instead of by its
  // position.
  EXPECT_FALSE(markup->shots[0].z.has_value());
  EXPECT_EQ(markup->unit, 4);
  ASSERT_EQ(markup->items.size(), 1u);
  const Item& arrow = markup->items[0];
  EXPECT_EQ(arrow.id, uuid(kItemId));
  EXPECT_EQ(arrow.kind, ItemKind::arrow);
  EXPECT_EQ(arrow.color, 1);
  EXPECT_EQ(arrow.tail, (Point{10, 20}));
  EXPECT_EQ(arrow.head, (Point{110, 70}));
  EXPECT_FALSE(arrow.bend.has_value());
  EXPECT_FALSE(markup->unknown.has_value()) << "never an empty list";
}

// One bad element fails the whole read; nothing is skipped or filled with a default. The path
// names the element by index and then the key, such as items[2].tail for the third arrow.
TEST(MarkupTest, ABrokenDocumentFailsAtItsFirstFailingKey) {
  struct Case {
    const char* name;
    std::function<void(Tree&)> change;  // applied to a document of three arrows
    const char* path;
  } cases[] = {
      {"arrow without tail", [](Tree& d) { d["items"][2].erase("tail"); }, "items[2].tail"},
      {"kind is a number", [](Tree& d) { d["items"][0]["kind"] = 3; }, "items[0].kind"},
      {"kind missing", [](Tree& d) { d["items"][0].erase("kind"); }, "items[0].kind"},
      {"side outside the five", [](Tree& d) { d["items"][1]["side"] = "up"; }, "items[1].side"},
      {"element not an object", [](Tree& d) { d["items"][1] = 7; }, "items[1]"},
      {"fractional color", [](Tree& d) { d["items"][0]["color"] = 1.5; }, "items[0].color"},
      {"color beyond int64", [](Tree& d) { d["items"][0]["color"] = 1e19; }, "items[0].color"},
      {"id that does not parse", [](Tree& d) { d["items"][0]["id"] = "not-a-uuid"; },
       "items[0].id"},
      {"number as boolean", [](Tree& d) { d["items"][0]["flipped"] = 0; }, "items[0].flipped"},
      {"required key null", [](Tree& d) { d["items"][0]["string"] = nullptr; }, "items[0].string"},
      {"optional key of wrong type", [](Tree& d) { d["items"][0]["corner"] = "round"; },
       "items[0].corner"},
      {"first failing field in field order",
       [](Tree& d) {
         // Two fields are broken, and head is reported because it comes before rect in field
         // order. The order in which the tree was changed plays no part.
         d["items"][0].erase("rect");
         d["items"][0]["head"] = "x";
       },
       "items[0].head"},
      {"unit missing", [](Tree& d) { d.erase("unit"); }, "unit"},
      {"unit a string", [](Tree& d) { d["unit"] = "4"; }, "unit"},
      {"items missing", [](Tree& d) { d.erase("items"); }, "items"},
      {"items an object", [](Tree& d) { d["items"] = Tree::object(); }, "items"},
      {"unit reported before items",
       [](Tree& d) {
         d.erase("unit");
         d["items"][0].erase("tail");
       },
       "unit"},
      {"a broken shot", [](Tree& d) { d["shots"][0].erase("rect"); }, "shots[0].rect"},
      {"old layout without imageSize",
       [](Tree& d) {
         // Removing shots switches the reader to the older layout, which needs both shot and
         // imageSize at the top level. With shot supplied, the missing imageSize is what gets
         // reported.
         d.erase("shots");
         d["shot"] = Tree::parse("[[0, 0], [10, 10]]");
       },
       "imageSize"},
      {"old layout without shot",
       [](Tree& d) {
         d.erase("shots");
         d["imageSize"] = Tree::parse("[10, 10]");
       },
       "shot"},
      {"items reported before shot",
       [](Tree& d) {
         // This document now lacks shot and imageSize as well, yet the item's error comes first.
         // Items are therefore read before the keys of the older layout.
         d.erase("shots");
         d["items"][1].erase("tail");
       },
       "items[1].tail"},
  };
  for (const Case& c : cases) {
    // Built anew for each case, since a change alters the tree. Three arrows make it visible
    // whether the index in the path is the right one.
    Tree doc = documentJson({arrowJson(), arrowJson(), arrowJson()});
    c.change(doc);
    Outcome<Markup> markup = decode(doc);
    ASSERT_FALSE(markup.ok()) << c.name;
    EXPECT_EQ(markup.error().path, c.path) << c.name << ": " << markup.error().describe();
  }
}

TEST(MarkupTest, InputThatIsNoDocumentFails) {
  // The inputs are empty text, valid JSON that is not an object, a document cut off in the middle,
  // and a byte that can't occur in UTF-8.
  const char* inputs[] = {"", "[]", "null", "{\"unit\": 4, \"items\": [", "\"\xff\""};
  for (const char* input : inputs) {
    EXPECT_FALSE(Markup::decodeDocument(input, Json::DecodeOptions{}).ok()) << input;
  }
}

// A kind that is a string but names no known case marks the element as unknown, and it is kept
// whole without checks on its other keys. This differs from a kind that is missing or a number,
// which fails the read.
TEST(MarkupTest, ElementsOfUnknownKindsAreKeptRaw) {
  struct Case {
    const char* name;
    std::function<void(Tree&)> change;  // applied to a complete arrow
    bool kept;                          // read as unknown (else as an item)
  } cases[] = {
      {"a kind named by no case", [](Tree& e) { e["kind"] = "sticker"; }, true},
      {"kinds match case-sensitively", [](Tree& e) { e["kind"] = "Arrow"; }, true},
      {"nothing but a kind",
       [](Tree& e) {
         // The element loses all the keys an arrow needs. It must still be accepted, because the
         // required keys apply to known kinds.
         e = Tree{{"kind", "stamp"}};
       },
       true},
      {"extra keys are ignored, not kept", [](Tree& e) { e["sticker"] = true; }, false},
  };
  for (const Case& c : cases) {
    Tree element = arrowJson();
    c.change(element);
    Outcome<Markup> markup = decode(documentJson({element}));
    ASSERT_TRUE(markup.ok()) << c.name << ": " << markup.error().describe();
    EXPECT_EQ(markup->unknown.has_value(), c.kept) << c.name;
    // An element ends up in one of the two lists, not in both. The arrow with an extra key stays
    // an ordinary item, and that key has no place in it.
    EXPECT_EQ(markup->items.size(), c.kept ? 0u : 1u) << c.name;
  }
}

// Unknown items come back exactly as read (keys, their order, nested values),
// after the known items.
TEST(MarkupTest, UnknownItemsAreWrittenBackAfterTheKnownOnes) {
  // The nested object lists z before a, so any sorting on the way would show. In the stamp below,
  // kind is the second key, so recognising it must not depend on its place.
  const Tree sticker = Tree::parse(
      R"({"kind": "sticker", "at": [1.5, 2], "emoji": "\u00e9", "more": {"z": null, "a": [true]}})");
  const Tree stamp = Tree::parse(R"({"stamp": 1, "kind": "stamp"})");
  Outcome<Markup> markup = decode(documentJson({sticker, arrowJson(), stamp}));
  ASSERT_TRUE(markup.ok()) << markup.error().describe();
  ASSERT_EQ(markup->items.size(), 1u);
  ASSERT_TRUE(markup->unknown.has_value());
  ASSERT_EQ(markup->unknown->size(), 2u);
  EXPECT_EQ(markup->unknown->at(0).member("kind")->asString(), "sticker");

  const Tree written = encodeTree(*markup);
  // The input order was sticker, arrow, stamp and the output is arrow, sticker, stamp. The unknown
  // elements keep their order among themselves but not their place relative to known items.
  ASSERT_EQ(written["items"].size(), 3u);
  EXPECT_EQ(written["items"][0]["kind"], "arrow");
  EXPECT_EQ(written["items"][1], sticker);
  EXPECT_EQ(written["items"][2], stamp);
  EXPECT_EQ(written["items"][1].dump(), sticker.dump()) << "same keys in the same order";
}

TEST(MarkupTest, OptionalKeysHoldingNullReadAsAbsent) {
  Tree element = arrowJson();
  for (const char* key : {"bend", "bendByHand", "arrowID", "shotID", "placedByHand", "tailAt",
                          "lift", "filled", "corner", "points", "dim", "blur", "zoom", "by"}) {
    // For these optional keys null means the same as leaving the key out. A required key holding
    // null is an error instead, as the table of broken documents shows with string.
    element[key] = nullptr;
  }
  Outcome<Markup> markup = decode(documentJson({element}));
  ASSERT_TRUE(markup.ok()) << markup.error().describe();
  Item expected = Item::arrow(1, 2, {10, 20}, {110, 70});
  // The initializer gives the item a fresh id, so it has to be replaced before the two can compare
  // equal.
  expected.id = uuid(kItemId);
  EXPECT_TRUE(Item::equals(markup->items[0], expected));
}

TEST(MarkupTest, WholeNumbersReadInIntegerFields) {
  Tree element = arrowJson();
  // A double with a whole value is accepted in an integer field, and negative zero becomes plain
  // 0.
  element["color"] = 2.0;
  element["size"] = -0.0;
  Tree doc = documentJson({element});
  doc["shots"][0]["z"] = 3.0;
  Outcome<Markup> markup = decode(doc);
  ASSERT_TRUE(markup.ok()) << markup.error().describe();
  EXPECT_EQ(markup->items[0].color, 2);
  EXPECT_EQ(markup->items[0].size, 0);
  EXPECT_EQ(markup->shots[0].z, 3);

  // A fraction is refused rather than rounded, because silently changing z could alter the
  // stacking.
  doc["shots"][0]["z"] = 2.5;
  Outcome<Markup> fractional = decode(doc);
  ASSERT_FALSE(fractional.ok());
  EXPECT_EQ(fractional.error().path, "shots[0].z");
}

TEST(MarkupTest, UuidsReadInEitherCaseAndWriteUpperCase) {
  Tree element = arrowJson();
  element["id"] = "0b6a4c0e-3f1d-4c2b-9e55-1d2c3b4a5f60";
  Outcome<Markup> markup = decode(documentJson({element}));
  ASSERT_TRUE(markup.ok()) << markup.error().describe();
  EXPECT_EQ(markup->items[0].id, uuid(kItemId));
  // Lower-case input is not preserved: an id is held as bytes, so the spelling read is gone by the
  // time it is written.
  EXPECT_EQ(encodeTree(*markup)["items"][0]["id"], kItemId);
}

// ---- The older single-shot layout ---------------------------------------------

TEST(MarkupTest, TheOldSingleShotLayoutBecomesOneShot) {
  // The older layout holds one rectangle and one image size at the top level, with no origin and
  // no id. The reader builds a shot from them with its origin at (0, 0) and without z.
  Tree doc = documentJson({arrowJson()});
  doc.erase("shots");
  doc["shot"] = Tree::parse("[[10, 20], [300, 200]]");
  doc["imageSize"] = Tree::parse("[400, 300]");
  Outcome<Markup> markup = decode(doc);
  ASSERT_TRUE(markup.ok()) << markup.error().describe();
  ASSERT_EQ(markup->shots.size(), 1u);
  const Shot& shot = markup->shots[0];
  EXPECT_EQ(shot.origin, (Point{0, 0}));
  EXPECT_EQ(shot.rect, Rect(10, 20, 300, 200));
  EXPECT_EQ(shot.imageSize, (Size{400, 300}));
  EXPECT_FALSE(shot.z.has_value());

  const Tree written = encodeTree(*markup);
  // Writing always uses the shots list, so a document in the older layout changes form on its
  // first save.
  EXPECT_TRUE(written.contains("shots"));
  EXPECT_FALSE(written.contains("shot"));
  EXPECT_FALSE(written.contains("imageSize"));
  Outcome<Markup> again = decode(written);
  ASSERT_TRUE(again.ok());
  // The older text has no id for the shot, so one is made up while reading. Once written it must
  // come back unchanged, or references to the shot would break on the next load.
  EXPECT_TRUE(Markup::equals(*again, *markup)) << "the new shot keeps its id";

  // "shots": null is the old layout too.
  doc["shots"] = nullptr;
  Outcome<Markup> withNull = decode(doc);
  ASSERT_TRUE(withNull.ok()) << withNull.error().describe();
  EXPECT_EQ(withNull->shots.size(), 1u);
}

TEST(MarkupTest, PresentShotsWinOverTheOldKeysEvenWhenEmpty) {
  Tree doc = documentJson({});
  // An empty list counts as present, unlike null. The older keys are then not even looked at, so
  // the malformed shot below does not fail the read.
  doc["shots"] = Tree::array();
  doc["shot"] = "not even a rectangle";
  doc["imageSize"] = Tree::parse("[400, 300]");
  Outcome<Markup> markup = decode(doc);
  ASSERT_TRUE(markup.ok()) << markup.error().describe();
  EXPECT_TRUE(markup->shots.empty());
  EXPECT_TRUE(encodeTree(*markup)["shots"].is_array());
}

// ---- Repair on load ----------------------------------------------------------

TEST(MarkupTest, OutOfRangeValuesAreRepairedOnLoad) {
  struct Case {
    const char* name;
    const char* kind;
    Tree color, size, corner;  // null: key left out
    int64_t expectedColor, expectedSize;
    std::optional<double> expectedCorner;
  } cases[] = {
      {"arrow color above the palette", "arrow", 9, 2, nullptr, 5, 2, std::nullopt},
      {"highlight color above its palette", "highlight", 9, 2, nullptr, 2, 2, std::nullopt},
      {"highlight color at its end", "highlight", 2, 2, nullptr, 2, 2, std::nullopt},
      {"negative color", "box", -3, 2, nullptr, 0, 2, std::nullopt},
      {"size above XL", "pencil", 1, 7, nullptr, 1, 3, std::nullopt},
      {"negative size", "text", 1, -1, nullptr, 1, 0, std::nullopt},
      {"corner above 1", "box", 0, 0, 1.5, 0, 0, 1.0},
      {"negative corner", "box", 0, 0, -0.2, 0, 0, 0.0},
      {"corner in range", "box", 0, 0, 0.25, 0, 0, 0.25},
      {"corner 1 stays", "box", 0, 0, 1, 0, 0, 1.0},
      {"non-finite corner", "box", 0, 0, "NaN", 0, 0, std::nullopt},
      {"infinite corner", "box", 0, 0, "+Inf", 0, 0, std::nullopt},
      {"negative infinite corner", "box", 0, 0, "-Inf", 0, 0, std::nullopt},
  };
  Json::DecodeOptions admitting;
  // Without these spellings a string in corner would be a type error, and the read would fail
  // before any repair.
  admitting.nonFinite = Json::NonFiniteStrings{"+Inf", "-Inf", "NaN"};
  for (const Case& c : cases) {
    Tree element = arrowJson();
    // The arrow can stand in for any kind here because the kinds share the same required keys.
    element["kind"] = c.kind;
    element["color"] = c.color;
    element["size"] = c.size;
    if (!c.corner.is_null()) element["corner"] = c.corner;
    Outcome<Markup> markup = decode(documentJson({element}), admitting);
    ASSERT_TRUE(markup.ok()) << c.name << ": " << markup.error().describe();
    const Item& item = markup->items[0];
    EXPECT_EQ(item.color, c.expectedColor) << c.name;
    EXPECT_EQ(item.size, c.expectedSize) << c.name;
    EXPECT_EQ(item.corner, c.expectedCorner) << c.name;
  }
}

TEST(MarkupTest, ANegativeZeroCornerBecomesPositiveZero) {
  Tree element = arrowJson();
  element["corner"] = -0.0;
  Outcome<Markup> markup = decode(documentJson({element}));
  ASSERT_TRUE(markup.ok());
  ASSERT_TRUE(markup->items[0].corner.has_value());
  // The sign bit is tested because -0.0 and 0.0 compare equal, so an ordinary comparison would
  // pass for either.
  EXPECT_FALSE(std::signbit(*markup->items[0].corner));
}

// ---- Writing -------------------------------------------------------------------

// Keys in field order, required ones always, optional ones only when present,
// numbers as the platform writes them.
TEST(MarkupTest, WritesTheRequiredKeysInFieldOrder) {
  // Shots and optional fields are left empty. The exact text below shows that an empty shots list
  // is still written, that absent options leave no null behind, and that whole doubles appear
  // without a decimal point.
  Markup markup;
  markup.unit = 4;
  markup.items.push_back(Item::init(uuid(kItemId), ItemKind::arrow, 0, 2));
  Outcome<std::string> text = Markup::encodeDocument(markup, Json::EncodeOptions{});
  ASSERT_TRUE(text.ok()) << text.error().describe();
  EXPECT_EQ(*text, std::string(R"({"shots":[],"unit":4,"items":[{"id":")") + kItemId +
                       R"(","kind":"arrow","color":0,"size":2,"tail":[0,0],"head":[0,0],)"
                       R"("flipped":false,"string":"","anchor":[0,0],"side":"right","width":0,)"
                       R"("font":"","rect":[[0,0],[0,0]]}]})");
}

TEST(MarkupTest, WritesEveryFieldInFieldOrder) {
  const Tree written = JsonOracle::fromValue(Json::toTree(fullItem(), Json::EncodeOptions{}));
  std::vector<std::string> keys;
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  // Optional keys sit between required ones, for example bend between flipped and string, and are
  // not gathered at the end. A new field has to be given its place here, as the order is part of
  // the written form.
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "id",      "kind",       "color",        "size",   "tail", "head",  "flipped",
                      "bend",    "bendByHand", "string",       "anchor", "side", "width", "font",
                      "arrowID", "shotID",     "placedByHand", "tailAt", "lift", "rect",  "filled",
                      "corner",  "points",     "dim",          "blur",   "zoom", "by"}));
  EXPECT_EQ(written["side"], "aboveLeading");
  // A rectangle is written as two pairs, the origin (7, 8) followed by the size 9 by 10, not as
  // two corners.
  EXPECT_EQ(written["rect"], Tree::parse("[[7, 8], [9, 10]]"));
}

TEST(MarkupTest, WritesZOnlyWhenPresent) {
  Shot shot = Shot::init(uuid(kShotId), {0, 0}, {10, 10}, Rect(0, 0, 10, 10));
  EXPECT_FALSE(JsonOracle::fromValue(Json::toTree(shot, Json::EncodeOptions{})).contains("z"));
  // Zero is a real key that can tie with position 0, so it must be written. Testing the value
  // instead of its presence would lose it.
  shot.z = 0;
  EXPECT_EQ(JsonOracle::fromValue(Json::toTree(shot, Json::EncodeOptions{}))["z"], 0);
}

TEST(MarkupTest, NonFiniteNumbersFollowTheCallersEncoder) {
  Markup markup = BenchDocuments::document(5, 1);
  // Infinities are used rather than NaN because the test ends with an equality check, and a
  // document holding NaN does not equal its own copy.
  markup.items[0].width = kInf;
  markup.unit = -kInf;
  // With no spelling supplied, JSON has no way to express the number, so the whole encode fails.
  EXPECT_FALSE(Markup::encodeDocument(markup, Json::EncodeOptions{}).ok());

  Json::EncodeOptions encode;
  encode.nonFinite = Json::NonFiniteStrings{"inf", "-inf", "nan"};
  Json::DecodeOptions decode;
  // The reader has to know the same spellings as the writer; otherwise it would meet a plain
  // string where a number is required.
  decode.nonFinite = encode.nonFinite;
  Outcome<std::string> text = Markup::encodeDocument(markup, encode);
  ASSERT_TRUE(text.ok()) << text.error().describe();
  Outcome<Markup> again = Markup::decodeDocument(*text, decode);
  ASSERT_TRUE(again.ok()) << again.error().describe();
  EXPECT_TRUE(Markup::equals(*again, markup));
}

// Encode then decode gives an equal document, whatever the encoder settings.
TEST(MarkupTest, DocumentsRoundTripUnderEveryEncoderSetting) {
  // The first entry keeps the defaults, the next two switch on one option each, and the last
  // combines both with unescaped slashes.
  std::vector<Json::EncodeOptions> settings(4);
  settings[1].pretty = true;
  settings[2].sortedKeys = true;
  settings[3].pretty = true;
  settings[3].sortedKeys = true;
  settings[3].escapeSlashes = false;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    // The arguments vary with the seed: the first runs from 47 at seed 1 to 124 at seed 12, and
    // the last cycles through 1, 2 and 0. The seed appears in the failure messages so that a bad
    // document can be built again.
    const Markup markup = BenchDocuments::document(40 + seed * 7, 1 + seed % 5, seed, seed % 3);
    for (size_t s = 0; s < settings.size(); ++s) {
      Outcome<std::string> text = Markup::encodeDocument(markup, settings[s]);
      ASSERT_TRUE(text.ok()) << "seed " << seed << " setting " << s;
      Outcome<Markup> again = Markup::decodeDocument(*text, Json::DecodeOptions{});
      ASSERT_TRUE(again.ok()) << "seed " << seed << " setting " << s << ": "
                              << again.error().describe();
      EXPECT_TRUE(Markup::equals(*again, markup)) << "seed " << seed << " setting " << s;
    }
  }
}

// Documents go straight to text; the tree of Codec<Markup>::encode, written by
// Json::write, is the reference they must match byte for byte, and fail like
// (same path, same message), under every encoder setting.
TEST(MarkupTest, DirectTextMatchesTheWrittenTree) {
  // Numbers at the edges of each form, including the integers' extremes.
  Markup odd;
  // Negative zero compares equal to zero but has its own sign, so both writers must treat that
  // sign alike.
  odd.unit = -0.0;
  // 5e-324 is the smallest positive double, and the second shot below holds the largest finite
  // one. The other values vary the magnitude, so that forms with and without an exponent come up.
  Shot shot = Shot::init(uuid(kShotId), {1e300, -1e-300}, {0.1, 5e-324},
                         Rect(18014398509481984.0, 18014398509481986.0, 1e-5, 0.0001));
  shot.z = std::numeric_limits<int64_t>::min();
  odd.shots = {shot, Shot::init(uuid(kItemId), {-1.7976931348623157e308, 1e21}, {}, Rect())};
  Item item = fullItem();
  // These lie far outside the palette and the size steps. That is harmless in this test, because
  // the two texts are compared without being decoded, so the repair on load does not step in.
  item.color = std::numeric_limits<int64_t>::max();
  item.size = std::numeric_limits<int64_t>::min();
  item.tail = {100000, 123456.789};
  // The sum is not the double nearest to 0.3 and takes 17 digits to write exactly, so a writer
  // that rounds too early would differ.
  item.tailAt = 0.1 + 0.2;
  item.lift = -2.5e-7;
  odd.items.push_back(item);

  // Every escape, non-ASCII and NUL in the texts; keys of unknown items that
  // sort differently by bytes and by UTF-16 units, with escapes of their own.
  static constexpr char kEscapes[] =
      "q\" \\ \b\f\n\r\t \x01\x1F\x7F a/b caf\u00e9 \u2028 \U0001F389 \0!";
  Markup texts = BenchDocuments::document(6, 2, 7);
  // The length is passed because the text contains a NUL, at which a plain C string would end.
  // Subtracting 1 leaves out the terminator but keeps the NUL inside.
  texts.items[0].string = std::string(kEscapes, sizeof kEscapes - 1);
  texts.items[1].font = "Gr\u00fcn/Sans";
  texts.items[2].by = std::string("\0/", 2);
  JSONValue::Object inner;
  inner.emplace_back("z", JSONValue::null());
  // In UTF-8 this key starts with the byte F0 and the next one with EF, so by bytes it sorts
  // second. In UTF-16 it starts with the unit D83D, which is below FF5E, so there it sorts first.
  inner.emplace_back("\U0001F600", JSONValue::number(1));
  inner.emplace_back("\uFF5E", JSONValue::number(2));
  inner.emplace_back("Z", JSONValue::string("x/y"));
  inner.emplace_back("a\"b\\c", JSONValue::array({}));
  inner.emplace_back("", JSONValue::object({}));
  JSONValue::Object sticker;
  sticker.emplace_back("kind", JSONValue::string("sticker"));
  sticker.emplace_back("id", JSONValue::string(kItemId));
  // 9007199254740993 is 2^53 + 1, which a double can't hold; it is stored as 9007199254740992. The
  // text must show the stored value.
  sticker.emplace_back("at", JSONValue::array({JSONValue::number(-0.0), JSONValue::number(1e300),
                                               JSONValue::number(9007199254740993.0)}));
  sticker.emplace_back("more", JSONValue::object(std::move(inner)));
  sticker.emplace_back("pinned", JSONValue::boolean(false));
  texts.unknown = std::vector<JSONValue>{JSONValue::object(sticker),
                                         JSONValue::object({{"kind", JSONValue::string("stamp")}})};

  // Refusals. Item 0's tail comes before its rect in field order, after it in
  // key order, so the first failure depends on the setting.
  Markup nonFinite = BenchDocuments::document(4, 1, 3);
  // Two numbers in one item are made non-finite so that the error path, not just the refusal, is
  // put to the test. The settings with spellings for such numbers give both writers a way to
  // express them.
  nonFinite.items[1].tail.x = kNaN;
  nonFinite.items[1].rect.size.width = -kInf;
  Markup badUtf8 = texts;
  // The two bytes begin a three-byte UTF-8 sequence that is never completed. The rest of the
  // document is the writable one from above, so this text is the one cause of refusal.
  badUtf8.items[3].string = "ok \xE2\x82";
  Markup badKey = texts;
  badKey.unknown->push_back(
      JSONValue::object({{"kind", JSONValue::string("x")}, {"\xFF", JSONValue::number(1)}}));
  Markup tooDeep = odd;
  JSONValue deep = JSONValue::number(1);
  // The value itself gets maxDepth nested arrays. The document's object and its items list add two
  // more levels around it, which puts it past the limit.
  for (int i = 0; i < Json::maxDepth; ++i) deep = JSONValue::array({deep});
  tooDeep.unknown = std::vector<JSONValue>{deep};

  struct Case {
    const char* name;
    Markup markup;
    bool refusedByDefault;
  } cases[] = {
      {"empty", Markup{}, false},
      {"generated with unknown items", BenchDocuments::document(120, 6, 11, 9), false},
      {"edge numbers", odd, false},
      {"escapes and unknown keys", texts, false},
      {"non-finite numbers", nonFinite, true},
      {"invalid UTF-8 in a text", badUtf8, true},
      {"invalid UTF-8 in an unknown key", badKey, true},
      {"nesting too deep", tooDeep, true},
  };
  std::vector<Json::EncodeOptions> settings;
  // Counts through the 16 combinations of four options, one bit for each. The setting number in a
  // failure message can be read back this way: 5 is pretty with escaped slashes.
  for (int bits = 0; bits < 16; ++bits) {
    Json::EncodeOptions options;
    options.pretty = bits & 1;
    options.sortedKeys = bits & 2;
    options.escapeSlashes = bits & 4;
    if (bits & 8) options.nonFinite = Json::NonFiniteStrings{"+Inf", "-Inf", "NaN"};
    settings.push_back(options);
  }
  for (const Case& c : cases) {
    // Index 4 has slashes escaped and the other options off. This check against a fixed
    // expectation is needed because two writers that were wrong in the same way would still agree
    // with each other.
    EXPECT_EQ(Markup::encodeDocument(c.markup, settings[4]).ok(), !c.refusedByDefault) << c.name;
    for (size_t s = 0; s < settings.size(); ++s) {
      const Json::EncodeOptions& options = settings[s];
      const Outcome<std::string> direct = Markup::encodeDocument(c.markup, options);
      // The options are passed twice: building the tree is where fields become values, and writing
      // it is where the layout and escapes are applied.
      const Outcome<std::string> viaTree = Json::write(Json::toTree(c.markup, options), options);
      // Fatal, because the branches below read either the text or the error of both results and
      // need them to have ended the same way.
      ASSERT_EQ(direct.ok(), viaTree.ok()) << c.name << ", setting " << s;
      if (direct.ok()) {
        EXPECT_EQ(*direct, *viaTree) << c.name << ", setting " << s;
      } else {
        EXPECT_EQ(direct.error().path, viaTree.error().path) << c.name << ", setting " << s;
        EXPECT_EQ(direct.error().message, viaTree.error().message) << c.name << ", setting " << s;
      }
    }
  }
}

// ---- Equality --------------------------------------------------------------------

TEST(MarkupTest, ItemEqualityCoversEveryField) {
  // Four changes must leave the items equal. Three spell a letter as a base letter plus a
  // combining mark, which is the same text under Unicode canonical equivalence. The fourth
  // describes the same rectangle from its opposite corner: 16 - 9 = 7 and 18 - 10 = 8. The
  // remaining rows alter one field each, so a field forgotten in the comparison shows up by name.
  // A new field needs a row here.
  struct Case {
    const char* name;
    std::function<void(Item&)> change;
    bool equal;
  } cases[] = {
      {"NFD string", [](Item& i) { i.string = "cafe\u0301 \u2192 https://example.com/a"; }, true},
      {"NFD author", [](Item& i) { i.by = "jo\u0308rg"; }, true},
      {"NFD font", [](Item& i) { i.font = "Gru\u0308n Sans"; }, true},
      {"rect with negative size", [](Item& i) { i.rect = Rect(16, 18, -9, -10); }, true},
      {"id", [](Item& i) { i.id = Uuid{}; }, false},
      {"kind", [](Item& i) { i.kind = ItemKind::arrow; }, false},
      {"color", [](Item& i) { i.color = 4; }, false},
      {"size", [](Item& i) { i.size = 2; }, false},
      {"tail", [](Item& i) { i.tail.x = 1.5; }, false},
      {"head", [](Item& i) { i.head.y = 0; }, false},
      {"flipped", [](Item& i) { i.flipped = false; }, false},
      {"bend absent", [](Item& i) { i.bend.reset(); }, false},
      {"bendByHand", [](Item& i) { i.bendByHand = false; }, false},
      {"string", [](Item& i) { i.string = "cafe"; }, false},
      {"anchor", [](Item& i) { i.anchor.x = 0; }, false},
      {"side", [](Item& i) { i.side = TextSide::left; }, false},
      {"width", [](Item& i) { i.width = 180; }, false},
      {"font", [](Item& i) { i.font = "gr\u00fcn Sans"; }, false},
      {"arrowID", [](Item& i) { i.arrowID.reset(); }, false},
      {"shotID", [](Item& i) { i.shotID = Uuid{}; }, false},
      {"placedByHand", [](Item& i) { i.placedByHand.reset(); }, false},
      {"tailAt", [](Item& i) { i.tailAt = 0.5; }, false},
      {"lift", [](Item& i) { i.lift = 11; }, false},
      {"rect", [](Item& i) { i.rect.size.width = 1; }, false},
      {"filled", [](Item& i) { i.filled = false; }, false},
      {"corner", [](Item& i) { i.corner = 0; }, false},
      {"points", [](Item& i) { i.points->pop_back(); }, false},
      {"dim", [](Item& i) { i.dim.reset(); }, false},
      {"blur", [](Item& i) { i.blur = 7; }, false},
      {"zoom", [](Item& i) { i.zoom = 3; }, false},
      {"by", [](Item& i) { i.by.reset(); }, false},
      {"NaN width", [](Item& i) { i.width = kNaN; }, false},
      {"NaN in a point", [](Item& i) { (*i.points)[0].x = kNaN; }, false},
      {"NaN corner", [](Item& i) { i.corner = kNaN; }, false},
  };
  for (const Case& c : cases) {
    Item changed = fullItem();
    c.change(changed);
    EXPECT_EQ(Item::equals(fullItem(), changed), c.equal) << c.name;
    // Compared in both directions, since equality has to be symmetric even where one side lacks an
    // optional value.
    EXPECT_EQ(Item::equals(changed, fullItem()), c.equal) << c.name << " (swapped)";
  }
}

TEST(MarkupTest, DoublesCompareAsPlainFloatingPoint) {
  Item item = fullItem();
  item.lift = kNaN;
  // The copy has the same contents, so a comparison of raw bytes would call the two equal.
  const Item copy = item;
  EXPECT_FALSE(Item::equals(item, copy)) << "NaN equals nothing, not even its own copy";
  // Comparing an item with itself must also be false, which rules out a shortcut by address.
  EXPECT_FALSE(item == item);

  Item zero = fullItem(), minusZero = fullItem();
  zero.width = 0.0;
  zero.tail = {0.0, 0.0};
  // The opposite case: the bytes differ in the sign bit, yet the values are equal.
  minusZero.width = -0.0;
  minusZero.tail = {-0.0, -0.0};
  EXPECT_TRUE(Item::equals(zero, minusZero));
}

TEST(MarkupTest, DocumentEqualityIsMemberWise) {
  // The changes below reach for a second shot, a second item and the unknown list without
  // checking, so the generated document must contain all of them.
  const Markup base = BenchDocuments::document(20, 2, 7, 1);
  struct Case {
    const char* name;
    // The change to z flips its presence: a stored z is removed and an absent one becomes 0. The
    // result differs from the base whichever way the document was generated.
    std::function<void(Markup&)> change;
    bool equal;
  } cases[] = {
      {"an exact copy", [](Markup&) {}, true},
      {"unknown absent vs present", [](Markup& m) { m.unknown.reset(); }, false},
      {"unknown empty vs one", [](Markup& m) { m.unknown->clear(); }, false},
      {"unit", [](Markup& m) { m.unit += 1; }, false},
      {"item order", [](Markup& m) { std::swap(m.items[0], m.items[1]); }, false},
      {"one item less", [](Markup& m) { m.items.pop_back(); }, false},
      {"shot z absent vs 0",
       [](Markup& m) { m.shots[0].z = m.shots[0].z ? std::nullopt : std::optional<int64_t>(0); },
       false},
      {"shot rect", [](Markup& m) { m.shots[1].rect.origin.x += 1; }, false},
      {"shot id", [](Markup& m) { m.shots[1].id = Uuid{}; }, false},
  };
  for (const Case& c : cases) {
    Markup changed = base;
    c.change(changed);
    EXPECT_EQ(Markup::equals(base, changed), c.equal) << c.name;
  }

  // Reading leaves the list absent when there is nothing unknown, so an empty one comes from code
  // that changes a document in memory. Equality keeps the two states apart.
  Markup absent = base, empty = base;
  absent.unknown.reset();
  empty.unknown.emplace();
  EXPECT_FALSE(Markup::equals(absent, empty)) << "an empty list differs from absent";
}

// ---- Records and members --------------------------------------------------------

TEST(MarkupTest, InitializersSetTheirFieldsAndLeaveTheRestAtInitialValues) {
  const Item arrow = Item::arrow(1, 3, {1, 2}, {4, 6});
  // The expected item borrows the random id of the one under test, so that the comparison is about
  // the remaining fields.
  Item expected = Item::init(arrow.id, ItemKind::arrow, 1, 3);
  expected.tail = {1, 2};
  expected.head = {4, 6};
  EXPECT_TRUE(Item::equals(arrow, expected));
  // The ends differ by 3 and 4, which gives a length of 5.
  EXPECT_DOUBLE_EQ(arrow.arrowLength(), 5);

  const Uuid label = Uuid::random();
  const Item text = Item::text({3, 4}, TextSide::below, 120, "Menlo", 2, 1, label);
  EXPECT_EQ(text.kind, ItemKind::text);
  EXPECT_EQ(text.string, "");
  EXPECT_EQ(text.side, TextSide::below);
  EXPECT_EQ(text.arrowID, label);
  // The label's arrow is an optional last argument; without it the text is free and has no
  // arrowID.
  EXPECT_FALSE(Item::text({3, 4}, TextSide::below, 120, "Menlo", 2, 1).arrowID.has_value());
  EXPECT_NE(arrow.id, text.id) << "each new item has a fresh id";

  const Item box = Item::shape(ItemKind::redaction, 0, 2, Rect(1, 2, 3, 4));
  EXPECT_EQ(box.kind, ItemKind::redaction);
  EXPECT_EQ(box.rect, Rect(1, 2, 3, 4));

  const Item pencil = Item::pencil({{5, 1}, {2, 4}}, 0, 1);
  EXPECT_EQ(pencil.kind, ItemKind::pencil);
  // A stroke's rectangle is computed from its points: x runs from 2 to 5 and y from 1 to 4, hence
  // 3 by 3.
  EXPECT_EQ(pencil.rect, Rect(2, 1, 3, 3));
  EXPECT_TRUE(pencil.isStroke());
  EXPECT_EQ(Item::highlight({}, 0, 1).kind, ItemKind::highlight);

  Item filled = box;
  filled.kind = ItemKind::box;
  // The kind alone is not enough. The filled flag is still absent here, and absent counts as not
  // filled.
  EXPECT_FALSE(filled.isFilledBox());
  filled.filled = true;
  EXPECT_TRUE(filled.isFilledBox());

  const Markup single = Markup::singleShot(Rect(1, 2, 30, 40), {50, 60}, 3, {arrow});
  ASSERT_EQ(single.shots.size(), 1u);
  EXPECT_EQ(single.shots[0].origin, (Point{0, 0}));
  // The frame is the whole image placed at the origin, 50 by 60, whereas the rectangle passed in
  // is the 30 by 40 part kept in rect.
  EXPECT_EQ(single.shots[0].frame(), Rect(0, 0, 50, 60));
  EXPECT_FALSE(single.unknown.has_value());
}

// The minimum and maximum are taken per axis, so in the last case the y range -10 to 20 gives a
// height of 30. One point yields a rectangle of zero size at that point, and no points yield
// zeros, not infinities.
TEST(MarkupTest, BoundsOfPoints) {
  struct Case {
    std::vector<Point> points;
    Rect bounds;
  } cases[] = {
      {{{5, 1}, {2, 4}}, Rect(2, 1, 3, 3)},
      {{}, Rect(0, 0, 0, 0)},
      {{{-3, 7}}, Rect(-3, 7, 0, 0)},
      {{{0, 0}, {10, -10}, {4, 20}}, Rect(0, -10, 10, 30)},
  };
  for (const Case& c : cases) EXPECT_EQ(Item::boundsOfPoints(c.points), c.bounds);
}

TEST(MarkupTest, TranslateMovesPositionsAndKeepsRelativeFields) {
  Item item = fullItem();
  // Positions in the document shift by (10, -5), including each point of a stroke and the
  // rectangle around it. The fields bend, tailAt and lift are relative, so shifting them as well
  // would change the item's shape.
  item.translate(10, -5);
  EXPECT_EQ(item.tail, (Point{11, -3}));
  EXPECT_EQ(item.head, (Point{13, -1}));
  EXPECT_EQ(item.anchor, (Point{15, 1}));
  EXPECT_EQ(item.rect, Rect(17, 3, 9, 10));
  EXPECT_EQ(*item.points, (std::vector<Point>{{11, -4}, {12, -2}}));
  EXPECT_EQ(item.bend, (Point{0.5, -0.25}));
  EXPECT_EQ(item.tailAt, 0.25);
  EXPECT_EQ(item.lift, 12);

  Shot shot = Shot::init(uuid(kShotId), {1, 2}, {100, 50}, Rect(5, 6, 20, 30));
  // The origin and the rectangle must move by the same amount, or the visible part would show a
  // different piece of the image.
  shot.translate(10, -5);
  EXPECT_EQ(shot.origin, (Point{11, -3}));
  EXPECT_EQ(shot.rect, Rect(15, 1, 20, 30));
  EXPECT_EQ(shot.imageSize, (Size{100, 50}));
}

TEST(MarkupTest, StrokeWidthScalesTheUnitBySizeStep) {
  struct Case {
    int64_t size;
    double width;
  } cases[] = {{0, 2.4}, {1, 3.2}, {2, 4}, {3, 5.6}, {9, 5.6}, {-1, 2.4}};
  for (const Case& c : cases) {
    Item item = Item::init(Uuid{}, ItemKind::arrow, 0, c.size);
    EXPECT_DOUBLE_EQ(Item::strokeWidth(item, 4), c.width) << c.size;
  }
  // The default size has the factor 1, so its strokes are as wide as the unit itself.
  EXPECT_EQ(Item::sizeScales[Item::defaultSize], 1.0);
  EXPECT_STREQ(Item::sizeNames[3], "XL");
}

TEST(MarkupTest, KindAndSideNamesAreExact) {
  for (ItemKind kind :
       {ItemKind::arrow, ItemKind::text, ItemKind::box, ItemKind::redaction, ItemKind::spotlight,
        ItemKind::magnifier, ItemKind::highlight, ItemKind::pencil}) {
    // Naming and parsing must undo each other, or a saved item would come back as another kind or
    // as unknown. The list is written by hand, so a new kind is not covered until it is added.
    EXPECT_EQ(ItemKinds::parse(ItemKinds::name(kind)), kind);
  }
  EXPECT_EQ(ItemKinds::name(ItemKind::magnifier), "magnifier");
  // Exact matching is what makes an element of kind Arrow count as unknown when a document is
  // read.
  EXPECT_FALSE(ItemKinds::parse("Arrow").has_value());
  EXPECT_FALSE(ItemKinds::parse("").has_value());
  EXPECT_EQ(TextSides::parse("aboveLeading"), TextSide::aboveLeading);
  // An unknown side has no fallback like the one for kinds: the parse gives nothing, and reading
  // an item with such a side fails.
  EXPECT_FALSE(TextSides::parse("up").has_value());
}

}  // namespace
}  // namespace tracemark
