#include "TracemarkCore/state/StateMerge.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/platform/Immortal.h"
#include "TracemarkCore/platform/KeyedHash.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::StateMerge {

namespace {

using Json::Value;

// ---- Texts matched under canonical equivalence

bool isAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Canonical (NFC) forms of texts, kept for one merge step so that hash tables
// can hold views of them. Most keys and ids are ASCII, which is its own form
// and is not copied.
class CanonicalForms {
 public:
  std::string_view of(std::string_view text) {
    if (isAscii(text)) return text;
    std::string composed = Text::nfc(text);
    if (composed == text) return text;
    return stored_.emplace_back(std::move(composed));
  }

 private:
  std::deque<std::string> stored_;  // a deque never moves what it holds
};

// Positions of texts in one flat, open-addressed table, sized once for the
// texts a merge step indexes; node-based maps would spend the step on
// allocating nodes. The texts are views the caller keeps alive; they are placed
// by the process's keyed hash, since the documents merged are written by
// other processes and hold whatever texts the app stored in them.
class TextTable {
 public:
  static constexpr uint32_t kMissing = UINT32_MAX;

  explicit TextTable(size_t expected) : key_(KeyedHash::processKey()) {
    size_t capacity = 16;
    while (capacity < 2 * expected) capacity *= 2;
    slots_.resize(capacity);
  }

  // Stores `position` under `text` and returns kMissing; when `text` is
  // already there, changes nothing and returns its position.
  uint32_t insert(std::string_view text, uint32_t position) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    const size_t hash = hashOf(text);
    Slot& slot = slots_[probe(text, hash)];
    if (slot.position != kMissing) return slot.position;
    slot = Slot{hash, text, position};
    ++used_;
    return kMissing;
  }

  // The position under `text`, or kMissing.
  uint32_t find(std::string_view text) const {
    return slots_[probe(text, hashOf(text))].position;
  }

  bool contains(std::string_view text) const { return find(text) != kMissing; }

 private:
  struct Slot {
    size_t hash = 0;
    std::string_view text;
    uint32_t position = kMissing;
  };

  // The slot holding `text`, or the empty one where it would go; the table is
  // never more than half full.
  size_t probe(std::string_view text, size_t hash) const {
    const size_t mask = slots_.size() - 1;
    size_t at = hash & mask;
    while (slots_[at].position != kMissing &&
           !(slots_[at].hash == hash && slots_[at].text == text)) {
      at = (at + 1) & mask;
    }
    return at;
  }

  void grow() {
    std::vector<Slot> old(2 * slots_.size());
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.position != kMissing) slots_[probe(slot.text, slot.hash)] = slot;
    }
  }

  size_t hashOf(std::string_view text) const {
    return static_cast<size_t>(KeyedHash::ofBytes(text, key_));
  }

  KeyedHash::Key key_;
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

// Up to this many members a scan beats hashing.
constexpr size_t kScanLimit = 16;

// The members of one object with canonically equivalent keys folded into one
// entry, at the first one's place, holding the spelling that is last in byte
// order and its value. Byte order, not the order in the object, so that the
// fold answers the same after a write with sorted keys.
class Members {
 public:
  struct Entry {
    std::string_view key;  // canonical form
    const std::string* spelling;
    const Value* value;
  };

  Members(const Value::Object& object, CanonicalForms& forms)
      : indexed_(object.size() > kScanLimit), at_(indexed_ ? object.size() : 0) {
    entries_.reserve(object.size());
    for (const Value::Member& member : object) {
      const std::string_view key = forms.of(member.first);
      const size_t i = indexOf(key);
      if (i != kMissing) {
        if (*entries_[i].spelling < member.first) {
          entries_[i].spelling = &member.first;
          entries_[i].value = &member.second;
        }
        continue;
      }
      entries_.push_back(Entry{key, &member.first, &member.second});
      if (indexed_) {
        at_.insert(key, static_cast<uint32_t>(entries_.size() - 1));
      }
    }
  }

  const std::vector<Entry>& entries() const { return entries_; }

  // The value under canonical `key`; nullptr when missing.
  const Value* find(std::string_view key) const {
    const size_t i = indexOf(key);
    return i == kMissing ? nullptr : entries_[i].value;
  }

 private:
  static constexpr size_t kMissing = SIZE_MAX;

  size_t indexOf(std::string_view key) const {
    if (indexed_) {
      const uint32_t i = at_.find(key);
      return i == TextTable::kMissing ? kMissing : i;
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].key == key) return i;
    }
    return kMissing;
  }

  std::vector<Entry> entries_;
  bool indexed_;  // past kScanLimit members
  TextTable at_;  // used only when indexed_
};

// ---- Nesting

// True when no array or object in `root` sits deeper than `limit` levels (the
// outermost container is level 1), found without recursion.
bool nestsWithin(const Value& root, int limit) {
  if (!root.isArray() && !root.isObject()) return true;
  struct Frame {
    const Value* container;
    size_t next;
  };
  std::vector<Frame> stack{{&root, 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.container->size()) {
      stack.pop_back();
      continue;
    }
    const size_t i = frame.next++;
    const Value& child = frame.container->isArray() ? (*frame.container->asArray())[i]
                                                    : (*frame.container->asObject())[i].second;
    if (child.isArray() || child.isObject()) {
      if (stack.size() >= static_cast<size_t>(limit)) return false;
      stack.push_back(Frame{&child, 0});
    }
  }
  return true;
}

bool nestsWithinCap(const Value* value) {
  return value == nullptr || nestsWithin(*value, Json::maxDepth);
}

bool nestsWithinCap(const Value::Array& elements) {
  for (const Value& element : elements) {
    if (!nestsWithin(element, Json::maxDepth - 1)) return false;
  }
  return true;
}

// A copy of `source` made without recursion, for trees too deep to walk
// recursively. Containers are filled depth first, so a container only grows
// once every container inside it is complete and no pointer into it is held.
Value copyFlat(const Value& source) {
  const auto shell = [](const Value& v) {
    if (v.isArray()) return Value(Value::Array{});
    if (v.isObject()) return Value(Value::Object{});
    return v;
  };
  Value root = shell(source);
  struct Frame {
    const Value* from;
    Value* to;
    size_t next;
  };
  std::vector<Frame> stack;
  if (source.isArray() || source.isObject()) stack.push_back(Frame{&source, &root, 0});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.from->size()) {
      stack.pop_back();
      continue;
    }
    const size_t i = frame.next++;
    const Value* child;
    Value* copy;
    if (const Value::Array* elements = frame.from->asArray()) {
      child = &(*elements)[i];
      Value::Array& out = *frame.to->asArray();
      out.reserve(elements->size());
      copy = &out.emplace_back(shell(*child));
    } else {
      const Value::Member& member = (*frame.from->asObject())[i];
      child = &member.second;
      Value::Object& out = *frame.to->asObject();
      out.reserve(frame.from->size());
      copy = &out.emplace_back(member.first, shell(*child)).second;
    }
    if (child->isArray() || child->isObject()) stack.push_back(Frame{child, copy, 0});
  }
  return root;
}

// ---- Equality (trees within the nesting cap)

// A number or boolean as a number: booleans count as 1 and 0.
Value asNumber(const Value& v) {
  if (const std::optional<bool> b = v.asBool()) return Value(int64_t{*b ? 1 : 0});
  return v;
}

bool same(const Value& a, const Value& b);

bool sameElements(const Value::Array& a, const Value::Array& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!same(a[i], b[i])) return false;
  }
  return true;
}

bool sameMembers(const Value::Object& a, const Value::Object& b) {
  // Distinct ASCII keys are distinct texts too: match them by their bytes.
  bool ascii = true;
  bool sameOrder = a.size() == b.size();
  for (size_t i = 0; i < a.size() && ascii; ++i) {
    ascii = isAscii(a[i].first);
    sameOrder = sameOrder && a[i].first == b[i].first;
  }
  for (size_t i = 0; i < b.size() && ascii; ++i) ascii = isAscii(b[i].first);
  if (ascii && sameOrder) {
    for (size_t i = 0; i < a.size(); ++i) {
      if (!same(a[i].second, b[i].second)) return false;
    }
    return true;
  }
  if (ascii && a.size() != b.size()) return false;
  if (ascii && a.size() <= kScanLimit) {
    for (const Value::Member& member : a) {
      const Value* other = nullptr;
      for (const Value::Member& candidate : b) {
        if (candidate.first == member.first) other = &candidate.second;
      }
      if (other == nullptr || !same(member.second, *other)) return false;
    }
    return true;
  }
  CanonicalForms forms;
  const Members x(a, forms), y(b, forms);
  if (x.entries().size() != y.entries().size()) return false;
  for (const Members::Entry& entry : x.entries()) {
    const Value* other = y.find(entry.key);
    if (other == nullptr || !same(*entry.value, *other)) return false;
  }
  return true;
}

bool same(const Value& a, const Value& b) {
  // Value's own == compares numbers of every kind exactly.
  if (a.isNumber() && b.isNumber()) return a == b;
  const bool numeric = a.isNumber() || a.isBool();
  if (numeric || b.isNumber() || b.isBool()) {
    return numeric && (b.isNumber() || b.isBool()) && asNumber(a) == asNumber(b);
  }
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Value::Kind::null:
      return true;
    case Value::Kind::string:
      return *a.asString() == *b.asString();
    case Value::Kind::array:
      return sameElements(*a.asArray(), *b.asArray());
    case Value::Kind::object:
      return sameMembers(*a.asObject(), *b.asObject());
    default:
      return false;
  }
}

bool sameOptional(const Value* a, const Value* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return same(*a, *b);
}

// ---- The merge (trees within the nesting cap)

std::optional<Value> mergeValues(const Value* base, const Value* mine, const Value* theirs);

std::optional<Value> copyOf(const Value* v) {
  if (v == nullptr) return std::nullopt;
  return *v;
}

Value mergeObjects(const Value* base, const Value::Object& mine, const Value::Object& theirs) {
  static const Immortal<Value::Object> none;
  const Value::Object& baseMembers =
      base != nullptr && base->isObject() ? *base->asObject() : *none;
  CanonicalForms forms;
  const Members b(baseMembers, forms), m(mine, forms), t(theirs, forms);
  Value::Object out;
  out.reserve(m.entries().size() + t.entries().size());
  for (const Members::Entry& entry : m.entries()) {
    std::optional<Value> merged = mergeValues(b.find(entry.key), entry.value, t.find(entry.key));
    if (merged) out.emplace_back(*entry.spelling, std::move(*merged));
  }
  for (const Members::Entry& entry : t.entries()) {
    if (m.find(entry.key) != nullptr) continue;
    std::optional<Value> merged = mergeValues(b.find(entry.key), nullptr, entry.value);
    if (merged) out.emplace_back(*entry.spelling, std::move(*merged));
  }
  return Value(std::move(out));
}

// The elements of an array by their canonical "id" texts; absent as ids()
// says.
class Identified {
 public:
  struct Entry {
    std::string_view key;  // canonical form
    const std::string* id;
    const Value* element;
  };

  static std::optional<Identified> of(const Value::Array& elements, CanonicalForms& forms) {
    Identified out(elements.size());
    for (const Value& element : elements) {
      const Value* id = element.isObject() ? element.find("id") : nullptr;
      const std::string* text = id != nullptr ? id->asString() : nullptr;
      if (text == nullptr) return std::nullopt;
      const std::string_view key = forms.of(*text);
      const uint32_t position = static_cast<uint32_t>(out.entries_.size());
      if (out.at_.insert(key, position) != TextTable::kMissing) return std::nullopt;
      out.entries_.push_back(Entry{key, text, &element});
    }
    return out;
  }

  const std::vector<Entry>& entries() const { return entries_; }

  // The element with canonical id `key`; nullptr when missing.
  const Value* find(std::string_view key) const {
    const uint32_t position = at_.find(key);
    return position == TextTable::kMissing ? nullptr : entries_[position].element;
  }

 private:
  explicit Identified(size_t count) : at_(count) { entries_.reserve(count); }

  std::vector<Entry> entries_;
  TextTable at_;
};

std::optional<Value::Array> mergeIdentified(const Value::Array& base, const Value::Array& mine,
                                            const Value::Array& theirs) {
  CanonicalForms forms;
  const std::optional<Identified> m = Identified::of(mine, forms);
  if (!m) return std::nullopt;
  const std::optional<Identified> t = Identified::of(theirs, forms);
  if (!t) return std::nullopt;
  const std::optional<Identified> b = Identified::of(base, forms);
  if (!b) return std::nullopt;
  Value::Array out;
  out.reserve(mine.size() + theirs.size());
  for (const Identified::Entry& entry : m->entries()) {
    std::optional<Value> merged =
        mergeValues(b->find(entry.key), entry.element, t->find(entry.key));
    if (merged) out.push_back(std::move(*merged));
  }
  for (const Identified::Entry& entry : t->entries()) {
    if (m->find(entry.key) != nullptr) continue;
    std::optional<Value> merged = mergeValues(b->find(entry.key), nullptr, entry.element);
    if (merged) out.push_back(std::move(*merged));
  }
  return out;
}

bool allStrings(const Value::Array& elements) {
  for (const Value& element : elements) {
    if (!element.isString()) return false;
  }
  return true;
}

// Every string of mine, then of theirs, once, less those that base holds and
// either side lacks.
Value::Array stringUnion(const Value::Array& base, const Value::Array& mine,
                         const Value::Array& theirs) {
  CanonicalForms forms;
  const auto textsOf = [&forms](const Value::Array& elements) {
    TextTable texts(elements.size());
    for (const Value& element : elements) texts.insert(forms.of(*element.asString()), 0);
    return texts;
  };
  const TextTable inMine = textsOf(mine), inTheirs = textsOf(theirs);
  TextTable dropped(base.size());
  for (const Value& element : base) {
    const std::string_view text = forms.of(*element.asString());
    if (!inMine.contains(text) || !inTheirs.contains(text)) dropped.insert(text, 0);
  }
  TextTable taken(mine.size() + theirs.size());
  Value::Array out;
  for (const Value::Array* side : {&mine, &theirs}) {
    for (const Value& element : *side) {
      const std::string_view text = forms.of(*element.asString());
      if (!dropped.contains(text) && taken.insert(text, 0) == TextTable::kMissing) {
        out.push_back(element);
      }
    }
  }
  return out;
}

Value mergeArrayValues(const Value* base, const Value::Array& mine, const Value::Array& theirs) {
  static const Immortal<Value::Array> none;
  const Value::Array& baseElements = base != nullptr && base->isArray() ? *base->asArray() : *none;
  if (std::optional<Value::Array> merged = mergeIdentified(baseElements, mine, theirs)) {
    return Value(std::move(*merged));
  }
  if (allStrings(baseElements) && allStrings(mine) && allStrings(theirs)) {
    return Value(stringUnion(baseElements, mine, theirs));
  }
  return Value(mine);
}

std::optional<Value> mergeValues(const Value* base, const Value* mine, const Value* theirs) {
  if (sameOptional(mine, base)) return copyOf(theirs);
  if (sameOptional(theirs, base)) return copyOf(mine);
  if (sameOptional(mine, theirs)) return copyOf(mine);
  if (mine == nullptr) return copyOf(theirs);
  if (theirs == nullptr) return copyOf(mine);
  if (mine->isObject() && theirs->isObject()) {
    return mergeObjects(base, *mine->asObject(), *theirs->asObject());
  }
  if (mine->isArray() && theirs->isArray()) {
    return mergeArrayValues(base, *mine->asArray(), *theirs->asArray());
  }
  return *mine;
}

}  // namespace

bool equal(const Json::Value* a, const Json::Value* b) {
  if (!nestsWithinCap(a) || !nestsWithinCap(b)) return false;
  return sameOptional(a, b);
}

std::optional<Json::Value> merge(const Json::Value* base, const Json::Value* mine,
                                 const Json::Value* theirs) {
  if (!nestsWithinCap(base) || !nestsWithinCap(mine) || !nestsWithinCap(theirs)) {
    if (mine == nullptr) return std::nullopt;
    return copyFlat(*mine);
  }
  return mergeValues(base, mine, theirs);
}

std::optional<Json::Value::Array> mergeArrays(const Json::Value::Array& base,
                                              const Json::Value::Array& mine,
                                              const Json::Value::Array& theirs) {
  if (!nestsWithinCap(base) || !nestsWithinCap(mine) || !nestsWithinCap(theirs)) {
    return std::nullopt;
  }
  return mergeIdentified(base, mine, theirs);
}

std::optional<std::vector<std::string>> ids(const Json::Value::Array& array) {
  CanonicalForms forms;
  const std::optional<Identified> identified = Identified::of(array, forms);
  if (!identified) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(identified->entries().size());
  for (const Identified::Entry& entry : identified->entries()) out.push_back(*entry.id);
  return out;
}

}  // namespace tracemark::StateMerge
