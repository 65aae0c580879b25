// A plain model of JSON value equality, kept beside the fast one to compare
// them on random values, and a source of random values with their reordered
// and respelled twins: keys in other orders, texts equivalent only under
// canonical equivalence, and now and then a real difference.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "TracemarkCore/document/JSONValue.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::testing {

// Equality as the definition reads: each key of `a` looked for among all of
// `b`'s keys, one canonical comparison at a time.
inline bool plainEquals(const JSONValue& a, const JSONValue& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case JSONValue::Case::null:
      return true;
    case JSONValue::Case::boolean:
      return *a.asBool() == *b.asBool();
    case JSONValue::Case::number:
      return *a.asNumber() == *b.asNumber();
    case JSONValue::Case::string:
      return Text::canonicallyEqual(*a.asString(), *b.asString());
    case JSONValue::Case::array: {
      const JSONValue::Array& x = *a.asArray();
      const JSONValue::Array& y = *b.asArray();
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        if (!plainEquals(x[i], y[i])) return false;
      }
      return true;
    }
    case JSONValue::Case::object: {
      const JSONValue::Object& x = *a.asObject();
      const JSONValue::Object& y = *b.asObject();
      if (x.size() != y.size()) return false;
      for (const auto& [key, value] : x) {
        const JSONValue* other = nullptr;
        for (const auto& [otherKey, otherValue] : y) {
          if (Text::canonicallyEqual(key, otherKey)) {
            other = &otherValue;
            break;
          }
        }
        if (other == nullptr || !plainEquals(value, *other)) return false;
      }
      return true;
    }
  }
  return false;
}

// The same value in the same spelling: the same bytes in every text, keys in
// the same order, numbers of the same bits (so 0 is not -0), NaN as NaN. What
// a merge returns must be this to what the model returns, not just equal.
inline bool identical(const JSONValue& a, const JSONValue& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case JSONValue::Case::null:
      return true;
    case JSONValue::Case::boolean:
      return *a.asBool() == *b.asBool();
    case JSONValue::Case::number: {
      const double x = *a.asNumber(), y = *b.asNumber();
      if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
      return x == y && std::signbit(x) == std::signbit(y);
    }
    case JSONValue::Case::string:
      return *a.asString() == *b.asString();
    case JSONValue::Case::array: {
      const JSONValue::Array& x = *a.asArray();
      const JSONValue::Array& y = *b.asArray();
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        if (!identical(x[i], y[i])) return false;
      }
      return true;
    }
    case JSONValue::Case::object: {
      const JSONValue::Object& x = *a.asObject();
      const JSONValue::Object& y = *b.asObject();
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        if (x[i].first != y[i].first || !identical(x[i].second, y[i].second)) return false;
      }
      return true;
    }
  }
  return false;
}

// Random small values from a few texts that have several canonical
// spellings, and twins of them. A seed fixes every draw.
class RandomJSON {
 public:
  explicit RandomJSON(uint64_t seed) : state_(seed) {}

  // splitmix64, the same on every standard library.
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(next() % n); }
  bool chance(size_t inEvery) { return below(inEvery) == 0; }

  // A text for a key or a string: most of them have twins that differ in
  // bytes only, and "a", "b" and "ab" lie close to one another in byte order.
  std::string text() {
    const std::vector<std::string>& group = kTexts()[below(kTexts().size())];
    return group[below(group.size())];
  }

  // Another spelling of `text`, canonically equivalent; `text` itself when it
  // has none.
  std::string respelled(const std::string& text) {
    for (const std::vector<std::string>& group : kTexts()) {
      for (const std::string& spelling : group) {
        if (spelling == text) return group[below(group.size())];
      }
    }
    return text;
  }

  JSONValue value(int depth = 3) {
    switch (below(depth > 0 ? 7 : 4)) {
      case 0:
        return JSONValue::null();
      case 1:
        return JSONValue::boolean(chance(2));
      case 2: {
        static const double numbers[] = {0.0, -0.0, 1.0, 2.5, -3.0};
        if (chance(40)) return JSONValue::number(std::numeric_limits<double>::quiet_NaN());
        return JSONValue::number(numbers[below(std::size(numbers))]);
      }
      case 3:
        return JSONValue::string(text());
      case 4: {
        JSONValue::Array elements;
        for (size_t n = below(4); n > 0; --n) elements.push_back(value(depth - 1));
        return JSONValue::array(std::move(elements));
      }
      default:
        return object(depth);
    }
  }

  // An object of up to six members; keys that are spellings of one text fold
  // into one member.
  JSONValue object(int depth = 3) {
    JSONValue::Object entries;
    for (size_t n = below(7); n > 0; --n) entries.emplace_back(text(), value(depth - 1));
    return JSONValue::object(std::move(entries));
  }

  // A twin of `v`: the members of each object in a new order (now and then
  // only past a common first run), texts and keys respelled, and, once in
  // `changeOneIn` nodes, a real change: another value, a member dropped or
  // added.
  JSONValue twin(const JSONValue& v, size_t changeOneIn) {
    if (changeOneIn > 0 && chance(changeOneIn)) {
      if (const JSONValue::Object* entries = v.asObject(); entries && chance(2)) {
        JSONValue::Object changed = *entries;
        if (!changed.empty() && chance(2)) {
          changed.erase(changed.begin() + static_cast<ptrdiff_t>(below(changed.size())));
        } else {
          changed.emplace_back(text(), value(1));
        }
        return JSONValue::object(std::move(changed));
      }
      return value(2);
    }
    switch (v.kind()) {
      case JSONValue::Case::string:
        return JSONValue::string(respelled(*v.asString()));
      case JSONValue::Case::array: {
        JSONValue::Array elements;
        for (const JSONValue& element : *v.asArray()) {
          elements.push_back(twin(element, changeOneIn));
        }
        return JSONValue::array(std::move(elements));
      }
      case JSONValue::Case::object: {
        JSONValue::Object entries;
        for (const auto& [key, member] : *v.asObject()) {
          entries.emplace_back(chance(2) ? respelled(key) : key, twin(member, changeOneIn));
        }
        const size_t kept = chance(3) ? below(entries.size() + 1) : 0;
        for (size_t i = entries.size(); i > kept + 1; --i) {
          std::swap(entries[i - 1], entries[kept + below(i - kept)]);
        }
        return JSONValue::object(std::move(entries));
      }
      default:
        return v;
    }
  }

 private:
  // Each group holds the spellings of one text under canonical equivalence.
  static const std::vector<std::vector<std::string>>& kTexts() {
    static const std::vector<std::vector<std::string>> texts = {
        {"a"},
        {"b"},
        {"ab"},
        {"id"},
        {"\u00e9", "e\u0301"},
        {"caf\u00e9", "cafe\u0301"},
        {"K", "\u212a"},  // the Kelvin sign composes to K
        // e with a dot below and an acute: the marks in either order, or the
        // dotted e precomposed.
        {"\u1eb9\u0301", "e\u0323\u0301", "e\u0301\u0323"},
        {"\u00c5", "A\u030a", "\u212b"},  // the Angstrom sign
        // Longer than eight bytes and alike in their first eight.
        {"longer key 1"},
        {"longer key 2"},
        {"longer caf\u00e9", "longer cafe\u0301"},
    };
    return texts;
  }

  uint64_t state_;
};

}  // namespace tracemark::testing
