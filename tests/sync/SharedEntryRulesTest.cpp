#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TracemarkCore/sync/SharedEntryRules.h"
#include "document/DocumentTestSupport.h"
#include "document/JSONValueModel.h"

namespace tracemark::SharedEntryRules {
namespace {

using testing::id;
using testing::idNumbers;
using Items = std::vector<Item>;
using Numbers = std::vector<int>;
constexpr std::nullopt_t none = std::nullopt;

// Item n, drawn by `by`; `version` stands for its edits.
Item mark(uint8_t n, std::optional<std::string> by = none, int64_t version = 0,
          ItemKind kind = ItemKind::arrow) {
  Item item = testing::item(n, kind);
  item.by = std::move(by);
  item.color = version;
  return item;
}

// Item n in the version `version`, as found at its place in `items`.
::testing::AssertionResult holds(const Items& items, uint8_t n, int64_t version) {
  for (const Item& item : items) {
    if (item.id == id(n)) {
      if (item.color == version) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << "item " << int(n) << " is version " << item.color;
    }
  }
  return ::testing::AssertionFailure() << "item " << int(n) << " is missing";
}

TEST(SharedEntryRulesTest, MergeItemsCases) {
  struct Case {
    const char* name;
    Items base, a, b;
    Numbers order;  // ids of the result
    std::vector<std::pair<uint8_t, int64_t>> versions;
  } cases[] = {
      {"all empty", {}, {}, {}, {}, {}},
      {"each side added one", {}, {mark(1)}, {mark(2)}, {2, 1}, {}},
      {"deleted in A, unchanged in B", {mark(1)}, {}, {mark(1)}, {}, {}},
      {"deleted in B, unchanged in A", {mark(1)}, {mark(1)}, {}, {}, {}},
      // The change survives in B's version and at B's place.
      {"deleted in A, changed in B",
       {mark(1), mark(2)},
       {mark(2)},
       {mark(1, none, 5), mark(2)},
       {1, 2},
       {{1, 5}}},
      // The survivor of A stands after all of B's items.
      {"deleted in B, changed in A",
       {mark(1), mark(2)},
       {mark(1, none, 5), mark(2)},
       {mark(2)},
       {2, 1},
       {{1, 5}}},
      {"changed on both sides: A's version at B's place",
       {mark(1), mark(2)},
       {mark(2), mark(1, none, 7)},
       {mark(1, none, 8), mark(2)},
       {1, 2},
       {{1, 7}}},
      {"the same change on both sides",
       {mark(1)},
       {mark(1, none, 5)},
       {mark(1, none, 5)},
       {1},
       {{1, 5}}},
      {"changed in B only", {mark(1)}, {mark(1)}, {mark(1, none, 3)}, {1}, {{1, 3}}},
      {"added on both sides with one id",
       {},
       {mark(1, none, 1)},
       {mark(1, none, 2)},
       {1},
       {{1, 1}}},
      {"unchanged on both sides", {mark(1)}, {mark(1)}, {mark(1)}, {1}, {{1, 0}}},
      // The first element of B that yields a candidate places the id.
      {"id twice in B, the second a change",
       {mark(1)},
       {},
       {mark(1), mark(1, none, 4)},
       {1},
       {{1, 4}}},
      {"id twice in B, A unchanged",
       {mark(1)},
       {mark(1)},
       {mark(1, none, 2), mark(1, none, 3)},
       {1},
       {{1, 2}}},
      // A is compared through its first element with the id.
      {"id twice in A", {mark(1)}, {mark(1, none, 6), mark(1)}, {mark(1)}, {1}, {{1, 6}}},
  };
  for (const Case& c : cases) {
    const Items merged = mergeItems(c.base, c.a, c.b);
    EXPECT_EQ(idNumbers(merged), c.order) << c.name;
    for (const auto& [n, version] : c.versions) EXPECT_TRUE(holds(merged, n, version)) << c.name;
  }
}

// A small deterministic generator for the property tests.
struct Dice {
  uint64_t state;
  uint64_t roll(uint64_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % n;
  }
};

// Each side edits its own share of the entries (changes, deletions, additions):
// whatever one side did to entries the other left alone is in the result.
TEST(SharedEntryRulesTest, MergeItemsLosesNothingOfEitherSide) {
  for (uint64_t seed = 1; seed <= 50; ++seed) {
    Dice dice{seed};
    Items base;
    for (uint8_t n = 1; n <= 60; ++n) base.push_back(mark(n));
    Items a, b;
    // owner[n]: 0 untouched, 1 A's to edit, 2 B's; fate: 0 keep, 1 change, 2 delete.
    std::vector<int> owner(256), fate(256);
    for (const Item& item : base) {
      const int n = item.id.bytes[15];
      owner[n] = static_cast<int>(dice.roll(3));
      fate[n] = owner[n] == 0 ? 0 : static_cast<int>(dice.roll(3));
      const int64_t aVersion = owner[n] == 1 && fate[n] == 1 ? 10 : 0;
      const int64_t bVersion = owner[n] == 2 && fate[n] == 1 ? 20 : 0;
      if (!(owner[n] == 1 && fate[n] == 2)) a.push_back(mark(uint8_t(n), none, aVersion));
      if (!(owner[n] == 2 && fate[n] == 2)) b.push_back(mark(uint8_t(n), none, bVersion));
    }
    const uint64_t addedByA = dice.roll(5);
    const uint64_t addedByB = dice.roll(5);
    // Additions go anywhere, and each side moves a few entries.
    const auto insertAnywhere = [&](Items& list, const Item& item) {
      list.insert(list.begin() + static_cast<ptrdiff_t>(dice.roll(list.size() + 1)), item);
    };
    for (uint8_t k = 0; k < addedByA; ++k) insertAnywhere(a, mark(uint8_t(100 + k), none, 11));
    for (uint8_t k = 0; k < addedByB; ++k) insertAnywhere(b, mark(uint8_t(200 + k), none, 21));
    for (Items* list : {&a, &b}) {
      for (int moves = 0; moves < 3 && !list->empty(); ++moves) {
        const auto from = list->begin() + static_cast<ptrdiff_t>(dice.roll(list->size()));
        const Item moved = *from;
        list->erase(from);
        insertAnywhere(*list, moved);
      }
    }

    const Items merged = mergeItems(base, a, b);
    for (int n = 1; n <= 60; ++n) {
      const bool deleted = fate[n] == 2;
      const int64_t version = fate[n] == 1 ? (owner[n] == 1 ? 10 : 20) : 0;
      if (deleted) {
        EXPECT_EQ(std::count_if(merged.begin(), merged.end(),
                                [&](const Item& i) { return i.id == id(uint8_t(n)); }),
                  0)
            << "seed " << seed << " item " << n;
      } else {
        EXPECT_TRUE(holds(merged, uint8_t(n), version)) << "seed " << seed;
      }
    }
    for (const Item& added : a) {
      if (added.color == 11) {
        EXPECT_TRUE(holds(merged, added.id.bytes[15], 11));
      }
    }
    for (const Item& added : b) {
      if (added.color == 21) {
        EXPECT_TRUE(holds(merged, added.id.bytes[15], 21));
      }
    }
    // Each id once, B's entries first and in B's order.
    Numbers ids = idNumbers(merged);
    Numbers fromB;
    for (int n : idNumbers(b)) {
      if (std::find(ids.begin(), ids.end(), n) != ids.end()) fromB.push_back(n);
    }
    EXPECT_EQ(Numbers(ids.begin(), ids.begin() + static_cast<ptrdiff_t>(fromB.size())), fromB)
        << "seed " << seed;
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "seed " << seed;
  }
}

JSONValue object(JSONValue::Object entries) { return JSONValue::object(std::move(entries)); }
JSONValue text(const char* s) { return JSONValue::string(s); }
JSONValue number(double d) { return JSONValue::number(d); }

TEST(SharedEntryRulesTest, RecordKeys) {
  const RecordKey byId = recordKey(object({{"id", text("r1")}, {"v", number(1)}}));
  EXPECT_EQ(byId, (RecordKey{.kind = RecordKey::Kind::id, .text = "r1"}));
  // Equivalent ids name one record.
  EXPECT_EQ(recordKey(object({{"id", text("caf\u00e9")}})),
            recordKey(object({{"id", text("cafe\u0301")}, {"x", number(2)}})));

  struct Case {
    const char* name;
    JSONValue a, b;
    bool same;
  } cases[] = {
      {"key order", object({{"a", number(1)}, {"b", number(2)}}),
       object({{"b", number(2)}, {"a", number(1)}}), true},
      {"zero and minus zero", JSONValue::array({number(0.0)}), JSONValue::array({number(-0.0)}),
       true},
      {"equivalent strings", JSONValue::array({text("\u00e9")}),
       JSONValue::array({text("e\u0301")}), true},
      {"equivalent keys", object({{"\u00e9", number(1)}}), object({{"e\u0301", number(1)}}), true},
      {"number and text", number(1), text("1"), false},
      {"boolean and number", JSONValue::boolean(true), number(1), false},
      {"null and empty text", JSONValue::null(), text(""), false},
      {"element order", JSONValue::array({number(1), number(2)}),
       JSONValue::array({number(2), number(1)}), false},
      {"string boundaries", JSONValue::array({text("ab")}),
       JSONValue::array({text("a"), text("b")}), false},
      {"nesting", JSONValue::array({JSONValue::array({}), number(1)}),
       JSONValue::array({JSONValue::array({number(1)})}), false},
      {"numeric id is a value", object({{"id", number(1)}}), object({{"id", number(1.0)}}), true},
  };
  for (const Case& c : cases) {
    const RecordKey a = recordKey(c.a);
    const RecordKey b = recordKey(c.b);
    EXPECT_EQ(a.kind, RecordKey::Kind::value) << c.name;
    EXPECT_EQ(a == b, c.same) << c.name;
  }
}

TEST(SharedEntryRulesTest, MergeRecords) {
  const JSONValue plain = object({{"v", number(1)}});
  const JSONValue edited = object({{"v", number(2)}});
  using Records = std::vector<JSONValue>;

  EXPECT_EQ(mergeRecords({}, {plain}, {plain}), (Records{plain}));
  // A value edited in A is a new entry there and a deletion of the old one.
  EXPECT_EQ(mergeRecords({plain}, {edited}, {plain}), (Records{edited}));
  EXPECT_EQ(mergeRecords({plain}, {plain}, {edited}), (Records{edited}));

  // An "id" that is a number does not identify: two different records stay.
  const JSONValue oneA = object({{"id", number(1)}, {"v", text("a")}});
  const JSONValue oneB = object({{"id", number(1)}, {"v", text("b")}});
  EXPECT_EQ(mergeRecords({}, {oneA}, {oneB}), (Records{oneB, oneA}));

  // Records with a string id merge as items do: A's change wins.
  const JSONValue r = object({{"id", text("r")}, {"v", number(0)}});
  const JSONValue rA = object({{"id", text("r")}, {"v", number(1)}});
  const JSONValue rB = object({{"id", text("r")}, {"v", number(2)}});
  EXPECT_EQ(mergeRecords({r}, {rA}, {rB}), (Records{rA}));
  EXPECT_EQ(mergeRecords({r}, {r}, {}), (Records{}));

  // An id crafted to read like another record's whole-value key stays a
  // separate entry, so the other record is neither replaced nor deleted.
  const JSONValue crafted = object({{"id", JSONValue::string(recordKey(plain).text)}});
  EXPECT_NE(recordKey(crafted), recordKey(plain));
  EXPECT_EQ(mergeRecords({}, {crafted}, {plain}), (Records{plain, crafted}));
  EXPECT_EQ(mergeRecords({plain}, {crafted}, {plain}), (Records{crafted}));
}

// ---- Merges against a plain model

// The merge as its steps read, with a scan for every look-up: the first
// element of an identity in a list is found by walking the list, and every
// comparison the steps name is made where they name it.
template <class T, class KeyOf, class Equal>
std::vector<T> plainMerge(const std::vector<T>& base, const std::vector<T>& a,
                          const std::vector<T>& b, KeyOf keyOf, Equal equal) {
  using Key = decltype(keyOf(std::declval<const T&>()));
  const auto firstOf = [&](const std::vector<T>& list, const Key& key) -> const T* {
    for (const T& element : list) {
      if (keyOf(element) == key) return &element;
    }
    return nullptr;
  };
  std::vector<T> merged;
  std::vector<Key> placed;
  const auto place = [&](const T& element, const Key& key) {
    if (std::find(placed.begin(), placed.end(), key) != placed.end()) return;
    merged.push_back(element);
    placed.push_back(key);
  };
  for (const T& element : b) {
    const Key key = keyOf(element);
    const T* theirs = firstOf(a, key);
    const T* was = firstOf(base, key);
    if (theirs != nullptr) {
      // A left it as it was, or holds what B holds: B's version; else A's.
      const bool bs = equal(*theirs, element) || (was != nullptr && equal(*theirs, *was));
      place(bs ? element : *theirs, key);
    } else if (was == nullptr || !equal(element, *was)) {
      place(element, key);
    }
  }
  for (const T& element : a) {
    const Key key = keyOf(element);
    if (firstOf(b, key) != nullptr) continue;
    const T* was = firstOf(base, key);
    if (was != nullptr && equal(element, *was)) continue;
    place(element, key);
  }
  return merged;
}

// A record of one of a few identities: an "id" text (with several spellings),
// an "id" that is a number, no "id", or a value that is no object.
JSONValue randomRecord(testing::RandomJSON& random) {
  switch (random.below(6)) {
    case 0:
    case 1:
    case 2: {
      JSONValue::Object entries = *random.object(2).asObject();
      const auto at = entries.begin() + static_cast<ptrdiff_t>(random.below(entries.size() + 1));
      entries.insert(at, {"id", JSONValue::string(random.text())});
      return JSONValue::object(std::move(entries));
    }
    case 3:
      return object(
          {{"id", number(static_cast<double>(random.below(2)))}, {random.text(), random.value(1)}});
    case 4:
      return random.object(2);
    default:
      return random.value(2);
  }
}

// Three lists drawn from a few records, so identities repeat within each
// list and across them: reordered and respelled twins of the records, now
// and then changed, and now and then a record of no one else's.
struct RecordLists {
  std::vector<JSONValue> base, a, b;
};

RecordLists randomRecordLists(testing::RandomJSON& random) {
  std::vector<JSONValue> pool;
  for (size_t n = 1 + random.below(5); n > 0; --n) pool.push_back(randomRecord(random));
  const auto list = [&](size_t most, size_t changeOneIn) {
    std::vector<JSONValue> records;
    for (size_t n = random.below(most + 1); n > 0; --n) {
      if (random.chance(8)) {
        records.push_back(randomRecord(random));
      } else {
        const JSONValue& record = pool[random.below(pool.size())];
        records.push_back(random.chance(3) ? record : random.twin(record, changeOneIn));
      }
    }
    return records;
  };
  RecordLists lists;
  lists.base = list(5, 0);
  lists.a = list(7, 4);
  lists.b = list(7, 4);
  return lists;
}

TEST(SharedEntryRulesTest, MergeRecordsAgreesWithAPlainModel) {
  testing::RandomJSON random(4141);
  const auto keyOf = [](const JSONValue& record) { return recordKey(record); };
  size_t kept = 0;
  for (int round = 0; round < 8000; ++round) {
    const RecordLists lists = randomRecordLists(random);
    const std::vector<JSONValue> merged = mergeRecords(lists.base, lists.a, lists.b);
    const std::vector<JSONValue> expected =
        plainMerge(lists.base, lists.a, lists.b, keyOf, testing::plainEquals);
    ASSERT_EQ(merged.size(), expected.size()) << "round " << round;
    for (size_t i = 0; i < merged.size(); ++i) {
      // The very record the model picks, in its spelling, not just an equal one.
      ASSERT_TRUE(testing::identical(merged[i], expected[i])) << "round " << round << " at " << i;
    }
    kept += merged.size();
  }
  EXPECT_GT(kept, 8000u);
}

TEST(SharedEntryRulesTest, MergeItemsAgreesWithAPlainModel) {
  testing::RandomJSON random(4242);
  const auto keyOf = [](const Item& item) { return item.id; };
  // Items whose one text may be respelled, so that equal items may differ in
  // bytes and the model's pick shows.
  const auto randomItem = [&] {
    Item item = mark(static_cast<uint8_t>(1 + random.below(4)), none,
                     static_cast<int64_t>(random.below(3)));
    item.string = random.chance(2) ? "caf\u00e9" : "cafe\u0301";
    return item;
  };
  const auto list = [&](size_t most) {
    Items items;
    for (size_t n = random.below(most + 1); n > 0; --n) items.push_back(randomItem());
    return items;
  };
  const auto bytes = [](const Items& items) {
    const Outcome<std::string> text = Json::encode(items, Json::EncodeOptions{});
    EXPECT_TRUE(text.ok());
    return text.ok() ? *text : std::string();
  };
  for (int round = 0; round < 20000; ++round) {
    const Items base = list(4), a = list(6), b = list(6);
    ASSERT_EQ(bytes(mergeItems(base, a, b)), bytes(plainMerge(base, a, b, keyOf, Item::equals)))
        << "round " << round;
  }
}

TEST(SharedEntryRulesTest, MergeOptionalRecords) {
  const JSONValue r = object({{"id", text("r")}});
  using Records = std::vector<JSONValue>;
  EXPECT_EQ(mergeOptionalRecords(none, none, none), none);
  EXPECT_EQ(mergeOptionalRecords(Records{r}, Records{}, Records{r}), none);
  EXPECT_EQ(mergeOptionalRecords(none, Records{r}, none), (Records{r}));
}

TEST(SharedEntryRulesTest, CanEdit) {
  struct Case {
    const char* name;
    std::optional<std::string> by;
    const char* me;
    bool restricted;
    bool expected;
  } cases[] = {
      {"open project, other's item", "bo", "ana", false, true},
      {"open project, owner's item", none, "ana", false, true},
      {"owner on another's item", "bo", "olga", true, true},
      {"member on own item", "ana", "ana", true, true},
      {"member on own item, other form", "Jo\u0308rg", "J\u00f6rg", true, true},
      {"member on another's item", "bo", "ana", true, false},
      {"member on an item without author", none, "ana", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(canEdit(mark(1, c.by), c.me, c.restricted, "olga"), c.expected) << c.name;
  }
}

TEST(SharedEntryRulesTest, ApplyEditsExamples) {
  const Item x = mark(1, "bo");
  const Item changedX = mark(1, "bo", 3);

  Edits deleted = applyEdits({x}, {}, "ana", true, "olga");
  EXPECT_EQ(deleted.items, (Items{x}));
  EXPECT_TRUE(deleted.changed);

  Edits changed = applyEdits({x}, {changedX}, "ana", true, "olga");
  EXPECT_EQ(changed.items, (Items{x}));
  EXPECT_TRUE(changed.changed);

  Edits added = applyEdits({x}, {x, mark(2)}, "ana", true, "olga");
  EXPECT_EQ(added.items, (Items{x, mark(2, "ana")}));
  EXPECT_FALSE(added.changed);

  // A taken-over author is undone like any other change.
  Edits takeover = applyEdits({x}, {mark(1, "ana")}, "ana", true, "olga");
  EXPECT_EQ(takeover.items, (Items{x}));
  EXPECT_TRUE(takeover.changed);
}

TEST(SharedEntryRulesTest, ApplyEditsRights) {
  struct Case {
    const char* name;
    Items previous, edited;
    const char* me;
    bool restricted;
    Items expected;
    bool changed;
  } cases[] = {
      {"open project: every edit stands",
       {mark(1, "bo"), mark(2)},
       {mark(2, none, 4)},
       "ana",
       false,
       {mark(2, none, 4)},
       false},
      {"the owner's edits stand",
       {mark(1, "bo")},
       {mark(3)},
       "olga",
       true,
       {mark(3, "olga")},
       false},
      {"own items change and go",
       {mark(1, "ana"), mark(2, "ana")},
       {mark(2, "ana", 9)},
       "ana",
       true,
       {mark(2, "ana", 9)},
       false},
      {"an item without author is the owner's",
       {mark(1)},
       {mark(1, none, 2)},
       "ana",
       true,
       {mark(1)},
       true},
      {"in an open project a new item keeps its author",
       {},
       {mark(5, "bo")},
       "ana",
       false,
       {mark(5, "bo")},
       false},
      {"the owner's new item keeps its author",
       {},
       {mark(5, "bo")},
       "olga",
       true,
       {mark(5, "bo")},
       false},
      {"a member adds marks in their own name only",
       {},
       {mark(5, "bo"), mark(6, "ana")},
       "ana",
       true,
       {mark(5, "ana"), mark(6, "ana")},
       true},
      {"reordering stands",
       {mark(1, "bo"), mark(2, "ana")},
       {mark(2, "ana"), mark(1, "bo")},
       "ana",
       true,
       {mark(2, "ana"), mark(1, "bo")},
       false},
  };
  for (const Case& c : cases) {
    const Edits edits = applyEdits(c.previous, c.edited, c.me, c.restricted, "olga");
    EXPECT_EQ(edits.items, c.expected) << c.name;
    EXPECT_EQ(edits.changed, c.changed) << c.name;
  }
}

TEST(SharedEntryRulesTest, ApplyEditsRestoresDeletionsAtTheirIndex) {
  struct Case {
    const char* name;
    Items previous, edited;
    Numbers expected;
  } cases[] = {
      // Index 0 in a list of 1, then index 1 in a list of 2, index 3 in one of 3.
      {"each at its index",
       {mark(1, "bo"), mark(2, "bo"), mark(3, "ana"), mark(4, "bo")},
       {mark(3, "ana")},
       {1, 2, 3, 4}},
      // Index 3 in an empty list: appended.
      {"at the end when the list is short",
       {mark(1, "ana"), mark(2, "ana"), mark(3, "ana"), mark(4, "bo")},
       {},
       {4}},
      {"neighbours in their order",
       {mark(1, "ana"), mark(2, "bo"), mark(3, "bo")},
       {mark(1, "ana")},
       {1, 2, 3}},
      {"among reordered items",
       {mark(1, "bo"), mark(2, "ana"), mark(3, "ana")},
       {mark(3, "ana"), mark(2, "ana")},
       {1, 3, 2}},
      {"an item listed twice comes back once",
       {mark(1, "bo"), mark(1, "bo"), mark(2, "ana")},
       {mark(2, "ana")},
       {1, 2}},
  };
  for (const Case& c : cases) {
    const Edits edits = applyEdits(c.previous, c.edited, "ana", true, "olga");
    EXPECT_EQ(idNumbers(edits.items), c.expected) << c.name;
    EXPECT_TRUE(edits.changed) << c.name;
  }
}

// In a restricted project, whatever a member does, every mark of another
// author comes out exactly as it was and the member's own work stands.
TEST(SharedEntryRulesTest, ApplyEditsUndoesEveryEditOfOthersMarks) {
  const std::optional<std::string> authors[] = {"ana", "bo", none};
  for (uint64_t seed = 1; seed <= 50; ++seed) {
    Dice dice{seed};
    Items previous;
    for (uint8_t n = 1; n <= 40; ++n) previous.push_back(mark(n, authors[dice.roll(3)]));
    Items edited;
    bool touchedOthers = false;
    for (const Item& item : previous) {
      const uint64_t what = dice.roll(3);  // keep, change, delete
      const bool mine = item.by == "ana";
      if (what != 0 && !mine) touchedOthers = true;
      if (what == 0) edited.push_back(item);
      if (what == 1) edited.push_back(mark(item.id.bytes[15], item.by, 50));
    }
    for (size_t i = edited.size(); i > 1; --i) std::swap(edited[i - 1], edited[dice.roll(i)]);
    edited.push_back(mark(200));

    const Edits edits = applyEdits(previous, edited, "ana", true, "olga");
    EXPECT_EQ(edits.changed, touchedOthers) << "seed " << seed;
    for (const Item& was : previous) {
      const auto found = std::find_if(edits.items.begin(), edits.items.end(),
                                      [&](const Item& i) { return i.id == was.id; });
      if (was.by != "ana") {
        ASSERT_NE(found, edits.items.end()) << "seed " << seed;
        EXPECT_EQ(*found, was) << "seed " << seed;
      } else {
        const auto wanted = std::find_if(edited.begin(), edited.end(),
                                         [&](const Item& i) { return i.id == was.id; });
        EXPECT_EQ(found == edits.items.end(), wanted == edited.end()) << "seed " << seed;
        if (wanted != edited.end()) {
          EXPECT_EQ(*found, *wanted) << "seed " << seed;
        }
      }
    }
    // The new mark takes its author and stays.
    EXPECT_NE(std::find(edits.items.begin(), edits.items.end(), mark(200, "ana")),
              edits.items.end())
        << "seed " << seed;
  }
}

TEST(SharedEntryRulesTest, IsMarkByAnyOf) {
  const Accounts accounts = {"ana", "J\u00f6rg"};
  Item filledBox = mark(1, "ana", 0, ItemKind::box);
  filledBox.filled = true;
  Item openBox = mark(2, "ana", 0, ItemKind::box);
  openBox.filled = false;
  EXPECT_FALSE(isMarkByAnyOf(mark(3, "ana", 0, ItemKind::redaction), accounts, "ana"));
  EXPECT_FALSE(isMarkByAnyOf(filledBox, accounts, "ana"));
  EXPECT_TRUE(isMarkByAnyOf(openBox, accounts, "bo"));
  EXPECT_TRUE(isMarkByAnyOf(mark(4, "Jo\u0308rg"), accounts, "bo"));
  EXPECT_FALSE(isMarkByAnyOf(mark(5, "bo"), accounts, "ana"));
  EXPECT_TRUE(isMarkByAnyOf(mark(6), accounts, "ana"));
  EXPECT_FALSE(isMarkByAnyOf(mark(7), accounts, "bo"));
}

TEST(SharedEntryRulesTest, AuthorMatch) {
  using Account = std::optional<std::string>;
  struct Case {
    const char* name;
    bool override;
    std::optional<int64_t> restriction;
    Account first, second;
    bool veto;
    bool expected;
  } cases[] = {
      {"veto beats override", true, none, none, none, true, false},
      {"override", true, 3, none, none, false, true},
      {"no restriction", false, none, none, none, false, true},
      {"zero restriction", false, 0, none, "ana", false, true},
      {"first absent", false, 1, none, "ana", false, false},
      {"second absent", false, 1, "ana", none, false, false},
      {"equal", false, 1, "J\u00f6rg", "Jo\u0308rg", false, true},
      {"different", false, 1, "ana", "bo", false, false},
  };
  for (const Case& c : cases) {
    const AuthorCheck check{.override = c.override,
                            .restriction = c.restriction,
                            .first = c.first,
                            .second = c.second,
                            .veto = c.veto};
    EXPECT_EQ(authorMatch(check), c.expected) << c.name;
  }
}

TEST(SharedEntryRulesTest, ShareableSource) {
  ShotSource source;
  source.app = "Safari";
  source.bundle = "com.apple.Safari";
  source.window = "Login";
  source.url = "https://ana:secret@example.com/login?token=1#top";
  source.page = "Login page";
  source.about = "a login form";
  source.taken = Date{1000};

  EXPECT_EQ(shareableSource(source, false), none);

  ShotSource expected = source;
  expected.url = "https://example.com/login";
  EXPECT_EQ(shareableSource(source, true), expected);
  source.isPrivate = false;
  expected.isPrivate = false;
  EXPECT_EQ(shareableSource(source, true), expected);

  source.isPrivate = true;
  ShotSource kept;
  kept.app = "Safari";
  kept.bundle = "com.apple.Safari";
  kept.isPrivate = true;
  kept.taken = Date{1000};
  EXPECT_EQ(shareableSource(source, true), kept);
}

}  // namespace
}  // namespace tracemark::SharedEntryRules
