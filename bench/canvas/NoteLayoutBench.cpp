#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "TracemarkCore/canvas/NoteLayout.h"

namespace tracemark {
namespace {

// 50 obstacles scattered round a tail at (500, 400): notes of a busy canvas
// and marks, deterministic.
void scatter(std::vector<Rect>& notes, std::vector<Rect>& marks) {
  for (int i = 0; i < 50; ++i) {
    const double x = 150 + (i * 137) % 700;
    const double y = 150 + (i * 89) % 500;
    const Rect r(x, y, 60 + (i % 5) * 20, 24 + (i % 3) * 12);
    (i % 2 == 0 ? notes : marks).push_back(r);
  }
}

// The label's spot is taken by a note: the search runs through its passes.
void BM_FindArrowSpot(benchmark::State& state) {
  std::vector<Rect> notes, marks;
  scatter(notes, marks);
  notes.push_back(Rect(520, 380, 260, 40));
  const NoteLayout::SpotSearch search{.current = {TextSide::right, 240, std::nullopt, 0},
                                      .range = NoteLayout::Interval{0, 1400},
                                      .preferredWidth = 320.0,
                                      .notes = notes,
                                      .marks = marks,
                                      .tail = {500, 400},
                                      .head = {700, 600},
                                      .minWidth = 120,
                                      .gap = 12,
                                      .inset = 16,
                                      .lineHeight = 18,
                                      .lines = 3,
                                      .minX = 100,
                                      .maxX = 900};
  for (auto _ : state) {
    NoteLayout::ArrowSpot spot = NoteLayout::findArrowSpot(search);
    benchmark::DoNotOptimize(spot);
  }
}
BENCHMARK(BM_FindArrowSpot)->Unit(benchmark::kMicrosecond);

// A note of 50 lines at width 200 (fewer when wider) beside a tail among 50
// obstacles, with a score preferring spots near the tail.
void BM_WideSpot(benchmark::State& state) {
  std::vector<Rect> notes, marks;
  scatter(notes, marks);
  const NoteLayout::WideSearch search{.current = {TextSide::right, 200, std::nullopt, 0},
                                      .notes = notes,
                                      .marks = marks,
                                      .minWidth = 120.0,
                                      .tail = {500, 400},
                                      .gap = 12,
                                      .lineHeight = 18,
                                      .maxWidth = 900,
                                      .minX = 0,
                                      .maxX = 1400};
  const auto measure = [](double width) { return std::ceil(50 * 200 / std::max(width, 1.0)); };
  const auto score = [](const Rect& r) {
    return static_cast<int64_t>(std::fabs(r.midY() - 400) / 10) + 1;
  };
  for (auto _ : state) {
    auto spot = NoteLayout::wideSpot(search, measure, score);
    benchmark::DoNotOptimize(spot);
  }
}
BENCHMARK(BM_WideSpot)->Unit(benchmark::kMicrosecond);

// Every candidate bend is blocked: a wall of notes stands across the arrow's
// middle, among 49 other obstacles, so bendClear walks the near and far grids
// to the end, each curve up to the wall.
void BM_BendClear(benchmark::State& state) {
  const double length = static_cast<double>(state.range(0));
  const Point tail{100, 300};
  const Point head{100 + length, 300};
  std::vector<Rect> obstacles;
  for (int i = 0; i < 49; ++i) {
    obstacles.emplace_back(150 + (i * 97) % static_cast<int>(length), 100 + (i * 53) % 400, 40, 20);
  }
  obstacles.emplace_back(tail.x + length / 2 - 10, -1e5, 20, 2e5);
  for (auto _ : state) {
    auto bend = NoteLayout::bendClear(std::nullopt, obstacles, tail, head, 3, 20);
    benchmark::DoNotOptimize(bend);
  }
}
BENCHMARK(BM_BendClear)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tracemark
