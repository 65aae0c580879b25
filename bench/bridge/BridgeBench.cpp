#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "TracemarkCore/bridge/Consent.h"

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

}  // namespace
}  // namespace tracemark
