#include "TracemarkCore/document/JSONValue.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "TracemarkCore/platform/Text.h"

namespace tracemark {
namespace {

// Folds entries whose keys are canonically equivalent into one: the later
// value at the place of the first.
void mergeEquivalentKeys(JSONValue::Object& entries) {
  if (entries.size() < 2) return;
  JSONValue::Object merged;
  merged.reserve(entries.size());  // no reallocation: the views below stay valid
  std::unordered_map<std::string_view, size_t, Text::CanonicalHash, Text::CanonicalEqual> places;
  places.reserve(entries.size());
  for (auto& entry : entries) {
    merged.push_back(std::move(entry));
    auto [place, inserted] = places.emplace(merged.back().first, merged.size() - 1);
    if (!inserted) {
      merged[place->second].second = std::move(merged.back().second);
      merged.pop_back();
    }
  }
  entries = std::move(merged);
}

using Text::isAscii;

// The form in which canonically equivalent texts are equal bytes: `text` itself
// when it is ASCII (always composed, and never composing with a neighbour),
// else its NFC in `storage`. Two texts are canonically equal exactly when
// these forms are equal.
std::string_view composed(std::string_view text, std::string& storage) {
  if (isAscii(text)) return text;
  storage = Text::nfc(text);
  return storage;
}

// The key is composed once, not once for every entry it is held against.
const JSONValue::Object::value_type* findMember(const JSONValue::Object& entries,
                                                std::string_view key) {
  std::string keyStorage, entryStorage;
  const std::string_view wanted = composed(key, keyStorage);
  for (const auto& entry : entries) {
    if (entry.first == key || composed(entry.first, entryStorage) == wanted) return &entry;
  }
  return nullptr;
}

// One member of an object under its key's composed form. `head` holds the
// key's first eight bytes, big-endian and padded with zeros, so that most
// comparisons of a sort settle without reaching into the key itself.
struct ComposedMember {
  uint64_t head;
  std::string_view key;
  const JSONValue* value;
};

uint64_t headOf(std::string_view key) {
  uint64_t head = 0;
  for (size_t i = 0; i < 8; ++i) {
    head = head << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
  }
  return head;
}

// Byte order of the composed keys; the heads agree with it, and keys that
// differ only past their eighth byte or in their length tie on them.
bool keyBefore(const ComposedMember& x, const ComposedMember& y) {
  if (x.head != y.head) return x.head < y.head;
  return x.key < y.key;
}

// Sorts `members` by keyBefore. Large objects go through a radix sort of the
// heads, eight passes at most and none for a byte that all heads share, so
// that their cost grows with their size and not its logarithm; only the few
// members whose heads tie are then compared.
void sortMembers(std::vector<ComposedMember>& members) {
  constexpr size_t kRadixFrom = 256;  // below this the tables cost more than they save
  if (members.size() < kRadixFrom) {
    std::sort(members.begin(), members.end(), keyBefore);
    return;
  }
  std::vector<ComposedMember> spare(members.size());
  for (unsigned shift = 0; shift < 64; shift += 8) {
    std::array<size_t, 257> starts{};
    for (const ComposedMember& m : members) ++starts[((m.head >> shift) & 0xFF) + 1];
    if (std::find(starts.begin() + 1, starts.end(), members.size()) != starts.end()) continue;
    for (size_t d = 1; d < starts.size(); ++d) starts[d] += starts[d - 1];
    for (const ComposedMember& m : members) spare[starts[(m.head >> shift) & 0xFF]++] = m;
    members.swap(spare);
  }
  for (auto run = members.begin(); run != members.end();) {
    const auto end = std::find_if(run + 1, members.end(),
                                  [&](const ComposedMember& m) { return m.head != run->head; });
    if (end - run > 1) std::sort(run, end, keyBefore);
    run = end;
  }
}

// The members of `entries` from `from` on, each key composed once, in the byte
// order of their composed keys. `storage` holds the keys that composing
// changed; it is reserved for them all up front, so the views stay valid.
std::vector<ComposedMember> sortedMembers(const JSONValue::Object& entries, size_t from,
                                          std::vector<std::string>& storage) {
  std::vector<ComposedMember> members;
  members.reserve(entries.size() - from);
  storage.reserve(entries.size() - from);
  for (size_t i = from; i < entries.size(); ++i) {
    const std::string& key = entries[i].first;
    std::string_view form = key;
    if (!isAscii(key)) form = storage.emplace_back(Text::nfc(key));
    members.push_back({.head = headOf(form), .key = form, .value = &entries[i].second});
  }
  sortMembers(members);
  return members;
}

}  // namespace

JSONValue JSONValue::boolean(bool value) {
  JSONValue v;
  v.value_ = value;
  return v;
}

JSONValue JSONValue::number(double value) {
  JSONValue v;
  v.value_ = value;
  return v;
}

JSONValue JSONValue::string(std::string value) {
  JSONValue v;
  v.value_ = std::move(value);
  return v;
}

JSONValue JSONValue::array(Array elements) {
  JSONValue v;
  v.value_ = std::move(elements);
  return v;
}

JSONValue JSONValue::object(Object entries) {
  mergeEquivalentKeys(entries);
  JSONValue v;
  v.value_ = std::move(entries);
  return v;
}

JSONValue::Case JSONValue::kind() const {
  switch (value_.index()) {
    case 1:
      return Case::boolean;
    case 2:
      return Case::number;
    case 3:
      return Case::string;
    case 4:
      return Case::array;
    case 5:
      return Case::object;
    default:
      return Case::null;
  }
}

std::optional<bool> JSONValue::asBool() const {
  if (const bool* b = std::get_if<bool>(&value_)) return *b;
  return std::nullopt;
}

std::optional<double> JSONValue::asNumber() const {
  if (const double* d = std::get_if<double>(&value_)) return *d;
  return std::nullopt;
}

const JSONValue::Array* JSONValue::asArray() const { return std::get_if<Array>(&value_); }

const JSONValue::Object* JSONValue::asObject() const { return std::get_if<Object>(&value_); }

std::optional<std::string> JSONValue::asString() const {
  if (const std::string* s = std::get_if<std::string>(&value_)) return *s;
  return std::nullopt;
}

std::optional<JSONValue> JSONValue::member(std::string_view key) const {
  const Object* entries = asObject();
  if (entries == nullptr) return std::nullopt;
  const auto* entry = findMember(*entries, key);
  if (entry == nullptr) return std::nullopt;
  return entry->second;
}

bool JSONValue::equals(const JSONValue& a, const JSONValue& b) {
  if (a.value_.index() != b.value_.index()) return false;
  switch (a.kind()) {
    case Case::null:
      return true;
    case Case::boolean:
      return std::get<bool>(a.value_) == std::get<bool>(b.value_);
    case Case::number:
      return std::get<double>(a.value_) == std::get<double>(b.value_);
    case Case::string:
      return Text::canonicallyEqual(std::get<std::string>(a.value_),
                                    std::get<std::string>(b.value_));
    case Case::array: {
      const Array& x = std::get<Array>(a.value_);
      const Array& y = std::get<Array>(b.value_);
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        if (!equals(x[i], y[i])) return false;
      }
      return true;
    }
    case Case::object: {
      const Object& x = std::get<Object>(a.value_);
      const Object& y = std::get<Object>(b.value_);
      if (x.size() != y.size()) return false;
      // Objects read or built alike keep their keys in one order: match them
      // in place while the keys are the same bytes.
      size_t i = 0;
      for (; i < x.size() && x[i].first == y[i].first; ++i) {
        if (!equals(x[i].second, y[i].second)) return false;
      }
      if (i == x.size()) return true;
      // The rest in another order: each side's keys composed once and sorted,
      // so that matching them costs k log k, not k^2 look-ups. Keys are unique
      // under canonical equivalence on each side (object() folds them), so
      // their composed forms are unique too, and the two key sets are equal
      // exactly when the sorted forms agree one to one. No key of the rest is
      // equivalent to one matched in place, which both sides share.
      std::vector<std::string> xStorage, yStorage;
      const std::vector<ComposedMember> xs = sortedMembers(x, i, xStorage);
      const std::vector<ComposedMember> ys = sortedMembers(y, i, yStorage);
      for (size_t j = 0; j < xs.size(); ++j) {
        if (xs[j].head != ys[j].head || xs[j].key != ys[j].key) return false;
      }
      for (size_t j = 0; j < xs.size(); ++j) {
        if (!equals(*xs[j].value, *ys[j].value)) return false;
      }
      return true;
    }
  }
  return false;
}

JSONValue JSONValue::fromTree(Json::View tree) {
  // Built on a stack of its own: a document nests as deep as the reader
  // allows, and the caller's thread has a stack of the caller's choosing.
  // Containers are filled depth first, so a container only grows while no
  // member of it is being built.
  // A leaf as it reads; a container empty, with room for its members.
  const auto shell = [](Json::View source) {
    switch (source.kind()) {
      case Json::Value::Kind::object: {
        Object entries;
        entries.reserve(source.size());
        return object(std::move(entries));
      }
      case Json::Value::Kind::array: {
        Array elements;
        elements.reserve(source.size());
        return array(std::move(elements));
      }
      case Json::Value::Kind::boolean:
        return boolean(*source.asBool());
      case Json::Value::Kind::integer:
      case Json::Value::Kind::unsignedInteger:
      case Json::Value::Kind::floating:
        return number(*source.asDouble());
      case Json::Value::Kind::string:
        return string(std::string(*source.asString()));
      case Json::Value::Kind::null:
        break;
    }
    return null();
  };
  struct Frame {
    JSONValue* to;
    Json::View::Members::iterator member, membersEnd;
    Json::View::Elements::iterator element, elementsEnd;
  };
  const auto frameOf = [](Json::View source, JSONValue* to) {
    Frame frame{to, {}, {}, {}, {}};
    if (source.isObject()) {
      const Json::View::Members members = source.members();
      frame.member = members.begin();
      frame.membersEnd = members.end();
    } else {
      const Json::View::Elements elements = source.elements();
      frame.element = elements.begin();
      frame.elementsEnd = elements.end();
    }
    return frame;
  };

  JSONValue root = shell(tree);
  std::vector<Frame> stack;
  // Records nest a few levels: one allocation serves most of them.
  stack.reserve(8);
  // Moves the frames: the one in hand is left alone after.
  const auto descend = [&stack, &frameOf](Json::View source, JSONValue* built) {
    if (source.isObject() || source.isArray()) stack.push_back(frameOf(source, built));
  };
  descend(tree, &root);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (Object* entries = std::get_if<Object>(&frame.to->value_)) {
      if (!(frame.member != frame.membersEnd)) {
        // Keys read from text may repeat, and distinct keys may still be
        // canonically equivalent; fold both, as object() does.
        mergeEquivalentKeys(*entries);
        stack.pop_back();
        continue;
      }
      const auto [key, value] = *frame.member;
      ++frame.member;
      descend(value, &entries->emplace_back(key, shell(value)).second);
    } else if (!(frame.element != frame.elementsEnd)) {
      stack.pop_back();
    } else {
      const Json::View element = *frame.element;
      ++frame.element;
      descend(element, &std::get<Array>(frame.to->value_).emplace_back(shell(element)));
    }
  }
  return root;
}

Json::Value JSONValue::toTree() const {
  switch (kind()) {
    case Case::null:
      return Json::Value();
    case Case::boolean:
      return std::get<bool>(value_);
    case Case::number:
      return std::get<double>(value_);
    case Case::string:
      return std::get<std::string>(value_);
    case Case::array: {
      Json::Value::Array elements;
      elements.reserve(std::get<Array>(value_).size());
      for (const JSONValue& element : std::get<Array>(value_)) elements.push_back(element.toTree());
      return Json::Value(std::move(elements));
    }
    case Case::object: {
      Json::Value::Object members;
      members.reserve(std::get<Object>(value_).size());
      for (const auto& [key, value] : std::get<Object>(value_)) {
        members.emplace_back(key, value.toTree());
      }
      return Json::Value(std::move(members));
    }
  }
  return Json::Value();
}

bool JSONValue::write(Json::Writer& writer) const {
  const auto writeOne = [](Json::Writer& w, const JSONValue& v) { return v.write(w); };
  switch (kind()) {
    case Case::null:
      writer.null();
      return true;
    case Case::boolean:
      writer.boolean(std::get<bool>(value_));
      return true;
    case Case::number:
      return writer.number(std::get<double>(value_));
    case Case::string:
      return writer.string(std::get<std::string>(value_));
    case Case::array:
      return writer.array(std::get<Array>(value_), writeOne);
    case Case::object:
      // Keys are unique byte for byte (they are even under canonical
      // equivalence), as the writer needs them to be.
      return writer.object(std::get<Object>(value_), writeOne);
  }
  return true;
}

}  // namespace tracemark
