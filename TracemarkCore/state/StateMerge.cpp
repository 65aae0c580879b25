#include "TracemarkCore/state/StateMerge.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

using Text::isAscii;

// One flat, open-addressed table, never more than half full: node-based
// maps would spend a merge step on allocating nodes. `Hash` places the keys.
// A table expecting nothing allocates nothing until its first key.
template <class Key, class Answer, class Hash>
class FlatTable {
 public:
  explicit FlatTable(size_t expected = 0, Hash hash = Hash()) : hash_(std::move(hash)) {
    if (expected == 0) return;
    size_t capacity = kFirstCapacity;
    while (capacity < 2 * expected) capacity *= 2;
    slots_.resize(capacity);
  }

  // What is kept under `key`; nullptr when nothing is.
  const Answer* find(const Key& key) const {
    if (used_ == 0) return nullptr;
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

  static constexpr size_t kFirstCapacity = 16;

  void grow() {
    std::vector<Slot> old(std::max(kFirstCapacity, 2 * slots_.size()));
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
//
// Only values of the three documents merged may be keys, never a merged
// value or a temporary: those are freed during the merge, and the allocator
// may hand a freed address to a later value, which would then find an answer
// about another.
//
// The pairs of values that the equality remembers here bound its cost: no
// pair of subtrees (of mine and base, theirs and base, or mine and theirs)
// is walked more than three times in one merge. A rule's ask walks a pair
// only when no walk before remembered it. A walk remembers every pair inside
// it whose own walk went two levels of containers deep, so the asks of the
// rules below it find such pairs at once. Only the last two levels of
// containers above the leaves are walked again: a pair there is walked by the
// first walk through it, again by the ask of its parent when the parent is
// one of them too, and once more by its own ask.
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

// Up to this many entries a scan beats hashing.
constexpr size_t kScanLimit = 16;

// Values reached by canonical text: the members of an object under their
// keys, or the elements of an array under their "id" texts.
class Keyed {
 public:
  struct Entry {
    std::string_view key;         // canonical form
    const std::string* spelling;  // the key or id as written
    const Value* value;           // the member's value, or the element
  };

  // The members of `object`, canonically equivalent keys folded into one
  // entry at the first one's place, holding the spelling that is last in byte
  // order and its value. Byte order, not the order in the object, so that the
  // fold answers the same after a write with sorted keys.
  static Keyed members(const Value::Object& object, KeyForms& forms) {
    Keyed out(object.size());
    const std::vector<std::string_view>* keys = forms.of(object);
    for (size_t m = 0; m < object.size(); ++m) {
      const Value::Member& member = object[m];
      const std::string_view key = keys != nullptr ? (*keys)[m] : std::string_view(member.first);
      const size_t i = out.add(Entry{key, &member.first, &member.second});
      if (i != kMissing && *out.entries_[i].spelling < member.first) {
        out.entries_[i].spelling = &member.first;
        out.entries_[i].value = &member.second;
      }
    }
    return out;
  }

  // The elements of `elements` under their ids; absent as ids() says. Ids not
  // in canonical form have theirs added to `stored`.
  static std::optional<Keyed> identified(const Value::Array& elements,
                                         std::deque<std::string>& stored) {
    Keyed out(elements.size());
    for (const Value& element : elements) {
      const Value* id = element.isObject() ? element.find("id") : nullptr;
      const std::string* text = id != nullptr ? id->asString() : nullptr;
      if (text == nullptr) return std::nullopt;
      if (out.add(Entry{canonicalForm(*text, stored), text, &element}) != kMissing) {
        return std::nullopt;
      }
    }
    return out;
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
  explicit Keyed(size_t count) : indexed_(count > kScanLimit), at_(indexed_ ? count : 0) {
    entries_.reserve(count);
  }

  // Appends `entry` and returns kMissing; when its key is there already,
  // appends nothing and returns that entry's place.
  size_t add(const Entry& entry) {
    if (indexed_) {
      const uint32_t* there = at_.insert(entry.key, static_cast<uint32_t>(entries_.size()));
      if (there != nullptr) return *there;
    } else if (const size_t i = indexOf(entry.key); i != kMissing) {
      return i;
    }
    entries_.push_back(entry);
    return kMissing;
  }

  std::vector<Entry> entries_;
  bool indexed_;  // past kScanLimit entries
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

bool pairedContainers(const Value& a, const Value& b) {
  return (a.isArray() && b.isArray()) || (a.isObject() && b.isObject());
}

// The equality of two values that are not two arrays or two objects.
inline bool sameLeaves(const Value& a, const Value& b) {
  // Value's own == compares numbers of every kind exactly.
  if (a.isNumber() && b.isNumber()) return a == b;
  const bool numeric = a.isNumber() || a.isBool();
  if (numeric || b.isNumber() || b.isBool()) {
    return numeric && (b.isNumber() || b.isBool()) && asNumber(a) == asNumber(b);
  }
  if (a.kind() != b.kind()) return false;
  if (a.isNull()) return true;
  return a.isString() && *a.asString() == *b.asString();
}

// The place of the `step`th member compared when the one at `id` goes first
// (none does when `id` is `count` or more).
size_t idFirst(size_t step, size_t id, size_t count) {
  if (id >= count) return step;
  if (step == 0) return id;
  return step - 1 < id ? step - 1 : step;
}

// The merge's equality over one merge, walking each pair of containers once.
//
// Each rule of the merge asks of a pair of subtrees, and the merge then asks
// again of the pairs below them, which the first walk may have passed
// through. So a pair met inside another is remembered once it is found, when
// its walk went kRememberedReach levels of containers deep; a rule's ask
// looks its pair up before walking it. A walk itself looks nothing up.
//
// That holds because objects compare their "id" members before the others.
// Arrays compare their elements by position, while the merge pairs elements
// by their ids; with ids compared first, an element is never walked against
// one that the merge does not pair it with, so each subtree has one partner
// per pair of sides.
//
// The walk keeps its pending pairs on a stack of its own rather than the
// thread's, which callers size.
class Equality {
 public:
  explicit Equality(KeyForms& keys) : keys_(keys) {}

  // A rule's ask: a pair already answered inside an earlier walk is looked
  // up, not walked again.
  bool operator()(const Value* a, const Value* b) {
    if (a == nullptr || b == nullptr) return a == b;
    if (!pairedContainers(*a, *b)) return sameLeaves(*a, *b);
    if (const bool* known = answers_.find(Addresses{a, b})) return *known;
    return walk(*a, *b);
  }

 private:
  // A pair remembered when its walk reached this many levels of containers
  // below its own members. A shallower pair, such as a record holding a list
  // of tags, costs little more to walk again than to look up.
  static constexpr int kRememberedReach = 2;

  // How the members of a pair of containers are paired.
  enum class Pairing : uint8_t {
    byPosition,   // elements of arrays, or ASCII keys in the same order
    byScan,       // ASCII keys in another order, few enough to scan for
    byCanonical,  // keys under canonical equivalence: the top of canonical_
  };

  // One pair of containers being compared, member by member, "id" first.
  struct Walk {
    const Value* a;
    const Value* b;
    Pairing pairing;
    size_t count;  // members of a (canonical entries when byCanonical)
    size_t id;     // the place of a's "id" member; count when none
    size_t step = 0;
    // Levels of containers the walk has entered below its own members.
    int reach = 0;
  };

  // The answer for two arrays or two objects, walked on walks_ from the
  // pair's own members down.
  bool walk(const Value& a, const Value& b) {
    if (const std::optional<bool> known = open(a, b)) return *known;
    for (;;) {
      const std::optional<bool> verdict = compareNext();
      if (!verdict) continue;
      // A false answer ends every walk around it too.
      bool outermost;
      do {
        outermost = close(*verdict);
      } while (!outermost && !*verdict);
      if (outermost) return *verdict;
    }
  }

  // Starts the walk of two arrays or two objects; their answer at once when
  // no member needs comparing (both empty, or their sizes or keys differ).
  std::optional<bool> open(const Value& a, const Value& b) {
    if (const Value::Array* x = a.asArray()) {
      if (x->size() != b.asArray()->size()) return false;
      if (x->empty()) return true;
      walks_.push_back(Walk{&a, &b, Pairing::byPosition, x->size(), x->size()});
      return std::nullopt;
    }
    const Value::Object& x = *a.asObject();
    const Value::Object& y = *b.asObject();
    // Distinct ASCII keys are distinct texts too: match them by their bytes.
    bool ascii = true;
    bool sameOrder = x.size() == y.size();
    size_t id = x.size();
    for (size_t i = 0; i < x.size() && ascii; ++i) {
      ascii = isAscii(x[i].first);
      sameOrder = sameOrder && x[i].first == y[i].first;
      if (std::string_view(x[i].first) == "id") id = i;
    }
    for (size_t i = 0; i < y.size() && ascii; ++i) ascii = isAscii(y[i].first);
    if (ascii && (sameOrder || (x.size() == y.size() && x.size() <= kScanLimit))) {
      if (x.empty()) return true;
      walks_.push_back(
          Walk{&a, &b, sameOrder ? Pairing::byPosition : Pairing::byScan, x.size(), id});
      return std::nullopt;
    }
    if (ascii && x.size() != y.size()) return false;
    Keyed xs = Keyed::members(x, keys_), ys = Keyed::members(y, keys_);
    const size_t count = xs.entries().size();
    if (count != ys.entries().size()) return false;
    if (count == 0) return true;
    const size_t xId = xs.indexOf("id");
    canonical_.emplace_back(std::move(xs), std::move(ys));
    walks_.push_back(Walk{&a, &b, Pairing::byCanonical, count, std::min(xId, count)});
    return std::nullopt;
  }

  // Compares the top walk's members in turn until one opens a walk of its
  // own (nullopt) or the top walk's answer is known.
  std::optional<bool> compareNext() {
    Walk& top = walks_.back();
    while (top.step < top.count) {
      const size_t i = idFirst(top.step++, top.id, top.count);
      const Value* x = nullptr;
      const Value* y = nullptr;
      switch (top.pairing) {
        case Pairing::byPosition:
          if (const Value::Array* elements = top.a->asArray()) {
            x = &(*elements)[i];
            y = &(*top.b->asArray())[i];
          } else {
            x = &(*top.a->asObject())[i].second;
            y = &(*top.b->asObject())[i].second;
          }
          break;
        case Pairing::byScan: {
          const Value::Member& member = (*top.a->asObject())[i];
          x = &member.second;
          for (const Value::Member& candidate : *top.b->asObject()) {
            if (candidate.first == member.first) {
              y = &candidate.second;
              break;
            }
          }
          break;
        }
        case Pairing::byCanonical: {
          const auto& [xs, ys] = canonical_.back();
          const Keyed::Entry& entry = xs.entries()[i];
          x = entry.value;
          y = ys.find(entry.key);
          break;
        }
      }
      if (y == nullptr) return false;
      if (!pairedContainers(*x, *y)) {
        if (!sameLeaves(*x, *y)) return false;
        continue;
      }
      // Opening a walk moves the top one: look no further into it.
      const std::optional<bool> known = open(*x, *y);
      if (!known) return std::nullopt;
      // Answered without a walk, the pair still counts as a level entered.
      top.reach = std::max(top.reach, 1);
      if (!*known) return false;
    }
    return true;
  }

  // Ends the top walk with `answer`, remembering it when the walk went deep
  // and was met inside another; true when it was the outermost walk.
  bool close(bool answer) {
    const Walk done = walks_.back();
    walks_.pop_back();
    if (done.pairing == Pairing::byCanonical) canonical_.pop_back();
    if (walks_.empty()) return true;
    if (done.reach >= kRememberedReach) answers_.insert(Addresses{done.a, done.b}, answer);
    Walk& around = walks_.back();
    around.reach = std::max(around.reach, done.reach + 1);
    return false;
  }

  KeyForms& keys_;
  ByAddress<bool> answers_;
  std::vector<Walk> walks_;
  // The keys of the objects being walked byCanonical, innermost last.
  std::vector<std::pair<Keyed, Keyed>> canonical_;
};

// ---- The merge (trees within the nesting cap)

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
// works out again what a level above it found. Objects and arrays of ids
// being merged wait on a stack of tasks of its own rather than the thread's,
// which callers size.
class Merger {
 public:
  std::optional<Value> values(const Value* base, const Value* mine, const Value* theirs) {
    merge(base, mine, theirs, nullptr);
    return finish();
  }

  std::optional<Value::Array> identified(const Value::Array& base, const Value::Array& mine,
                                         const Value::Array& theirs) {
    if (!startIdentified(base, mine, theirs, nullptr)) return std::nullopt;
    std::optional<Value> merged = finish();
    return std::move(*merged->asArray());
  }

 private:
  // An object, or an array of ids, whose members are being merged one by one.
  struct Task {
    Keyed base, mine, theirs;
    Value out;                    // the object or array built so far
    const std::string* spelling;  // its key in the object around it
    size_t next = 0;              // over mine's entries, then theirs'
  };

  // Merges the three values as the rules say; the result, unless absent, goes
  // under `spelling` into what the top task builds, or is the whole result.
  // Two objects, or two arrays of ids, become a task of their own.
  void merge(const Value* base, const Value* mine, const Value* theirs,
             const std::string* spelling) {
    if (equal_(mine, base)) return put(copyOf(theirs), spelling);
    if (equal_(theirs, base)) return put(copyOf(mine), spelling);
    if (equal_(mine, theirs)) return put(copyOf(mine), spelling);
    if (mine == nullptr) return put(copyOf(theirs), spelling);
    if (theirs == nullptr) return put(copyOf(mine), spelling);
    if (mine->isObject() && theirs->isObject()) {
      static const Immortal<Value::Object> none;
      const Value::Object& baseMembers =
          base != nullptr && base->isObject() ? *base->asObject() : *none;
      Keyed b = Keyed::members(baseMembers, keys_);
      Keyed m = Keyed::members(*mine->asObject(), keys_);
      Keyed t = Keyed::members(*theirs->asObject(), keys_);
      Value::Object out;
      out.reserve(m.entries().size() + t.entries().size());
      tasks_.push_back(
          Task{std::move(b), std::move(m), std::move(t), Value(std::move(out)), spelling});
      return;
    }
    if (mine->isArray() && theirs->isArray()) {
      static const Immortal<Value::Array> none;
      const Value::Array& baseElements =
          base != nullptr && base->isArray() ? *base->asArray() : *none;
      const Value::Array& mineElements = *mine->asArray();
      const Value::Array& theirsElements = *theirs->asArray();
      if (startIdentified(baseElements, mineElements, theirsElements, spelling)) return;
      if (allStrings(baseElements) && allStrings(mineElements) && allStrings(theirsElements)) {
        return put(Value(stringUnion(baseElements, mineElements, theirsElements)), spelling);
      }
    }
    put(*mine, spelling);
  }

  // Starts the task of merging arrays of ids; false when ids() is absent for
  // any of them.
  bool startIdentified(const Value::Array& base, const Value::Array& mine,
                       const Value::Array& theirs, const std::string* spelling) {
    std::optional<Keyed> m = Keyed::identified(mine, stored_);
    if (!m) return false;
    std::optional<Keyed> t = Keyed::identified(theirs, stored_);
    if (!t) return false;
    std::optional<Keyed> b = Keyed::identified(base, stored_);
    if (!b) return false;
    Value::Array out;
    out.reserve(mine.size() + theirs.size());
    tasks_.push_back(
        Task{std::move(*b), std::move(*m), std::move(*t), Value(std::move(out)), spelling});
    return true;
  }

  // Each key or id of mine in mine's order, then those of theirs that mine
  // lacks in theirs' order, merged until no task is left; the whole result.
  std::optional<Value> finish() {
    while (!tasks_.empty()) {
      Task& task = tasks_.back();
      const std::vector<Keyed::Entry>& mine = task.mine.entries();
      const std::vector<Keyed::Entry>& theirs = task.theirs.entries();
      while (task.next >= mine.size() && task.next < mine.size() + theirs.size() &&
             task.mine.find(theirs[task.next - mine.size()].key) != nullptr) {
        ++task.next;
      }
      if (task.next == mine.size() + theirs.size()) {
        Value done = std::move(task.out);
        const std::string* spelling = task.spelling;
        tasks_.pop_back();
        put(std::move(done), spelling);
        continue;
      }
      const size_t at = task.next++;
      // merge() may start a task, which moves the one held here.
      if (at < mine.size()) {
        const Keyed::Entry& entry = mine[at];
        merge(task.base.find(entry.key), entry.value, task.theirs.find(entry.key), entry.spelling);
      } else {
        const Keyed::Entry& entry = theirs[at - mine.size()];
        merge(task.base.find(entry.key), nullptr, entry.value, entry.spelling);
      }
    }
    return std::move(result_);
  }

  void put(std::optional<Value> value, const std::string* spelling) {
    if (!value) return;
    if (tasks_.empty()) {
      result_ = std::move(value);
    } else if (Value::Object* members = tasks_.back().out.asObject()) {
      members->emplace_back(*spelling, std::move(*value));
    } else {
      tasks_.back().out.asArray()->push_back(std::move(*value));
    }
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
  Equality equal_{keys_};
  std::vector<Task> tasks_;
  std::optional<Value> result_;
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
  const std::optional<Keyed> identified = Keyed::identified(array, stored);
  if (!identified) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(identified->entries().size());
  for (const Keyed::Entry& entry : identified->entries()) out.push_back(*entry.spelling);
  return out;
}

}  // namespace tracemark::StateMerge
