#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

#include "TracemarkCore/document/MarkupMerge.h"

namespace tracemark {
namespace {

// Ids that differ only in five bytes from `first` on: the families a weak id
// hash would crowd into one probe chain.
Uuid crafted(size_t first, uint64_t n) {
  Uuid id;
  id.bytes.fill(0x3C);
  for (size_t k = 0; k < 5; ++k) id.bytes[first + k] = static_cast<uint8_t>(n >> (8 * k));
  return id;
}

// The list merge as the merge rules state it, step by step: ordered maps of
// first elements, a result that grows by insertion after a searched anchor.
std::vector<Item> plainMerge(const std::optional<std::vector<Item>>& base,
                             const std::vector<Item>& local, const std::vector<Item>& remote,
                             const std::unordered_set<Uuid>& keep) {
  const auto firsts = [](const std::vector<Item>& list) {
    std::map<Uuid, const Item*> table;
    for (const Item& e : list) table.emplace(e.id, &e);
    return table;
  };
  const std::map<Uuid, const Item*> b = base ? firsts(*base) : std::map<Uuid, const Item*>{};
  const std::map<Uuid, const Item*> m = firsts(local);
  const std::map<Uuid, const Item*> t = firsts(remote);
  const auto at = [](const std::map<Uuid, const Item*>& table, const Uuid& id) -> const Item* {
    const auto found = table.find(id);
    return found == table.end() ? nullptr : found->second;
  };
  std::vector<Item> result;
  for (const Item& r : remote) {
    const Item* bb = at(b, r.id);
    const Item* mm = at(m, r.id);
    const Item* tt = at(t, r.id);
    const Item* chosen = nullptr;
    if (mm && keep.count(r.id)) {
      chosen = mm;
    } else if (mm) {
      chosen = !bb || *mm == *bb ? tt : (*tt == *bb ? mm : tt);
    } else {
      chosen = !bb || !(*tt == *bb) ? tt : nullptr;
    }
    if (chosen) result.push_back(*chosen);
  }
  std::set<Uuid> placed;
  for (const Item& e : result) placed.insert(e.id);
  for (size_t i = 0; i < local.size(); ++i) {
    const Uuid& id = local[i].id;
    if (placed.count(id)) continue;
    const Item* bb = at(b, id);
    const Item* mm = at(m, id);
    const bool kept = keep.count(id) || !bb || !(*mm == *bb);
    if (!kept) continue;
    size_t insertAt = 0;
    for (size_t j = i; j-- > 0;) {
      if (!placed.count(local[j].id)) continue;
      size_t k = 0;
      while (!(result[k].id == local[j].id)) ++k;
      insertAt = k + 1;
      break;
    }
    result.insert(result.begin() + static_cast<std::ptrdiff_t>(insertAt), *mm);
    placed.insert(id);
  }
  return result;
}

// Where a table places ids must never show in a merge: small random lists of
// crafted ids, with repeats, edits, deletions and kept ids, merge exactly as
// the plain rules say.
TEST(MarkupMergeCraftedIdsTest, MergesAsThePlainRulesWhateverTheIds) {
  uint64_t state = 42;
  const auto below = [&state](uint64_t n) {
    uint64_t z = (state += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return (z ^ (z >> 31)) % n;
  };
  for (int round = 0; round < 5'000; ++round) {
    const size_t first = round % 2 == 0 ? 0 : 8;
    const uint64_t pool = 1 + below(12);
    const auto list = [&] {
      std::vector<Item> items(below(10));
      for (Item& e : items) {
        e.id = crafted(first, below(pool) << (8 * below(5)));
        e.kind = ItemKind::box;
        e.color = static_cast<int64_t>(below(3));  // the version of the copy
      }
      return items;
    };
    const std::optional<std::vector<Item>> base =
        round % 7 == 0 ? std::nullopt : std::optional(list());
    const std::vector<Item> local = list();
    const std::vector<Item> remote = list();
    std::unordered_set<Uuid> keep;
    for (uint64_t k = 0; k < below(4); ++k) keep.insert(crafted(first, below(pool)));
    ASSERT_EQ(MarkupMerge::mergeItems(base, local, remote, keep),
              plainMerge(base, local, remote, keep))
        << "round " << round;
  }
}

}  // namespace
}  // namespace tracemark
