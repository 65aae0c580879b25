#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/document/MarkupPlacement.h"
#include "bench/BenchMemory.h"

namespace tracemark {
namespace {

constexpr double kGap = 20;
constexpr double kWidth = 400;
constexpr double kHeight = 300;

Shot shotAt(const Rect& rect) {
  Shot s;
  s.origin = rect.origin;
  s.imageSize = rect.size;
  s.rect = rect;
  return s;
}

struct Canvas {
  std::vector<Shot> shots;
  std::vector<Rect> obstacles;
};

// Each shot one gap right of and below the last: every candidate is clear of
// the shots, so each one is tried against all obstacles too.
Canvas diagonal(size_t n) {
  Canvas c;
  for (size_t i = 0; i < n; ++i) {
    const double k = static_cast<double>(i);
    c.shots.push_back(shotAt(Rect(k * (kWidth + kGap), k * (kHeight + kGap), kWidth, kHeight)));
  }
  return c;
}

// The diagonal with one obstacle per shot, on every other shot's place to the
// right.
Canvas diagonalWithObstacles(size_t n) {
  Canvas c = diagonal(n);
  for (size_t i = 0; i < n; ++i) {
    const Rect& s = c.shots[i].rect;
    const double dx = i % 2 == 0 ? kGap + 50 : -kWidth;
    c.obstacles.push_back(Rect(s.maxX() + dx, s.minY() + 50, 100, 100));
  }
  return c;
}

// Shots and as many obstacles at random, overlapping here and there.
Canvas scattered(size_t n) {
  Canvas c;
  std::mt19937_64 rng(n);
  const double side = std::sqrt(static_cast<double>(n)) * 600;
  std::uniform_real_distribution<double> at(0, side);
  std::uniform_real_distribution<double> size(50, 600);
  for (size_t i = 0; i < n; ++i)
    c.shots.push_back(shotAt(Rect(at(rng), at(rng), size(rng), size(rng))));
  for (size_t i = 0; i < n; ++i)
    c.obstacles.push_back(Rect(at(rng), at(rng), size(rng), size(rng)));
  return c;
}

// A square grid of shots one gap apart: a candidate inside the grid lands on
// the next shot; only those along its right and bottom edges are clear.
Canvas grid(size_t n) {
  Canvas c;
  const size_t columns = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(n))));
  for (size_t i = 0; i < n; ++i) {
    const double col = static_cast<double>(i % columns);
    const double row = static_cast<double>(i / columns);
    c.shots.push_back(shotAt(Rect(col * (kWidth + kGap), row * (kHeight + kGap), kWidth, kHeight)));
  }
  return c;
}

// Shots and obstacles piled on one spot, a point apart: every candidate lands
// on many shots and obstacles at once.
Canvas stacked(size_t n) {
  Canvas c;
  for (size_t i = 0; i < n; ++i) {
    const double k = static_cast<double>(i % 100);
    c.shots.push_back(shotAt(Rect(k, k, kWidth, kHeight)));
    c.obstacles.push_back(Rect(k, k, 2 * kWidth, 2 * kHeight));
  }
  return c;
}

// Shots whose edges are not finite or overflow (-infinity, NaN, 1e308 wide),
// and as many obstacles like them: none can be placed on a grid, and every
// one still goes through the same sweep.
Canvas nonFinite(size_t n) {
  Canvas c;
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (size_t i = 0; i < n; ++i) {
    const double k = static_cast<double>(i);
    switch (i % 3) {
      case 0:
        c.shots.push_back(shotAt(Rect(-inf, k * 10, kWidth, kHeight)));
        break;
      case 1:
        c.shots.push_back(shotAt(Rect(nan, k * 10, kWidth, -kHeight)));
        break;
      default:
        c.shots.push_back(shotAt(Rect(1e308, k * 10, 1e308, kHeight)));
        break;
    }
    c.obstacles.push_back(c.shots.back().rect.offsetBy(0, 5));
  }
  return c;
}

// Time, and the heap at its highest during one call (peak_MB).
void run(benchmark::State& state, Canvas (*make)(size_t)) {
  const Canvas c = make(static_cast<size_t>(state.range(0)));
  const auto place = [&] {
    Point p =
        MarkupPlacement::bestShotOrigin(c.obstacles, c.shots, kWidth, kHeight, kGap, 1440, 900);
    benchmark::DoNotOptimize(p);
  };
  state.counters["peak_MB"] = static_cast<double>(BenchMemory::measure(place).peak) / 1e6;
  for (auto _ : state) place();
  state.counters["rects"] = static_cast<double>(c.shots.size() + c.obstacles.size());
}

void BM_BestShotOrigin(benchmark::State& state) { run(state, diagonal); }
BENCHMARK(BM_BestShotOrigin)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_BestShotOriginObstacles(benchmark::State& state) { run(state, diagonalWithObstacles); }
BENCHMARK(BM_BestShotOriginObstacles)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_BestShotOriginScattered(benchmark::State& state) { run(state, scattered); }
BENCHMARK(BM_BestShotOriginScattered)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_BestShotOriginGrid(benchmark::State& state) { run(state, grid); }
BENCHMARK(BM_BestShotOriginGrid)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_BestShotOriginStacked(benchmark::State& state) { run(state, stacked); }
BENCHMARK(BM_BestShotOriginStacked)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_BestShotOriginNonFinite(benchmark::State& state) { run(state, nonFinite); }
BENCHMARK(BM_BestShotOriginNonFinite)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tracemark
