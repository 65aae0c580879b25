#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "TracemarkCore/bridge/Consent.h"
#include "TracemarkCore/bridge/Marks.h"
#include "TracemarkCore/document/Markup.h"
#include "bench/BenchDocuments.h"

namespace tracemark {
namespace {

// `prefix` followed by `n` in decimal.
std::string numbered(std::string prefix, long long n) {
  prefix += std::to_string(n);
  return prefix;
}

// The governing rule of a deep folder among N stored rules, in nested
// folders of varying depth and letter case, none of which governs it except
// one shallow rule.
void BM_FolderRule(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Bridge::FolderRules rules;
  for (int i = 0; i < count; ++i) {
    std::string path = numbered(i % 2 ? "/Users/me/Code/client" : "/Users/me/code/client", i % 97);
    path += numbered("/app", i);
    if (i % 3 == 0) path += "/src";
    rules[path] = Bridge::Folder{i % 5 ? Bridge::Folder::Kind::project : Bridge::Folder::Kind::all,
                                 numbered("P", i), Date{}};
  }
  rules["/Users/me"] = Bridge::Folder{Bridge::Folder::Kind::notNow, std::nullopt, Date{}};
  const std::string path = "/Users/me/code/client5/app-new/src/components";
  for (auto _ : state) {
    auto rule = Bridge::folderRule(path, rules);
    benchmark::DoNotOptimize(rule);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FolderRule)->Arg(10000);

// An agent's folder of N components, under a rule as deep as itself and a
// shallow one: the index is built and asked once, as a session's look-up does.
void BM_FolderRuleIndexDeepPath(benchmark::State& state) {
  std::string path;
  for (int64_t i = 0; i < state.range(0); ++i) path += "/a";
  Bridge::FolderRules rules;
  rules[path] = Bridge::Folder{Bridge::Folder::Kind::all, std::nullopt, Date{}};
  rules["/a"] = Bridge::Folder{Bridge::Folder::Kind::notNow, std::nullopt, Date{}};
  path += "/b";
  for (auto _ : state) {
    const Bridge::FolderRuleIndex index(rules);
    benchmark::DoNotOptimize(index.find(path));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FolderRuleIndexDeepPath)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The visible entries of a project among N stored shot references, a third of
// them in the project, some hidden or not servable, many with equal dates.
void BM_VisibleShots(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<Bridge::ShotRef> shots;
  Bridge::ProjectMap projects;
  Bridge::HiddenShots hidden;
  for (int i = 0; i < count; ++i) {
    const std::string shot = numbered("2F0C6B1E-8D4A-4C3B-9E7F-", 100000000000 + i);
    shots.push_back({numbered("entry-", i), shot, Date{double(i / 4)}, i % 13 != 0});
    projects[shot] = numbered("P", i % 3);
    if (i % 17 == 0) hidden.insert(shot);
  }
  const Bridge::Scope scope = Bridge::Scope::ofProject("P1");
  for (auto _ : state) {
    auto visible = Bridge::visibleShots(shots, scope, projects, hidden);
    benchmark::DoNotOptimize(visible);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_VisibleShots)->Arg(100000);

// `count` shots of 100 x 80 in a square-ish grid with gaps of 20, every
// seventh raised.
Markup shotGrid(int64_t count) {
  Markup markup;
  const auto across = static_cast<int64_t>(std::ceil(std::sqrt(static_cast<double>(count))));
  for (int64_t k = 0; k < count; ++k) {
    Shot shot;
    shot.id = BenchDocuments::numberedId(static_cast<uint32_t>(k));
    shot.rect = Rect(static_cast<double>(k % across) * 120.0,
                     static_cast<double>(k / across) * 100.0, 100, 80);
    shot.origin = shot.rect.origin;
    shot.imageSize = shot.rect.size;
    if (k % 7 == 0) shot.z = 1000 + k;
    markup.shots.push_back(shot);
  }
  return markup;
}

// Times Bridge::marks over shotGrid(count) with `count` items of `kind`, the
// k-th shaped by place(item, k, box) where box is the grid's box.
template <class Place>
void runGridMarks(benchmark::State& state, ItemKind kind, Place place) {
  const int64_t count = state.range(0);
  Markup markup = shotGrid(count);
  Rect box = Rect::null();
  for (const Shot& shot : markup.shots) box = box.unionWith(shot.rect);
  for (int64_t k = 0; k < count; ++k) {
    Item item;
    item.id = BenchDocuments::numberedId(static_cast<uint32_t>(1000000 + k));
    item.kind = kind;
    place(item, k, box);
    markup.items.push_back(item);
  }
  const Bridge::Placement placement{Point{0, 0}, 2};
  for (auto _ : state) {
    auto marks = Bridge::marks(markup, placement);
    benchmark::DoNotOptimize(marks);
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// As many arrows as shots, their heads just outside the grid's box, spread
// round all four sides.
void BM_MarksPointsOutsideGrid(benchmark::State& state) {
  const int64_t count = state.range(0);
  runGridMarks(state, ItemKind::arrow, [count](Item& item, int64_t k, const Rect& box) {
    const double t = static_cast<double>(k * 7919 % count) / static_cast<double>(count);
    switch (k % 4) {
      case 0:
        item.head = {box.minX() - 3, box.minY() + t * box.height()};
        break;
      case 1:
        item.head = {box.maxX() + 3, box.minY() + t * box.height()};
        break;
      case 2:
        item.head = {box.minX() + t * box.width(), box.minY() - 3};
        break;
      default:
        item.head = {box.minX() + t * box.width(), box.maxY() + 3};
        break;
    }
    item.tail = {item.head.x + 40, item.head.y + 40};
  });
}
BENCHMARK(BM_MarksPointsOutsideGrid)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

// As many redactions as shots, each over the whole grid and a little past it
// by its own margin.
void BM_MarksRedactionsOverGrid(benchmark::State& state) {
  runGridMarks(state, ItemKind::redaction, [](Item& item, int64_t k, const Rect& box) {
    const double margin = 1 + static_cast<double>(k % 50);
    item.rect = box.insetBy(-margin, -margin);
  });
}
BENCHMARK(BM_MarksRedactionsOverGrid)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tracemark
