// Generated markup documents for benchmarks and round-trip tests: arrows with
// labels, notes, boxes, redactions, effects and pencil strokes spread over
// many shots, with English and non-ASCII texts. A seed fixes the document, so
// every run and every machine sees the same bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TracemarkCore/document/Markup.h"

namespace tracemark::BenchDocuments {

// splitmix64: tiny, deterministic and the same on every standard library,
// unlike the <random> distributions.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [0, n); 0 when n is 0.
  size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(next() % n); }
  // In [lo, hi), with the full precision of a double.
  double uniform(double lo, double hi) {
    return lo + (hi - lo) * (static_cast<double>(next() >> 11) * 0x1.0p-53);
  }
  bool chance(double p) { return uniform(0, 1) < p; }

 private:
  uint64_t state_;
};

// A version-4 UUID drawn from `random`.
inline Uuid uuid(Random& random) {
  Uuid id;
  for (size_t i = 0; i < 16; i += 8) {
    const uint64_t bits = random.next();
    for (size_t j = 0; j < 8; ++j) id.bytes[i + j] = static_cast<uint8_t>(bits >> (8 * j));
  }
  id.bytes[6] = static_cast<uint8_t>((id.bytes[6] & 0x0F) | 0x40);
  id.bytes[8] = static_cast<uint8_t>((id.bytes[8] & 0x3F) | 0x80);
  return id;
}

// The id whose last four bytes hold `n` (big-endian), the rest zero: ids
// that differ from each other only where counting does.
inline Uuid numberedId(uint32_t n) {
  Uuid id;
  for (int k = 0; k < 4; ++k) id.bytes[15 - k] = static_cast<uint8_t>(n >> (8 * k));
  return id;
}

// A note of one to `maxWords` words; about one in six words is not ASCII
// (accents precomposed and decomposed, CJK, Greek, emoji).
inline std::string sentence(Random& random, size_t maxWords) {
  static constexpr std::array<const char*, 24> words = {
      "the",  "button", "overlaps", "this",    "label",   "should", "align",
      "with", "header", "too",      "much",    "padding", "here",   "wrong",
      "font", "colour", "fix",      "spacing", "missing", "icon",   "https://example.com/login",
      "tap",  "target", "scroll"};
  static constexpr std::array<const char*, 6> foreign = {
      "caf\u00e9",
      "cafe\u0301",
      "Gr\u00fc\u00dfe",
      "\u65e5\u672c\u8a9e",
      "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac",
      "\U0001F389"};
  std::string text;
  const size_t count = 1 + random.below(maxWords);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += random.chance(1.0 / 6) ? foreign[random.below(foreign.size())]
                                   : words[random.below(words.size())];
  }
  return text;
}

inline Point point(Random& random, const Rect& area) {
  return {random.uniform(area.minX(), area.maxX()), random.uniform(area.minY(), area.maxY())};
}

inline Rect rectIn(Random& random, const Rect& area) {
  const Point corner = point(random, area);
  return Rect(corner.x, corner.y, random.uniform(20, 400), random.uniform(20, 300));
}

inline std::vector<Point> strokePoints(Random& random, const Rect& area) {
  std::vector<Point> points;
  Point p = point(random, area);
  const size_t count = 8 + random.below(40);
  for (size_t i = 0; i < count; ++i) {
    points.push_back(p);
    p = {p.x + random.uniform(-6, 12), p.y + random.uniform(-6, 6)};
  }
  return points;
}

// A raw item of a kind this version does not know, as a newer app writes it.
inline JSONValue unknownItem(Random& random) {
  JSONValue::Object entries;
  entries.emplace_back("id", JSONValue::string(uuid(random).string()));
  entries.emplace_back("kind", JSONValue::string(random.chance(0.5) ? "sticker" : "stamp"));
  entries.emplace_back("at", JSONValue::array({JSONValue::number(random.uniform(0, 2000)),
                                               JSONValue::number(random.uniform(0, 2000))}));
  entries.emplace_back("caption", JSONValue::string(sentence(random, 4)));
  entries.emplace_back("pinned", JSONValue::boolean(random.chance(0.5)));
  entries.emplace_back("extra", JSONValue::null());
  return JSONValue::object(std::move(entries));
}

// A document of `itemCount` items over `shotCount` shots (at least one) laid
// out in rows, and `unknownCount` raw items of unknown kinds. Every colour,
// size and corner lies inside the ranges the reader keeps, and no value is
// NaN, so the document reads back equal from its own JSON.
inline Markup document(size_t itemCount, size_t shotCount, uint64_t seed = 1,
                       size_t unknownCount = 0) {
  Random random(seed);
  Markup markup;
  markup.unit = random.uniform(2, 6);
  if (shotCount == 0) shotCount = 1;
  for (size_t i = 0; i < shotCount; ++i) {
    const Size image{1440, 900};
    const Point origin{static_cast<double>(i % 10) * 1500, static_cast<double>(i / 10) * 960};
    Shot shot = Shot::init(
        uuid(random), origin, image,
        Rect(origin.x + random.uniform(0, 40), origin.y + random.uniform(0, 40),
             image.width - random.uniform(40, 200), image.height - random.uniform(40, 120)));
    if (random.chance(0.3)) shot.z = static_cast<int64_t>(random.below(shotCount));
    markup.shots.push_back(shot);
  }

  auto base = [&](ItemKind kind) {
    const int64_t colors =
        kind == ItemKind::highlight ? Item::highlightColorCount : Item::colorCount;
    Item item = Item::init(uuid(random), kind, static_cast<int64_t>(random.below(colors)),
                           static_cast<int64_t>(random.below(4)));
    if (random.chance(0.4)) item.by = random.chance(0.8) ? "ana@example.com" : "j\u00f6rg";
    return item;
  };

  while (markup.items.size() < itemCount) {
    const Shot& shot = markup.shots[random.below(markup.shots.size())];
    const Rect area = shot.rect;
    switch (random.below(8)) {
      case 0:
      case 1: {  // an arrow, usually with its label
        Item arrow = base(ItemKind::arrow);
        arrow.tail = point(random, area);
        arrow.head = point(random, area);
        arrow.flipped = random.chance(0.2);
        if (random.chance(0.5)) {
          arrow.bend = Point{random.uniform(0.2, 0.8), random.uniform(-0.3, 0.3)};
          arrow.bendByHand = random.chance(0.5);
        }
        markup.items.push_back(arrow);
        if (markup.items.size() < itemCount && random.chance(0.8)) {
          Item label = base(ItemKind::text);
          label.string = sentence(random, 10);
          label.anchor = arrow.tail;
          label.side = static_cast<TextSide>(random.below(5));
          label.width = random.uniform(80, 320);
          label.font = "SF Pro Text";
          label.arrowID = arrow.id;
          label.tailAt = random.uniform(0, 1);
          label.lift = random.uniform(4, 24);
          if (random.chance(0.3)) label.placedByHand = true;
          markup.items.push_back(label);
        }
        break;
      }
      case 2: {  // a free note pinned to its shot
        Item note = base(ItemKind::text);
        note.string = sentence(random, 16);
        note.anchor = point(random, area);
        note.side = static_cast<TextSide>(random.below(5));
        note.width = random.uniform(120, 360);
        note.font = random.chance(0.5) ? "SF Pro Text" : "Menlo";
        note.shotID = shot.id;
        note.placedByHand = random.chance(0.5);
        markup.items.push_back(note);
        break;
      }
      case 3: {
        Item box = base(ItemKind::box);
        box.rect = rectIn(random, area);
        if (random.chance(0.3)) box.filled = true;
        if (random.chance(0.5)) box.corner = random.uniform(0, 1);
        markup.items.push_back(box);
        break;
      }
      case 4: {
        const ItemKind kinds[] = {ItemKind::redaction, ItemKind::spotlight, ItemKind::magnifier};
        Item effect = base(kinds[random.below(3)]);
        effect.rect = rectIn(random, area);
        if (effect.kind == ItemKind::redaction && random.chance(0.5)) effect.blur = 8.0;
        if (effect.kind == ItemKind::spotlight && random.chance(0.5)) effect.dim = 0.6;
        if (effect.kind == ItemKind::magnifier && random.chance(0.5)) effect.zoom = 2.5;
        markup.items.push_back(effect);
        break;
      }
      case 5: {
        Item stroke = base(ItemKind::highlight);
        stroke.points = strokePoints(random, area);
        stroke.rect = Item::boundsOfPoints(*stroke.points);
        markup.items.push_back(stroke);
        break;
      }
      default: {
        Item stroke = base(ItemKind::pencil);
        stroke.points = strokePoints(random, area);
        stroke.rect = Item::boundsOfPoints(*stroke.points);
        markup.items.push_back(stroke);
        break;
      }
    }
  }

  if (unknownCount > 0) {
    markup.unknown.emplace();
    for (size_t i = 0; i < unknownCount; ++i) markup.unknown->push_back(unknownItem(random));
  }
  return markup;
}

}  // namespace tracemark::BenchDocuments
