#include <benchmark/benchmark.h>

#include <vector>

#include "TracemarkCore/platform/Geometry.h"

namespace tracemark {
namespace {

// Baseline for the canvas rules: one union and one intersection per rectangle.
void BM_RectUnionIntersect(benchmark::State& state) {
  std::vector<Rect> rects;
  for (int i = 0; i < 1000; ++i) rects.emplace_back(i * 3.0, i * 2.0, 40.0, 30.0);
  for (auto _ : state) {
    Rect all = Rect::null();
    int hits = 0;
    for (const Rect& r : rects) {
      all = all.unionWith(r);
      hits += r.intersects(rects[500]);
    }
    benchmark::DoNotOptimize(all);
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_RectUnionIntersect);

}  // namespace
}  // namespace tracemark
