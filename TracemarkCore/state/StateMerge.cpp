#include "TracemarkCore/state/StateMerge.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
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
  // Eight bytes at a time, with no early exit: texts that are not ASCII are
  // rare.
  uint64_t bits = 0;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    bits |= word;
  }
  for (; i < text.size(); ++i) bits |= static_cast<unsigned char>(text[i]);
  return (bits & 0x8080808080808080ull) == 0;
}

// One flat, open-addressed table, never more than half full: node-based
// maps would spend a merge step on allocating nodes. `Hash` places the keys.
template <class Key, class Answer, class Hash>
class FlatTable {
 public:
  explicit FlatTable(size_t expected = 0, Hash hash = Hash()) : hash_(std::move(hash)) {
    size_t capacity = 16;
    while (capacity < 2 * expected) capacity *= 2;
    slots_.resize(capacity);
  }

  // What is kept under `key`; nullptr when nothing is.
  const Answer* find(const Key& key) const {
    const Slot& slot = slots_[probe(key, hash_(key))];
    return slot.used ? &slot.answer : nullptr;
  }

  // Keeps `answer` under `key` and returns nullptr; when `key` is already
  // there, changes nothing and returns what is kept under it.
  const Answer* insert(const Key& key, Answer answer) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    const size_t hash = hash_(key);
    Slot& slot = slots_[probe(key, hash)];
    if (slot.used) return &slot.answer;
    slot = Slot{hash, key, std::move(answer), true};
    ++used_;
    return nullptr;
  }

 private:
  struct Slot {
    size_t hash = 0;
    Key key{};
    Answer answer{};
    bool used = false;
  };

  // The slot holding `key`, or the empty one where it would go.
  size_t probe(const Key& key, size_t hash) const {
    const size_t mask = slots_.size() - 1;
    size_t at = hash & mask;
    while (slots_[at].used && !(slots_[at].hash == hash && slots_[at].key == key)) {
      at = (at + 1) & mask;
    }
    return at;
  }

  void grow() {
    std::vector<Slot> old(2 * slots_.size());
    old.swap(slots_);
    for (Slot& slot : old) {
      if (slot.used) slots_[probe(slot.key, slot.hash)] = std::move(slot);
    }
  }

  Hash hash_;
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

// The process's keyed hash of texts, its key read once per table.
struct TextHash {
  KeyedHash::Key key = KeyedHash::processKey();
  size_t operator()(std::string_view text) const {
    return static_cast<size_t>(KeyedHash::ofBytes(text, key));
  }
};

// Positions of texts, views the caller keeps alive. They are placed by the
// process's keyed hash, since the documents merged are written by other
// processes and hold whatever texts the app stored in them.
using TextTable = FlatTable<std::string_view, uint32_t, TextHash>;

// Two values of the documents by their addresses (`b` nullptr for one).
struct Addresses {
  const void* a = nullptr;
  const void* b = nullptr;
  bool operator==(const Addresses&) const = default;
};

// The allocator lays addresses out, not the documents, so a plain mix of
// their bits spreads them.
struct AddressHash {
  size_t operator()(const Addresses& key) const {
    uint64_t x = reinterpret_cast<uintptr_t>(key.a) * 0x9E3779B97F4A7C15ull;
    x ^= reinterpret_cast<uintptr_t>(key.b);
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    return static_cast<size_t>(x ^ (x >> 33));
  }
};

// What one merge found about values of the documents, or pairs of them.
template <class Answer>
using ByAddress = FlatTable<Addresses, Answer, AddressHash>;

// The canonical (NFC) form of `text`: the text itself when it is already in
// that form (as ASCII always is), else a copy added to `stored`.
std::string_view canonicalForm(const std::string& text, std::deque<std::string>& stored) {
  if (isAscii(text)) return text;
  std::string composed = Text::nfc(text);
  if (composed == text) return text;
  return stored.emplace_back(std::move(composed));
}

// The canonical forms of the keys of objects, worked out once per object for
// a whole merge however often its compares and merges meet it.
class KeyForms {
 public:
  // The forms of `object`'s keys in order, views valid while this and the
  // object live; nullptr when every key is ASCII, and so its own form.
  const std::vector<std::string_view>* of(const Value::Object& object) {
    if (const uint32_t* at = at_.find(Addresses{&object})) return &lists_[*at];
    bool ascii = true;
    for (size_t i = 0; i < object.size() && ascii; ++i) ascii = isAscii(object[i].first);
    if (ascii) return nullptr;
    std::vector<std::string_view>& forms = lists_.emplace_back();
    forms.reserve(object.size());
    for (const Value::Member& member : object)
      forms.push_back(canonicalForm(member.first, stored_));
    at_.insert(Addresses{&object}, static_cast<uint32_t>(lists_.size() - 1));
    return &forms;
  }

 private:
  ByAddress<uint32_t> at_;
  std::deque<std::vector<std::string_view>> lists_;  // a deque never moves what it holds
  std::deque<std::string> stored_;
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

  Members(const Value::Object& object, KeyForms& forms)
      : indexed_(object.size() > kScanLimit), at_(indexed_ ? object.size() : 0) {
    entries_.reserve(object.size());
    const std::vector<std::string_view>* keys = forms.of(object);
    for (size_t m = 0; m < object.size(); ++m) {
      const Value::Member& member = object[m];
      const std::string_view key = keys != nullptr ? (*keys)[m] : std::string_view(member.first);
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

  static constexpr size_t kMissing = SIZE_MAX;

  // The value under canonical `key`; nullptr when missing.
  const Value* find(std::string_view key) const {
    const size_t i = indexOf(key);
    return i == kMissing ? nullptr : entries_[i].value;
  }

  // The entry under canonical `key`; kMissing when missing.
  size_t indexOf(std::string_view key) const {
    if (indexed_) {
      const uint32_t* i = at_.find(key);
      return i == nullptr ? kMissing : *i;
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].key == key) return i;
    }
    return kMissing;
  }

 private:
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

// The merge's equality over one merge, walking each pair of containers once.
//
// Each rule of the merge asks of a pair of subtrees, and the merge then asks
// again of the pairs below them, which the first walk may have passed
// through. So a pair met inside another is remembered once it is found, when
// its walk went two levels of containers deep: a shallower pair, such as a
// record holding a list of tags, costs little more to walk again than to look
// up, and is met at most by the walk of the pair around it and by the rules'
// own asks. A pair is looked up only where a rule asks of it: a walk that
// reaches a pair inside another has walked no part of it before.
//
// That holds because objects compare their "id" members before the others.
// Arrays compare their elements by position, while the merge pairs elements
// by their ids; with ids compared first, an element is never walked against
// one that the merge does not pair it with, so each subtree has one partner
// per pair of sides.
class Equality {
 public:
  explicit Equality(KeyForms& keys) : keys_(keys) {}

  bool operator()(const Value* a, const Value* b) {
    if (a == nullptr || b == nullptr) return a == b;
    if (pairedContainers(*a, *b)) {
      if (const bool* known = answers_.find(Addresses{a, b})) return *known;
    }
    return same(*a, *b);
  }

 private:
  static bool pairedContainers(const Value& a, const Value& b) {
    return (a.isArray() && b.isArray()) || (a.isObject() && b.isObject());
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

  // A pair met inside another.
  bool inner(const Value& a, const Value& b) {
    if (!pairedContainers(a, b)) return same(a, b);
    const int around = std::exchange(reach_, 0);
    const bool answer = same(a, b);
    if (reach_ >= 2) answers_.insert(Addresses{&a, &b}, answer);
    reach_ = std::max(around, reach_ + 1);
    return answer;
  }

  bool sameElements(const Value::Array& a, const Value::Array& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (!inner(a[i], b[i])) return false;
    }
    return true;
  }

  bool sameMembers(const Value::Object& a, const Value::Object& b) {
    // Distinct ASCII keys are distinct texts too: match them by their bytes.
    bool ascii = true;
    bool sameOrder = a.size() == b.size();
    size_t id = a.size();
    for (size_t i = 0; i < a.size() && ascii; ++i) {
      ascii = isAscii(a[i].first);
      sameOrder = sameOrder && a[i].first == b[i].first;
      if (std::string_view(a[i].first) == "id") id = i;
    }
    for (size_t i = 0; i < b.size() && ascii; ++i) ascii = isAscii(b[i].first);
    if (ascii && sameOrder) {
      return idFirst(a.size(), id, [&](size_t i) { return inner(a[i].second, b[i].second); });
    }
    if (ascii && a.size() != b.size()) return false;
    if (ascii && a.size() <= kScanLimit) {
      return idFirst(a.size(), id, [&](size_t i) {
        for (const Value::Member& candidate : b) {
          if (candidate.first == a[i].first) return inner(a[i].second, candidate.second);
        }
        return false;
      });
    }
    const Members x(a, keys_), y(b, keys_);
    if (x.entries().size() != y.entries().size()) return false;
    return idFirst(x.entries().size(), x.indexOf("id"), [&](size_t i) {
      const Members::Entry& entry = x.entries()[i];
      const Value* other = y.find(entry.key);
      return other != nullptr && inner(*entry.value, *other);
    });
  }

  // True when `matches` holds for each of `count` members, asked of member
  // `id` first (none when `id` is `count` or more).
  template <class Matches>
  static bool idFirst(size_t count, size_t id, Matches matches) {
    if (id < count && !matches(id)) return false;
    for (size_t i = 0; i < count; ++i) {
      if (i != id && !matches(i)) return false;
    }
    return true;
  }

  KeyForms& keys_;
  ByAddress<bool> answers_;
  // Levels of containers that the walk of the current pair has entered below
  // its own members.
  int reach_ = 0;
};

// ---- The merge (trees within the nesting cap)

// The elements of an array by their canonical "id" texts; absent as ids()
// says.
class Identified {
 public:
  struct Entry {
    std::string_view key;  // canonical form
    const std::string* id;
    const Value* element;
  };

  // Ids not in canonical form have theirs added to `stored`.
  static std::optional<Identified> of(const Value::Array& elements,
                                      std::deque<std::string>& stored) {
    Identified out(elements.size());
    for (const Value& element : elements) {
      const Value* id = element.isObject() ? element.find("id") : nullptr;
      const std::string* text = id != nullptr ? id->asString() : nullptr;
      if (text == nullptr) return std::nullopt;
      const std::string_view key = canonicalForm(*text, stored);
      const uint32_t position = static_cast<uint32_t>(out.entries_.size());
      if (out.at_.insert(key, position) != nullptr) return std::nullopt;
      out.entries_.push_back(Entry{key, text, &element});
    }
    return out;
  }

  const std::vector<Entry>& entries() const { return entries_; }

  // The element with canonical id `key`; nullptr when missing.
  const Value* find(std::string_view key) const {
    const uint32_t* position = at_.find(key);
    return position == nullptr ? nullptr : entries_[*position].element;
  }

 private:
  explicit Identified(size_t count) : at_(count) { entries_.reserve(count); }

  std::vector<Entry> entries_;
  TextTable at_;
};

bool allStrings(const Value::Array& elements) {
  for (const Value& element : elements) {
    if (!element.isString()) return false;
  }
  return true;
}

std::optional<Value> copyOf(const Value* v) {
  if (v == nullptr) return std::nullopt;
  return *v;
}

// One merge of three trees within the nesting cap. Its equality and the
// canonical forms of its texts last for the whole merge, so that no level
// works out again what a level above it found.
class Merger {
 public:
  std::optional<Value> values(const Value* base, const Value* mine, const Value* theirs) {
    if (same_(mine, base)) return copyOf(theirs);
    if (same_(theirs, base)) return copyOf(mine);
    if (same_(mine, theirs)) return copyOf(mine);
    if (mine == nullptr) return copyOf(theirs);
    if (theirs == nullptr) return copyOf(mine);
    if (mine->isObject() && theirs->isObject()) {
      return objects(base, *mine->asObject(), *theirs->asObject());
    }
    if (mine->isArray() && theirs->isArray()) {
      return arrays(base, *mine->asArray(), *theirs->asArray());
    }
    return *mine;
  }

  std::optional<Value::Array> identified(const Value::Array& base, const Value::Array& mine,
                                         const Value::Array& theirs) {
    const std::optional<Identified> m = Identified::of(mine, stored_);
    if (!m) return std::nullopt;
    const std::optional<Identified> t = Identified::of(theirs, stored_);
    if (!t) return std::nullopt;
    const std::optional<Identified> b = Identified::of(base, stored_);
    if (!b) return std::nullopt;
    Value::Array out;
    out.reserve(mine.size() + theirs.size());
    for (const Identified::Entry& entry : m->entries()) {
      std::optional<Value> merged = values(b->find(entry.key), entry.element, t->find(entry.key));
      if (merged) out.push_back(std::move(*merged));
    }
    for (const Identified::Entry& entry : t->entries()) {
      if (m->find(entry.key) != nullptr) continue;
      std::optional<Value> merged = values(b->find(entry.key), nullptr, entry.element);
      if (merged) out.push_back(std::move(*merged));
    }
    return out;
  }

 private:
  Value objects(const Value* base, const Value::Object& mine, const Value::Object& theirs) {
    static const Immortal<Value::Object> none;
    const Value::Object& baseMembers =
        base != nullptr && base->isObject() ? *base->asObject() : *none;
    const Members b(baseMembers, keys_), m(mine, keys_), t(theirs, keys_);
    Value::Object out;
    out.reserve(m.entries().size() + t.entries().size());
    for (const Members::Entry& entry : m.entries()) {
      std::optional<Value> merged = values(b.find(entry.key), entry.value, t.find(entry.key));
      if (merged) out.emplace_back(*entry.spelling, std::move(*merged));
    }
    for (const Members::Entry& entry : t.entries()) {
      if (m.find(entry.key) != nullptr) continue;
      std::optional<Value> merged = values(b.find(entry.key), nullptr, entry.value);
      if (merged) out.emplace_back(*entry.spelling, std::move(*merged));
    }
    return Value(std::move(out));
  }

  Value arrays(const Value* base, const Value::Array& mine, const Value::Array& theirs) {
    static const Immortal<Value::Array> none;
    const Value::Array& baseElements =
        base != nullptr && base->isArray() ? *base->asArray() : *none;
    if (std::optional<Value::Array> merged = identified(baseElements, mine, theirs)) {
      return Value(std::move(*merged));
    }
    if (allStrings(baseElements) && allStrings(mine) && allStrings(theirs)) {
      return Value(stringUnion(baseElements, mine, theirs));
    }
    return Value(mine);
  }

  // Every string of mine, then of theirs, once, less those that base holds
  // and either side lacks.
  Value::Array stringUnion(const Value::Array& base, const Value::Array& mine,
                           const Value::Array& theirs) {
    const auto formsOf = [this](const Value::Array& elements) {
      std::vector<std::string_view> forms;
      forms.reserve(elements.size());
      for (const Value& element : elements) {
        forms.push_back(canonicalForm(*element.asString(), stored_));
      }
      return forms;
    };
    const auto textsOf = [](const std::vector<std::string_view>& forms) {
      TextTable texts(forms.size());
      for (const std::string_view form : forms) texts.insert(form, 0);
      return texts;
    };
    const std::vector<std::string_view> baseForms = formsOf(base), mineForms = formsOf(mine),
                                        theirsForms = formsOf(theirs);
    const TextTable inMine = textsOf(mineForms), inTheirs = textsOf(theirsForms);
    TextTable dropped(base.size());
    for (const std::string_view text : baseForms) {
      if (inMine.find(text) == nullptr || inTheirs.find(text) == nullptr) dropped.insert(text, 0);
    }
    TextTable taken(mine.size() + theirs.size());
    Value::Array out;
    for (const auto& [side, forms] :
         {std::pair(&mine, &mineForms), std::pair(&theirs, &theirsForms)}) {
      for (size_t i = 0; i < side->size(); ++i) {
        const std::string_view text = (*forms)[i];
        if (dropped.find(text) == nullptr && taken.insert(text, 0) == nullptr) {
          out.push_back((*side)[i]);
        }
      }
    }
    return out;
  }

  KeyForms keys_;
  std::deque<std::string> stored_;  // forms of ids and listed strings
  Equality same_{keys_};
};

}  // namespace

bool equal(const Json::Value* a, const Json::Value* b) {
  if (!nestsWithinCap(a) || !nestsWithinCap(b)) return false;
  KeyForms keys;
  return Equality(keys)(a, b);
}

std::optional<Json::Value> merge(const Json::Value* base, const Json::Value* mine,
                                 const Json::Value* theirs) {
  if (!nestsWithinCap(base) || !nestsWithinCap(mine) || !nestsWithinCap(theirs)) {
    if (mine == nullptr) return std::nullopt;
    return copyFlat(*mine);
  }
  return Merger().values(base, mine, theirs);
}

std::optional<Json::Value::Array> mergeArrays(const Json::Value::Array& base,
                                              const Json::Value::Array& mine,
                                              const Json::Value::Array& theirs) {
  if (!nestsWithinCap(base) || !nestsWithinCap(mine) || !nestsWithinCap(theirs)) {
    return std::nullopt;
  }
  return Merger().identified(base, mine, theirs);
}

std::optional<std::vector<std::string>> ids(const Json::Value::Array& array) {
  std::deque<std::string> stored;
  const std::optional<Identified> identified = Identified::of(array, stored);
  if (!identified) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(identified->entries().size());
  for (const Identified::Entry& entry : identified->entries()) out.push_back(*entry.id);
  return out;
}

}  // namespace tracemark::StateMerge
