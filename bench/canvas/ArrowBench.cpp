#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "TracemarkCore/canvas/ArrowShape.h"

namespace tracemark {
namespace {

// The outlines of 1,000 curved arrows of assorted lengths and directions, as
// a canvas full of bent arrows redraws them.
void BM_ArrowShapePath(benchmark::State& state) {
  struct Arrow {
    Point tail, head, bend;
  };
  std::vector<Arrow> arrows;
  for (int i = 0; i < 1000; ++i) {
    const double angle = i * 0.37;
    const double length = 40 + (i % 17) * 30;
    const Point tail{100.0 + (i % 31) * 50, 80.0 + (i % 23) * 40};
    arrows.push_back({tail,
                      {tail.x + length * std::cos(angle), tail.y + length * std::sin(angle)},
                      {0, (i % 2 == 0 ? 1 : -1) * (0.05 + (i % 7) * 0.02)}});
  }
  const ArrowStyle style{4, 22, 18};
  for (auto _ : state) {
    for (const Arrow& a : arrows) {
      Path path = ArrowShape::path(a.bend, a.tail, a.head, style);
      benchmark::DoNotOptimize(path);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(arrows.size()));
}
BENCHMARK(BM_ArrowShapePath)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tracemark
