#include "TracemarkCore/projects/SharedEntryRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "TracemarkCore/platform/IdTable.h"
#include "TracemarkCore/projects/SharedMerge.h"

namespace tracemark::SharedEntryRules {
namespace {

// ---- Whole-value keys

void appendText(std::string& out, std::string_view text) {
  // Length-prefixed, so no byte of a string needs escaping and no string can
  // run into what follows it.
  const std::string composed = Text::nfc(text);
  out += 's';
  out += std::to_string(composed.size());
  out += ':';
  out += composed;
}

void appendNumber(std::string& out, double value) {
  out += 'd';
  if (std::isnan(value)) {
    out += "nan";
  } else {
    char digits[32];
    // -0 equals 0, so both take one text.
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value + 0.0);
    out.append(digits, r.ptr);
  }
  out += ';';
}

// A text form of `value` in which values equal under JSONValue::equals give
// equal texts: strings and keys composed, object members in key order.
void appendValue(std::string& out, const JSONValue& value) {
  switch (value.kind()) {
    case JSONValue::Case::null:
      out += 'n';
      return;
    case JSONValue::Case::boolean:
      out += *value.asBool() ? 't' : 'f';
      return;
    case JSONValue::Case::number:
      appendNumber(out, *value.asNumber());
      return;
    case JSONValue::Case::string:
      appendText(out, *value.asString());
      return;
    case JSONValue::Case::array:
      out += '[';
      for (const JSONValue& element : *value.asArray()) appendValue(out, element);
      out += ']';
      return;
    case JSONValue::Case::object: {
      // Keys are unique under canonical equivalence, so their composed forms
      // order the members without ties.
      std::vector<std::pair<std::string, const JSONValue*>> members;
      for (const auto& [key, member] : *value.asObject()) members.emplace_back(key, &member);
      for (auto& member : members) member.first = Text::nfc(member.first);
      std::sort(members.begin(), members.end(),
                [](const auto& x, const auto& y) { return x.first < y.first; });
      out += '{';
      for (const auto& [key, member] : members) {
        appendText(out, key);
        appendValue(out, *member);
      }
      out += '}';
      return;
    }
  }
}

// ---- The three-way merge

// Where an identity's first element stands in each list, and whether the
// result holds it yet.
struct Identity {
  ListPosition base = kNoPosition;
  ListPosition a = kNoPosition;
  ListPosition b = kNoPosition;
  bool placed = false;
};

// The identities of three lists as small numbers, with the first position of
// each in each list. `number(element)` gives an element's identity number,
// handing out the next one on first sight.
template <class T>
struct Identities {
  std::vector<Identity> table;
  std::vector<ListPosition> base, a, b;  // the number of each element

  template <class Number>
  Identities(const std::vector<T>& baseList, const std::vector<T>& aList,
             const std::vector<T>& bList, Number number) {
    index(baseList, base, &Identity::base, number);
    index(aList, a, &Identity::a, number);
    index(bList, b, &Identity::b, number);
  }

  template <class Number>
  void index(const std::vector<T>& list, std::vector<ListPosition>& numbers,
             ListPosition Identity::*first, Number& number) {
    numbers.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      const ListPosition n = number(list[i]);
      if (n == table.size()) table.emplace_back();
      if (table[n].*first == kNoPosition) table[n].*first = static_cast<ListPosition>(i);
      numbers.push_back(n);
    }
  }
};

// The walk that mergeItems describes, over identity numbers: B in order, then
// what only A holds. Each identity is decided from its first element in base
// and A, and from the element the walk is at.
template <class T, class Equal>
std::vector<T> mergeLists(const std::vector<T>& base, const std::vector<T>& a,
                          const std::vector<T>& b, Identities<T>& ids, Equal equal) {
  // True when the walked `element` is the base version of its identity.
  const auto unchanged = [&](const Identity& id, const T& element) {
    return id.base != kNoPosition && equal(element, base[id.base]);
  };
  std::vector<T> merged;
  merged.reserve(std::max(a.size(), b.size()));
  for (size_t i = 0; i < b.size(); ++i) {
    Identity& id = ids.table[ids.b[i]];
    const T* candidate = nullptr;
    if (id.a != kNoPosition) {
      // A left it as it was: B's version; A changed it (or both added it): A's.
      candidate = unchanged(id, a[id.a]) ? &b[i] : &a[id.a];
    } else if (!unchanged(id, b[i])) {
      candidate = &b[i];  // B changed what A deleted, or B added it
    }
    if (candidate && !id.placed) {
      merged.push_back(*candidate);
      id.placed = true;
    }
  }
  for (size_t i = 0; i < a.size(); ++i) {
    Identity& id = ids.table[ids.a[i]];
    if (id.b != kNoPosition || id.placed || unchanged(id, a[i])) continue;
    merged.push_back(a[i]);
    id.placed = true;
  }
  return merged;
}

// The author the edit rules see: `by`, else the owner.
std::string_view authorOf(const Item& item, std::string_view owner) {
  return item.by ? std::string_view(*item.by) : owner;
}

}  // namespace

RecordKey recordKey(const JSONValue& record) {
  if (record.kind() == JSONValue::Case::object) {
    if (std::optional<JSONValue> id = record.member("id")) {
      if (std::optional<std::string> text = id->asString()) {
        return RecordKey{.kind = RecordKey::Kind::id, .text = Text::nfc(*text)};
      }
    }
  }
  RecordKey key{.kind = RecordKey::Kind::value, .text = {}};
  appendValue(key.text, record);
  return key;
}

std::vector<Item> mergeItems(const std::vector<Item>& base, const std::vector<Item>& a,
                             const std::vector<Item>& b) {
  IdTable<ListIndex> numbers(std::max({base.size(), a.size(), b.size()}));
  ListPosition next = 0;
  Identities<Item> ids(base, a, b, [&](const Item& item) {
    ListIndex& n = numbers[item.id];
    if (!n) n.at = next++;
    return n.at;
  });
  return mergeLists(base, a, b, ids, Item::equals);
}

std::vector<JSONValue> mergeRecords(const std::vector<JSONValue>& base,
                                    const std::vector<JSONValue>& a,
                                    const std::vector<JSONValue>& b) {
  std::unordered_map<RecordKey, ListPosition> numbers;
  numbers.reserve(std::max({base.size(), a.size(), b.size()}));
  Identities<JSONValue> ids(base, a, b, [&](const JSONValue& record) {
    return numbers.try_emplace(recordKey(record), static_cast<ListPosition>(numbers.size()))
        .first->second;
  });
  return mergeLists(base, a, b, ids, JSONValue::equals);
}

std::optional<std::vector<JSONValue>> mergeOptionalRecords(
    const std::optional<std::vector<JSONValue>>& base,
    const std::optional<std::vector<JSONValue>>& a,
    const std::optional<std::vector<JSONValue>>& b) {
  static const std::vector<JSONValue> none;
  std::vector<JSONValue> merged =
      mergeRecords(base.value_or(none), a.value_or(none), b.value_or(none));
  if (merged.empty()) return std::nullopt;
  return merged;
}

bool canEdit(const Item& item, std::string_view me, bool restricted, std::string_view owner) {
  return !restricted || Text::canonicallyEqual(me, owner) ||
         Text::canonicallyEqual(authorOf(item, owner), me);
}

Edits applyEdits(const std::vector<Item>& previous, const std::vector<Item>& edited,
                 std::string_view me, bool restricted, std::string_view owner) {
  IdTable<ListIndex> before(previous.size());
  for (size_t i = 0; i < previous.size(); ++i) {
    ListIndex& first = before[previous[i].id];
    if (!first) first.at = static_cast<ListPosition>(i);
  }
  const auto previousOf = [&](const Item& item) -> const Item* {
    const ListIndex* at = before.find(item.id);
    return at && *at ? &previous[at->at] : nullptr;
  };

  Edits out{.items = edited, .changed = false};
  for (Item& item : out.items) {
    if (!item.by && !previousOf(item)) item.by = std::string(me);
  }
  if (!restricted || Text::canonicallyEqual(me, owner)) return out;

  const auto othersItem = [&](const Item& item) {
    return !Text::canonicallyEqual(authorOf(item, owner), me);
  };
  IdTable<bool> held(out.items.size());
  for (Item& item : out.items) {
    held[item.id] = true;
    const Item* was = previousOf(item);
    if (was && othersItem(*was) && !Item::equals(item, *was)) {
      item = *was;
      out.changed = true;
    }
  }

  // Deleted items of other authors come back at their previous index. Each
  // goes in at min(index, length so far), which is past every earlier one (the
  // indices rise, and so does the length), so none moves another already back
  // and the whole list is built in one pass instead of shifting it each time.
  struct Restore {
    size_t at;
    const Item* item;
  };
  std::vector<Restore> restores;
  for (size_t i = 0; i < previous.size(); ++i) {
    const Item& was = previous[i];
    if (!othersItem(was)) continue;
    bool& present = held[was.id];
    if (present) continue;
    present = true;
    restores.push_back({std::min(i, out.items.size() + restores.size()), &was});
  }
  if (restores.empty()) return out;
  out.changed = true;
  std::vector<Item> items;
  items.reserve(out.items.size() + restores.size());
  size_t kept = 0;
  for (const Restore& restore : restores) {
    while (items.size() < restore.at) items.push_back(std::move(out.items[kept++]));
    items.push_back(*restore.item);
  }
  while (kept < out.items.size()) items.push_back(std::move(out.items[kept++]));
  out.items = std::move(items);
  return out;
}

bool isMarkByAnyOf(const Item& item, const Accounts& accounts, std::string_view defaultAuthor) {
  // What hides part of a shot is never anyone's mark, so a filter by author
  // can never lift a redaction.
  if (item.kind == ItemKind::redaction || item.isFilledBox()) return false;
  return accounts.count(item.by ? *item.by : std::string(defaultAuthor)) > 0;
}

bool authorMatch(const AuthorCheck& check) {
  if (check.veto) return false;
  if (check.override) return true;
  if (check.restriction.value_or(0) == 0) return true;
  if (!check.first || !check.second) return false;
  return Text::canonicallyEqual(*check.first, *check.second);
}

std::optional<ShotSource> shareableSource(const ShotSource& source, bool include) {
  if (!include) return std::nullopt;
  ShotSource shared = source;
  shared.url = SharedMerge::cleanURL(source.url);
  if (source.isPrivate.value_or(false)) {
    shared.window.reset();
    shared.url.reset();
    shared.page.reset();
    shared.about.reset();
  }
  return shared;
}

}  // namespace tracemark::SharedEntryRules
