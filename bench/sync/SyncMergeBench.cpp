#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/document/JSONValue.h"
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

// ---- Record merges on hostile shapes, sized in bytes of their JSON text

using Records = std::vector<JSONValue>;

// The length of `value` as compact JSON text.
size_t jsonBytes(const JSONValue& value) {
  const Outcome<std::string> text = Json::encode(value, Json::EncodeOptions{});
  return text.ok() ? text->size() : 0;
}

size_t jsonBytes(const Records& records) {
  size_t bytes = 0;
  for (const JSONValue& record : records) bytes += jsonBytes(record) + 1;
  return bytes;
}

// Members "k0": 0, "k1": 1, ... to about `bytes` of JSON text, after an "id"
// of "a". `suffix` ends every key (it is not counted), so a decomposed accent
// can make the keys equal to their precomposed twins only under canonical
// equivalence.
JSONValue::Object members(size_t bytes, const std::string& suffix = "") {
  JSONValue::Object entries{{"id", JSONValue::string("a")}};
  for (size_t i = 0, used = 0; used < bytes; ++i) {
    const std::string digits = std::to_string(i);
    used += 2 * digits.size() + 5;  // "k1":1,
    entries.emplace_back("k" + digits + suffix, JSONValue::number(static_cast<double>(i)));
  }
  return entries;
}

// Three merges' lists with a label of their size, for the shapes below.
struct RecordLists {
  Records base, a, b;
};

void runRecordMerge(benchmark::State& state, const RecordLists& lists) {
  for (auto _ : state) {
    Records merged = SharedEntryRules::mergeRecords(lists.base, lists.a, lists.b);
    benchmark::DoNotOptimize(merged);
  }
  const size_t bytes = jsonBytes(lists.base) + jsonBytes(lists.a) + jsonBytes(lists.b);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

// One record of many keys in base and B, its keys reversed in A: a server
// that reorders keys (their order carries no meaning) makes every member
// match out of place.
void BM_MergeRecordsReorderedKeys(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  JSONValue::Object entries = members(bytes / 3);
  const JSONValue record = JSONValue::object(entries);
  std::reverse(entries.begin(), entries.end());
  runRecordMerge(state, {.base = {record}, .a = {JSONValue::object(entries)}, .b = {record}});
}
BENCHMARK(BM_MergeRecordsReorderedKeys)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// As above, with every key of A decomposed ("e" and a combining accent) where
// base and B hold it precomposed.
void BM_MergeRecordsReorderedEquivalentKeys(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  const JSONValue record = JSONValue::object(members(bytes / 3, "\u00e9"));
  JSONValue::Object entries = members(bytes / 3, "e\u0301");
  std::reverse(entries.begin(), entries.end());
  runRecordMerge(state, {.base = {record}, .a = {JSONValue::object(entries)}, .b = {record}});
}
BENCHMARK(BM_MergeRecordsReorderedEquivalentKeys)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// Objects nested 400 deep, each level's keys reversed in A: every level must
// be matched once, not once for each level above it.
void BM_MergeRecordsNestedReorderedKeys(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  constexpr size_t kDepth = 400;
  JSONValue ordered = JSONValue::null(), reversed = JSONValue::null();
  for (size_t level = 0; level < kDepth; ++level) {
    JSONValue::Object entries = members(bytes / 3 / kDepth);
    entries.front().second = ordered;
    ordered = JSONValue::object(entries);
    entries.front().second = reversed;
    std::reverse(entries.begin(), entries.end());
    reversed = JSONValue::object(std::move(entries));
  }
  const JSONValue record = JSONValue::array({ordered});
  runRecordMerge(state, {.base = {record}, .a = {JSONValue::array({reversed})}, .b = {record}});
}
BENCHMARK(BM_MergeRecordsNestedReorderedKeys)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// One large record "a" in base and A and many small {"id": "a"} in B, so B
// names one identity over and over while A left it as it was.
void BM_MergeRecordsSharedIdentity(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  const JSONValue large = JSONValue::object(members(bytes / 3));
  const JSONValue small = JSONValue::object({{"id", JSONValue::string("a")}});
  runRecordMerge(state, {.base = {large}, .a = {large}, .b = Records(bytes / 3 / 11, small)});
}
BENCHMARK(BM_MergeRecordsSharedIdentity)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// As above with the bulk in one long accented text, which B's records each
// hold a short one in place of.
void BM_MergeRecordsSharedIdentityLongText(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  std::string text;
  while (text.size() < bytes / 3) text += "caf\u00e9 cafe\u0301 ";
  const JSONValue large =
      JSONValue::object({{"id", JSONValue::string("a")}, {"s", JSONValue::string(text)}});
  const JSONValue small =
      JSONValue::object({{"id", JSONValue::string("a")}, {"s", JSONValue::string("x")}});
  runRecordMerge(state, {.base = {large}, .a = {large}, .b = Records(bytes / 3 / 19, small)});
}
BENCHMARK(BM_MergeRecordsSharedIdentityLongText)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// Many small records of distinct ids, in reverse order in A and with every
// hundredth changed in B: identities are numbered by sorting their keys,
// which must stay n log n.
void BM_MergeRecordsManyIdentities(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  Records base;
  for (size_t i = 0, used = 0; used < bytes / 3; ++i) {
    const std::string digits = std::to_string(i);
    used += 2 * digits.size() + 18;  // {"id":"r1","v":1},
    base.push_back(JSONValue::object({{"id", JSONValue::string("r" + digits)},
                                      {"v", JSONValue::number(static_cast<double>(i))}}));
  }
  Records a(base.rbegin(), base.rend());
  Records b = base;
  for (size_t i = 0; i < b.size(); i += 100) {
    b[i] = JSONValue::object({{"id", *b[i].member("id")}, {"v", JSONValue::number(-1)}});
  }
  runRecordMerge(state, {.base = std::move(base), .a = std::move(a), .b = std::move(b)});
}
BENCHMARK(BM_MergeRecordsManyIdentities)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tracemark
