#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/sync/SharedEntryRules.h"
#include "TracemarkCore/sync/SyncPlan.h"
#include "bench/BenchDocuments.h"

namespace tracemark {
namespace {

// The app merges a shot's lists once per sync, not the same lists over and
// over, so each run merges the next of several copies that together outgrow
// the caches. Run on one copy, 1,000 items would stay in cache while 10,000
// would not, and the two figures would compare caches rather than the merge.
inline constexpr size_t kBytesOfCopies = size_t{96} << 20;

size_t copiesFor(size_t bytesPerCopy) {
  return std::max<size_t>(2, kBytesOfCopies / std::max<size_t>(bytesPerCopy, 1));
}

// A shot's items as both sides last agreed on them, and two edited copies in
// which each side changed a different 1% of the items.
struct SharedItems {
  std::vector<Item> base, a, b;

  explicit SharedItems(size_t count) {
    base = BenchDocuments::document(count, 10).items;
    a = base;
    b = base;
    BenchDocuments::Random random(7);
    for (size_t edit = 0; edit < count / 100; ++edit) {
      a[random.below(count)].color = 5;
      b[random.below(count)].string += " (edited)";
    }
  }
};

void BM_MergeItems(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  // About 600 bytes an item with its texts and points, in three lists.
  const std::vector<SharedItems> copies(copiesFor(count * 3 * 600), SharedItems(count));
  size_t next = 0;
  for (auto _ : state) {
    const SharedItems& items = copies[next++ % copies.size()];
    std::vector<Item> merged = SharedEntryRules::mergeItems(items.base, items.a, items.b);
    benchmark::DoNotOptimize(merged);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MergeItems)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A stored list of "id TAB value" lines, as the rail lists hold them, with 1%
// of the lines changed on each side.
struct SharedLines {
  std::optional<std::vector<std::string>> base;
  std::vector<std::string> theirs, mine;

  explicit SharedLines(size_t count) {
    BenchDocuments::Random random(11);
    base.emplace();
    for (size_t i = 0; i < count; ++i) {
      base->push_back(BenchDocuments::uuid(random).string() + "\tproject-" +
                      std::to_string(random.below(40)));
    }
    theirs = *base;
    mine = *base;
    for (size_t edit = 0; edit < count / 100; ++edit) {
      theirs[random.below(count)] += "-moved";
      mine[random.below(count)] += "-renamed";
    }
  }
};

void BM_MergeLines(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  // About 100 bytes a line with its string, in three lists.
  const std::vector<SharedLines> copies(copiesFor(count * 3 * 100), SharedLines(count));
  size_t next = 0;
  for (auto _ : state) {
    const SharedLines& lines = copies[next++ % copies.size()];
    std::vector<std::string> merged = SyncPlan::mergeLines(lines.base, lines.theirs, lines.mine);
    benchmark::DoNotOptimize(merged);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MergeLines)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tracemark
