// Small builders for canvas tests: shots and items with fixed, readable ids
// (id n has n in its last byte), so that expected documents can be written
// out in full.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/document/Markup.h"

namespace tracemark::testing {

inline Uuid id(uint8_t n) {
  Uuid u;
  u.bytes[15] = n;
  return u;
}

// A shot whose image is exactly its visible rect.
inline Shot shot(uint8_t n, Rect rect, std::optional<int64_t> z = std::nullopt) {
  Shot s;
  s.id = id(n);
  s.origin = rect.origin;
  s.imageSize = rect.size;
  s.rect = rect;
  s.z = z;
  return s;
}

inline Item item(uint8_t n, ItemKind kind) {
  Item i;
  i.id = id(n);
  i.kind = kind;
  return i;
}

inline Item arrow(uint8_t n, Point tail, Point head) {
  Item i = item(n, ItemKind::arrow);
  i.tail = tail;
  i.head = head;
  return i;
}

inline Item label(uint8_t n, std::optional<uint8_t> arrowN, Point anchor = {}) {
  Item i = item(n, ItemKind::text);
  i.anchor = anchor;
  if (arrowN) i.arrowID = id(*arrowN);
  return i;
}

inline Item box(uint8_t n, Rect rect, ItemKind kind = ItemKind::box) {
  Item i = item(n, kind);
  i.rect = rect;
  return i;
}

// The last byte of each id, in order: a compact view of an id list.
template <class T>
std::vector<int> idNumbers(const std::vector<T>& elements) {
  std::vector<int> numbers;
  for (const T& e : elements) numbers.push_back(e.id.bytes[15]);
  return numbers;
}

}  // namespace tracemark::testing
