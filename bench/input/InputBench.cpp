#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "TracemarkCore/input/RailGrid.h"
#include "TracemarkCore/input/SpokenText.h"
#include "TracemarkCore/input/SystemShortcuts.h"

namespace tracemark {
namespace {

// One dictation inserted after a note of `state.range(0)` bytes. Only the
// note's end decides the result, but its text is still checked whole
// (valid UTF-8, trimmed), so the time grows linearly with its length.
void BM_SpokenTextTidy(benchmark::State& state) {
  std::string preceding;
  while (preceding.size() < static_cast<size_t>(state.range(0))) {
    preceding += "Caf\u00E9 notes, line after line of them ";
  }
  const std::string dictated = "Then the  Second part\nof it, said  slowly.";
  for (auto _ : state) benchmark::DoNotOptimize(SpokenText::tidy(dictated, preceding));
}
BENCHMARK(BM_SpokenTextTidy)->Arg(64)->Arg(64 << 10);

// A rail of `state.range(0)` shots of mixed shapes, laid out on a resize.
void BM_RailGridLayout(benchmark::State& state) {
  std::vector<double> heights;
  for (int64_t i = 0; i < state.range(0); ++i) {
    heights.push_back(RailGrid::thumbHeight(120, 0.2 + 0.01 * static_cast<double>(i % 120)));
  }
  for (auto _ : state) {
    const int64_t columns = RailGrid::columns(700, 120, 2000);
    benchmark::DoNotOptimize(RailGrid::layout(heights, columns, 700, 120));
  }
}
BENCHMARK(BM_RailGridLayout)->Arg(1000);

// A symbolic hot-key dictionary of the size a configured Mac has.
void BM_SystemShortcutsEntries(benchmark::State& state) {
  PropertyList::Dictionary dictionary;
  for (int64_t id = 0; id < 200; ++id) {
    PropertyList::Dictionary value{
        {"parameters",
         PropertyList{PropertyList::Array{PropertyList{int64_t{65535}}, PropertyList{id % 128},
                                          PropertyList{int64_t{0x120000}}}}},
        {"type", PropertyList{std::string("standard")}}};
    dictionary.emplace(std::to_string(id),
                       PropertyList{PropertyList::Dictionary{{"enabled", PropertyList{id % 3 != 0}},
                                                             {"value", PropertyList{value}}}});
  }
  for (auto _ : state) benchmark::DoNotOptimize(SystemShortcuts::entries(dictionary));
}
BENCHMARK(BM_SystemShortcutsEntries);

}  // namespace
}  // namespace tracemark
