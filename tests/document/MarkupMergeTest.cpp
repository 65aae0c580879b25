#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "TracemarkCore/document/MarkupMerge.h"
#include "document/DocumentTestSupport.h"

namespace tracemark {
namespace {

using testing::id;
using testing::shot;
using IDs = std::unordered_set<Uuid>;

// Elements are written as a letter (the id) and an optional digit (the
// version, kept in `color`): "A", "A2". Two copies are equal when their
// versions are.
Item element(const std::string& code) {
  Item i = testing::item(static_cast<uint8_t>(code[0]), ItemKind::box);
  i.color = code.size() > 1 ? code[1] - '0' : 0;
  return i;
}

std::vector<Item> list(const std::vector<std::string>& codes) {
  std::vector<Item> items;
  for (const std::string& code : codes) items.push_back(element(code));
  return items;
}

std::vector<std::string> codes(const std::vector<Item>& items) {
  std::vector<std::string> out;
  for (const Item& i : items) {
    std::string code(1, static_cast<char>(i.id.bytes[15]));
    if (i.color != 0) code += static_cast<char>('0' + i.color);
    out.push_back(code);
  }
  return out;
}

using Codes = std::vector<std::string>;

TEST(MarkupMergeTest, WorkedExampleOfPlacement) {
  const auto base = list({"A", "B", "C"});
  const auto remote = list({"C", "A", "Z"});
  EXPECT_EQ(codes(MarkupMerge::mergeItems(base, list({"A", "X", "B", "Y", "C"}), remote, {})),
            (Codes{"C", "A", "X", "Y", "Z"}));
  // Without an earlier placed neighbour a local addition goes to the front.
  EXPECT_EQ(codes(MarkupMerge::mergeItems(base, list({"X", "A", "B", "Y", "C"}), remote, {})),
            (Codes{"X", "C", "A", "Y", "Z"}));
}

TEST(MarkupMergeTest, EachCombinationOfCopies) {
  // One id, "K", against an element "Q" that all three hold unchanged.
  struct Case {
    const char* name;
    std::optional<std::string> b, m, t;
    bool keep;
    std::optional<std::string> expected;
  } cases[] = {
      {"keepLocal wins a conflict", "K1", "K2", "K3", true, "K2"},
      {"no base copy: remote wins", std::nullopt, "K2", "K3", false, "K3"},
      {"changed remotely only", "K1", "K1", "K3", false, "K3"},
      {"changed locally only", "K1", "K2", "K1", false, "K2"},
      {"changed on both sides: remote", "K1", "K2", "K3", false, "K3"},
      {"added remotely", std::nullopt, std::nullopt, "K3", false, "K3"},
      {"deleted locally, unchanged remotely", "K1", std::nullopt, "K1", false, std::nullopt},
      {"deleted locally, changed remotely: comes back", "K1", std::nullopt, "K3", false, "K3"},
      {"keepLocal cannot keep a local deletion's absence", "K1", std::nullopt, "K3", true, "K3"},
      {"keepLocal without a local copy is ignored", "K1", std::nullopt, "K1", true, std::nullopt},
      {"added locally", std::nullopt, "K2", std::nullopt, false, "K2"},
      {"deleted remotely, unchanged locally", "K1", "K1", std::nullopt, false, std::nullopt},
      {"deleted remotely, changed locally: stays", "K1", "K2", std::nullopt, false, "K2"},
      {"deleted remotely, kept locally", "K1", "K1", std::nullopt, true, "K1"},
  };
  for (const Case& c : cases) {
    Codes b{"Q"}, m{"Q"}, t{"Q"};
    if (c.b) b.push_back(*c.b);
    if (c.m) m.push_back(*c.m);
    if (c.t) t.push_back(*c.t);
    Codes expected{"Q"};
    if (c.expected) expected.push_back(*c.expected);
    const IDs keep = c.keep ? IDs{element("K").id} : IDs{};
    EXPECT_EQ(codes(MarkupMerge::mergeItems(list(b), list(m), list(t), keep)), expected) << c.name;
  }
}

TEST(MarkupMergeTest, WithoutABaseNothingIsDeleted) {
  const auto merged = MarkupMerge::mergeItems(std::nullopt, list({"A1", "L", "B1"}),
                                              list({"B2", "R", "A2"}), {element("B").id});
  EXPECT_EQ(codes(merged), (Codes{"B1", "R", "A2", "L"}));
}

TEST(MarkupMergeTest, ListsWithoutSharedIds) {
  // Twice as many ids as either list holds (the id table grows on the way).
  // Local additions with no placed neighbour go to the front, each after the
  // one before it.
  Codes local, remote, expected;
  for (char c = 'a'; c <= 'z'; ++c) local.push_back(std::string(1, c));
  for (char c = 'A'; c <= 'Z'; ++c) remote.push_back(std::string(1, c));
  expected = local;
  expected.insert(expected.end(), remote.begin(), remote.end());
  EXPECT_EQ(codes(MarkupMerge::mergeItems(std::nullopt, list(local), list(remote), {})), expected);
}

TEST(MarkupMergeTest, RepeatedIdsUseTheirFirstElement) {
  // The remote list yields the merged element at both of its positions; a
  // repeated local id is placed once.
  EXPECT_EQ(codes(MarkupMerge::mergeItems(list({"A"}), list({"A2", "X", "X3"}),
                                          list({"A", "B", "A4"}), {})),
            (Codes{"A2", "X", "B", "A2"}));
}

Markup document(std::vector<Shot> shots, std::vector<Item> items, double unit = 1) {
  Markup m;
  m.shots = std::move(shots);
  m.items = std::move(items);
  m.unit = unit;
  return m;
}

TEST(MarkupMergeTest, DocumentsMergeShotsAndItemsAndTakeTheRemoteRest) {
  const Rect r(0, 0, 10, 10);
  const Markup base = document({shot(1, r), shot(2, r)}, list({"A"}));
  Markup local = document({shot(1, r), shot(2, r, 4)}, list({"A", "L"}));
  Markup remote = document({shot(2, r), shot(3, r)}, list({"A2"}), 3);
  remote.unknown = std::vector<JSONValue>{JSONValue::string("raw")};
  const Markup merged = MarkupMerge::merge(base, local, remote, {});
  // Shot 1 deleted remotely and unchanged locally; shot 2 changed locally.
  EXPECT_EQ(testing::idNumbers(merged.shots), (std::vector<int>{2, 3}));
  EXPECT_EQ(merged.shots[0].z, 4);
  EXPECT_EQ(codes(merged.items), (Codes{"A2", "L"}));
  EXPECT_EQ(merged.unit, 3);
  ASSERT_TRUE(merged.unknown);
  EXPECT_EQ(merged.unknown->size(), 1u);
  EXPECT_TRUE(MarkupMerge::changesLocal(base, local, remote, {}));
}

TEST(MarkupMergeTest, AnEmptyShotListFallsBackToAWholeSide) {
  const Rect r(0, 0, 10, 10);
  const Markup base = document({shot(1, r), shot(2, r)}, {});
  const Markup both = document({shot(1, r), shot(2, r)}, {});
  const Markup none = document({}, {});
  // Deleted remotely, unchanged locally: the local shots stay.
  EXPECT_EQ(testing::idNumbers(MarkupMerge::merge(base, both, none, {}).shots),
            (std::vector<int>{1, 2}));
  // Deleted locally, unchanged remotely: the remote shots come back.
  EXPECT_EQ(testing::idNumbers(MarkupMerge::merge(base, none, both, {}).shots),
            (std::vector<int>{1, 2}));
  EXPECT_TRUE(MarkupMerge::merge(base, none, none, {}).shots.empty());
}

TEST(MarkupMergeTest, ChangesLocal) {
  const Rect r(0, 0, 10, 10);
  const Markup base = document({shot(1, r)}, list({"A", "B"}));
  const Markup local = document({shot(1, r)}, list({"B", "A", "C"}));
  // Remote equal to base: local additions stand, but the remote order of A
  // and B wins; C follows A, its nearest earlier neighbour in the local list.
  EXPECT_EQ(codes(MarkupMerge::merge(base, local, base, {}).items), (Codes{"A", "C", "B"}));
  EXPECT_TRUE(MarkupMerge::changesLocal(base, local, base, {}));

  const Markup ordered = document({shot(1, r)}, list({"A", "B", "C"}));
  EXPECT_FALSE(MarkupMerge::changesLocal(base, ordered, base, {}));

  // Only the unit or the unknown items differ: the result takes the remote ones.
  Markup otherUnit = ordered;
  otherUnit.unit = 2;
  EXPECT_TRUE(MarkupMerge::changesLocal(base, ordered, otherUnit, {}));
  Markup withUnknown = ordered;
  withUnknown.unknown = std::vector<JSONValue>{};
  EXPECT_TRUE(MarkupMerge::changesLocal(base, ordered, withUnknown, {}));
}

}  // namespace
}  // namespace tracemark
