#include "TracemarkCore/sync/SharedEntryRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "TracemarkCore/platform/IdTable.h"
#include "TracemarkCore/platform/Immortal.h"
#include "TracemarkCore/sync/SharedMerge.h"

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
      for (const auto& [key, member] : *value.asObject()) {
        members.emplace_back(Text::nfc(key), &member);
      }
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

// Where an identity's first element stands in base and A, whether B holds it
// and whether the result holds it yet.
struct Identity {
  ListPosition base = kNoPosition;
  ListPosition a = kNoPosition;
  bool inB = false;
  bool placed = false;
};

// The walk that mergeItems describes: B in order, then what only A holds.
// Each identity is decided from its first element in base and A and from the
// element the walk is at. Identities are small numbers from
// `numbering.number(element)`, handed out on first sight; where
// `numbering.same(x, y)` is cheap it spares most table look-ups (see below).
template <class T, class Numbering, class Equal>
std::vector<T> mergeLists(const std::vector<T>& base, const std::vector<T>& a,
                          const std::vector<T>& b, Numbering& numbering, Equal equal) {
  std::vector<Identity> ids;
  ids.reserve(std::max({base.size(), a.size(), b.size()}));
  const auto numberOf = [&](const T& element) {
    const ListPosition n = numbering.number(element);
    if (n == ids.size()) ids.emplace_back();
    return n;
  };
  // The number of `element`, at `i` in its list. Lists edited lightly stay
  // aligned with the one before them (`reference`, whose elements have the
  // numbers `known`), give or take a shift, so an element usually has the
  // identity of the reference element facing it and needs no look-up; after
  // a look-up the shift follows the reference's first element of that
  // identity, so inserts and deletions upset it only once.
  const auto numberAlong = [&](const T& element, size_t i, const std::vector<T>& reference,
                               const std::vector<ListPosition>& known,
                               ListPosition Identity::*first, ptrdiff_t& shift) {
    const size_t j = i + static_cast<size_t>(shift);  // wraps past the end when negative
    if (j < reference.size() && numbering.same(element, reference[j])) return known[j];
    const ListPosition n = numberOf(element);
    const ListPosition at = ids[n].*first;
    if (at != kNoPosition) shift = static_cast<ptrdiff_t>(at) - static_cast<ptrdiff_t>(i);
    return n;
  };

  std::vector<ListPosition> baseNumbers(base.size());
  for (size_t i = 0; i < base.size(); ++i) {
    baseNumbers[i] = numberOf(base[i]);
    Identity& id = ids[baseNumbers[i]];
    if (id.base == kNoPosition) id.base = static_cast<ListPosition>(i);
  }
  std::vector<ListPosition> aNumbers(a.size());
  ptrdiff_t shift = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    aNumbers[i] = numberAlong(a[i], i, base, baseNumbers, &Identity::base, shift);
    Identity& id = ids[aNumbers[i]];
    if (id.a == kNoPosition) id.a = static_cast<ListPosition>(i);
  }

  // True when the walked `element` is the base version of its identity.
  const auto unchanged = [&](const Identity& id, const T& element) {
    return id.base != kNoPosition && equal(element, base[id.base]);
  };
  // Each pick is copied as soon as it is made, while it is still in cache;
  // moving the result when A adds more than B dropped is rare and cheap.
  std::vector<T> merged;
  merged.reserve(std::max(a.size(), b.size()));
  shift = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const T& element = b[i];
    Identity& id = ids[numberAlong(element, i, a, aNumbers, &Identity::a, shift)];
    id.inB = true;
    // The first of B's elements to give a candidate decided the identity, so
    // the later ones of it (B may hold many) need no comparison: A's element
    // is weighed against base at most once a merge.
    if (id.placed) continue;
    const T* candidate = nullptr;
    if (id.a != kNoPosition) {
      // A left it as it was: B's version; A changed it (or both added it): A's.
      // Where the two sides hold equal items either is that answer, and base
      // need not be read, which spares a third of the memory a merge reads.
      const T& theirs = a[id.a];
      candidate = equal(theirs, element) || unchanged(id, theirs) ? &element : &theirs;
    } else if (!unchanged(id, element)) {
      candidate = &element;  // B changed what A deleted, or B added it
    }
    if (candidate) {
      merged.push_back(*candidate);
      id.placed = true;
    }
  }
  for (size_t i = 0; i < a.size(); ++i) {
    Identity& id = ids[aNumbers[i]];
    if (id.inB || id.placed || unchanged(id, a[i])) continue;
    merged.push_back(a[i]);
    id.placed = true;
  }
  return merged;
}

// Items by id, in a flat table; comparing two ids is cheap.
struct ItemNumbering {
  IdTable<ListIndex> table;
  ListPosition next = 0;

  ListPosition number(const Item& item) {
    ListIndex& n = table[item.id];
    if (!n) n.at = next++;
    return n.at;
  }
  static bool same(const Item& x, const Item& y) { return x.id == y.id; }
};

// Records by recordKey. Telling whether two records share one costs as much as
// looking it up, so every record is looked up.
struct RecordNumbering {
  std::unordered_map<RecordKey, ListPosition> table;

  ListPosition number(const JSONValue& record) {
    return table.try_emplace(recordKey(record), static_cast<ListPosition>(table.size()))
        .first->second;
  }
  static bool same(const JSONValue&, const JSONValue&) { return false; }
};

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
  ItemNumbering numbering{.table = IdTable<ListIndex>(std::max({base.size(), a.size(), b.size()}))};
  return mergeLists(base, a, b, numbering, Item::equals);
}

std::vector<JSONValue> mergeRecords(const std::vector<JSONValue>& base,
                                    const std::vector<JSONValue>& a,
                                    const std::vector<JSONValue>& b) {
  RecordNumbering numbering;
  numbering.table.reserve(std::max({base.size(), a.size(), b.size()}));
  return mergeLists(base, a, b, numbering, JSONValue::equals);
}

std::optional<std::vector<JSONValue>> mergeOptionalRecords(
    const std::optional<std::vector<JSONValue>>& base,
    const std::optional<std::vector<JSONValue>>& a,
    const std::optional<std::vector<JSONValue>>& b) {
  static const Immortal<std::vector<JSONValue>> none;
  std::vector<JSONValue> merged =
      mergeRecords(base ? *base : *none, a ? *a : *none, b ? *b : *none);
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
    } else if (!was && othersItem(item)) {
      // A member adds marks in their own name only: a new mark carrying
      // another account would be one that account could be blamed for and
      // that its maker could then no longer change.
      item.by = std::string(me);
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
  // What hides part of a shot (a redaction, a filled box) counts as nobody's
  // mark, whoever drew it.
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
