// The state file's three-way merge written as plainly as its rules read: each
// rule compares whole subtrees, and texts match through std::map of their NFC
// forms. It costs the depth of a document times its size, so it serves only
// as the oracle that the library's merge must answer like, byte for byte, on
// every tree within the nesting cap.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TracemarkCore/json/JsonValue.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::StateMergeReference {

using Json::Value;

// One object's members by the NFC form of their keys, canonically equivalent
// keys folded into the spelling last in byte order, at the first one's place.
struct Folded {
  // Both pointers reach into the object that was folded, so a Folded is good only while that
  // object lives unchanged.
  struct Entry {
    const std::string* spelling;
    const Value* value;
  };
  // Kept beside the map because the map iterates in byte order, while a merge must emit keys by
  // their place in the document.
  std::vector<std::string> order;  // NFC forms, by first place
  std::map<std::string, Entry> entries;

  // Takes a key already in NFC form. A null answer means the member is absent; a member holding
  // JSON null gives a pointer to that value.
  const Value* find(const std::string& key) const {
    const auto it = entries.find(key);
    return it == entries.end() ? nullptr : it->second.value;
  }
};

inline Folded fold(const Value::Object& object) {
  Folded out;
  for (const Value::Member& member : object) {
    const std::string key = Text::nfc(member.first);
    // An emplace on a taken key changes nothing, so a repeated key keeps its first place in
    // `order` and only its entry may be replaced below. With "e\xCC\x81" first and "\xC3\xA9"
    // second, the second is greater in bytes, so its spelling and value stand at the first one's
    // place.
    const auto [it, added] = out.entries.emplace(key, Folded::Entry{&member.first, &member.second});
    if (added) {
      out.order.push_back(key);
    } else if (*it->second.spelling < member.first) {
      it->second = Folded::Entry{&member.first, &member.second};
    }
  }
  return out;
}

// The merge's equality, where a null pointer means absent: absent equals absent but not JSON null.
// It is looser than ==, since booleans count as numbers and keys match by NFC form, yet string
// values still compare byte for byte.
inline bool same(const Value* a, const Value* b) {
  if (a == nullptr || b == nullptr) return a == b;
  const auto numeric = [](const Value& v) { return v.isNumber() || v.isBool(); };
  // Numbers and booleans are settled before the kinds are compared, because 1, 1.0 and true differ
  // in kind and would be told apart there.
  if (numeric(*a) || numeric(*b)) {
    if (!numeric(*a) || !numeric(*b)) return false;
    const auto number = [](const Value& v) {
      return v.isBool() ? Value(int64_t{*v.asBool() ? 1 : 0}) : v;
    };
    return number(*a) == number(*b);
  }
  if (a->kind() != b->kind()) return false;
  if (const Value::Array* x = a->asArray()) {
    const Value::Array& y = *b->asArray();
    if (x->size() != y.size()) return false;
    for (size_t i = 0; i < x->size(); ++i) {
      if (!same(&(*x)[i], &y[i])) return false;
    }
    return true;
  }
  if (const Value::Object* x = a->asObject()) {
    const Folded f = fold(*x), g = fold(*b->asObject());
    // Equal counts of folded keys, together with a match for each key of `f`, leave no room for a
    // key that only `g` holds. A key missing from `g` comes back null and so compares unequal.
    if (f.entries.size() != g.entries.size()) return false;
    for (const auto& [key, entry] : f.entries) {
      if (!same(entry.value, g.find(key))) return false;
    }
    return true;
  }
  return *a == *b;  // null or string
}

// The elements by the NFC form of their "id" texts; absent as StateMerge::ids
// says.
inline std::optional<std::map<std::string, const Value*>> byId(const Value::Array& array,
                                                               std::vector<std::string>* order) {
  // An empty array gives an empty map rather than nothing, so [] can merge with an array of ids.
  // When the answer is absent, `order` may be partly filled and must not be used.
  std::map<std::string, const Value*> out;
  for (const Value& element : array) {
    const Value* id = element.find("id");
    if (id == nullptr || !id->isString()) return std::nullopt;
    const std::string key = Text::nfc(*id->asString());
    if (!out.emplace(key, &element).second) return std::nullopt;
    if (order != nullptr) order->push_back(key);
  }
  return out;
}

// Declared ahead because mergeArrays and merge call each other.
inline std::optional<Value> merge(const Value* base, const Value* mine, const Value* theirs);

inline const Value* lookUp(const std::map<std::string, const Value*>& in, const std::string& key) {
  const auto it = in.find(key);
  return it == in.end() ? nullptr : it->second;
}

inline std::optional<Value::Array> mergeArrays(const Value::Array& base, const Value::Array& mine,
                                               const Value::Array& theirs) {
  std::vector<std::string> mineOrder, theirsOrder;
  const auto m = byId(mine, &mineOrder), t = byId(theirs, &theirsOrder), b = byId(base, nullptr);
  // One array that does not qualify, base included, refuses the whole merge, and the caller then
  // tries the arrays as string lists.
  if (!m || !t || !b) return std::nullopt;
  Value::Array out;
  for (const std::string& key : mineOrder) {
    // An id missing on a side is passed as null, so the deletion rules of merge apply to elements
    // too. An element that theirs deleted and mine left as in base comes back absent and is
    // dropped.
    if (std::optional<Value> v = merge(lookUp(*b, key), lookUp(*m, key), lookUp(*t, key))) {
      out.push_back(std::move(*v));
    }
  }
  for (const std::string& key : theirsOrder) {
    // Ids that mine holds were decided in the first loop, even where the result was a deletion.
    if (m->count(key)) continue;
    if (std::optional<Value> v = merge(lookUp(*b, key), nullptr, lookUp(*t, key))) {
      out.push_back(std::move(*v));
    }
  }
  return out;
}

// A null argument is an absent value and an absent result is a deletion. The order of the tests
// matters: with base 1, mine true and theirs 1.0 all three are equal, and the first test returns
// theirs' 1.0.
inline std::optional<Value> merge(const Value* base, const Value* mine, const Value* theirs) {
  const auto copy = [](const Value* v) { return v ? std::optional<Value>(*v) : std::nullopt; };
  if (same(mine, base)) return copy(theirs);
  if (same(theirs, base)) return copy(mine);
  if (same(mine, theirs)) return copy(mine);
  // Here both sides differ from base and from each other, so a side that is absent deleted what
  // the other changed, and the change is kept.
  if (mine == nullptr) return copy(theirs);
  if (theirs == nullptr) return copy(mine);
  if (mine->isObject() && theirs->isObject()) {
    const Value::Object none;
    // `none` stands in for a base that is absent or of another kind, which makes every key an
    // addition. It is declared first because `b` may point into it.
    const Folded b = fold(base != nullptr && base->isObject() ? *base->asObject() : none);
    const Folded m = fold(*mine->asObject()), t = fold(*theirs->asObject());
    Value::Object out;
    for (const std::string& key : m.order) {
      const Folded::Entry& entry = m.entries.at(key);
      if (std::optional<Value> v = merge(b.find(key), entry.value, t.find(key))) {
        // Mine's spelling of the key is kept even when the value comes from theirs.
        out.emplace_back(*entry.spelling, std::move(*v));
      }
    }
    for (const std::string& key : t.order) {
      if (m.find(key) != nullptr) continue;
      const Folded::Entry& entry = t.entries.at(key);
      // Yields theirs' value if it is new or changed, and nothing if mine deleted it while theirs
      // left it alone.
      if (std::optional<Value> v = merge(b.find(key), nullptr, entry.value)) {
        out.emplace_back(*entry.spelling, std::move(*v));
      }
    }
    return Value(std::move(out));
  }
  if (mine->isArray() && theirs->isArray()) {
    const Value::Array none;
    const Value::Array& b = base != nullptr && base->isArray() ? *base->asArray() : none;
    const Value::Array &m = *mine->asArray(), &t = *theirs->asArray();
    // Tried before the string union; arrays without elements pass as id arrays.
    if (std::optional<Value::Array> merged = mergeArrays(b, m, t)) return Value(std::move(*merged));
    const auto strings = [](const Value::Array& a) {
      for (const Value& v : a) {
        if (!v.isString()) return false;
      }
      return true;
    };
    if (!strings(b) || !strings(m) || !strings(t)) return *mine;
    const auto texts = [](const Value::Array& a) {
      std::map<std::string, bool> out;
      for (const Value& v : a) out[Text::nfc(*v.asString())] = true;
      return out;
    };
    const std::map<std::string, bool> inMine = texts(m), inTheirs = texts(t);
    std::map<std::string, bool> dropped, taken;
    for (const Value& v : b) {
      const std::string key = Text::nfc(*v.asString());
      // A base text that either side lacks counts as removed. With base [a,b,c], mine [a,c,d] and
      // theirs [b,c,e], a and b are dropped and the result is [c,d,e].
      if (!inMine.count(key) || !inTheirs.count(key)) dropped[key] = true;
    }
    Value::Array out;
    for (const Value::Array* side : {&m, &t}) {
      for (const Value& v : *side) {
        const std::string key = Text::nfc(*v.asString());
        // `taken` lets a text through once, so duplicates collapse and the first spelling met,
        // mine's before theirs', is the one written.
        if (!dropped.count(key) && taken.emplace(key, true).second) out.push_back(v);
      }
    }
    return Value(std::move(out));
  }
  // Scalars and values of different kinds cannot be combined, so mine stands.
  return *mine;
}

// Every detail of a value, members in their order and doubles by their bits,
// so that two dumps are equal only for values that write to the same bytes.
inline std::string dump(const std::optional<Value>& v) {
  if (!v) return "absent";
  std::string out;
  // A lambda cannot name itself, so it receives itself as `self` to recurse.
  const auto walk = [&out](const auto& self, const Value& x) -> void {
    switch (x.kind()) {
      case Value::Kind::null:
        out += "null";
        return;
      case Value::Kind::boolean:
        out += *x.asBool() ? "true" : "false";
        return;
      case Value::Kind::integer:
        // The letter in front keeps equal numbers of different kinds apart: 1 dumps as i1 or u1,
        // depending on its kind.
        out += "i" + std::to_string(*x.asInt64());
        return;
      case Value::Kind::unsignedInteger:
        out += "u" + std::to_string(*x.asUInt64());
        return;
      case Value::Kind::floating: {
        // Asked before the double is read, because two integers beyond 64 bits can share one
        // double and would dump alike.
        if (const std::optional<std::string_view> big = x.bigIntegerText()) {
          out += "big" + std::string(*big);
          return;
        }
        uint64_t bits = 0;
        const double d = *x.asDouble();
        // Bits tell -0.0 from 0.0 and let a NaN match one with the same bits, which comparing
        // doubles would not.
        std::memcpy(&bits, &d, sizeof bits);
        out += "d" + std::to_string(bits);
        return;
      }
      case Value::Kind::string:
        // The length in front keeps text that contains brackets or commas from passing for
        // structure.
        out += "s" + std::to_string(x.asString()->size()) + ":" + *x.asString();
        return;
      case Value::Kind::array:
        out += "[";
        for (const Value& element : *x.asArray()) {
          self(self, element);
          out += ",";
        }
        out += "]";
        return;
      case Value::Kind::object:
        out += "{";
        for (const Value::Member& member : *x.asObject()) {
          out += std::to_string(member.first.size()) + ":" + member.first + "=";
          self(self, member.second);
          out += ",";
        }
        out += "}";
        return;
    }
  };
  walk(walk, *v);
  return out;
}

}  // namespace tracemark::StateMergeReference
