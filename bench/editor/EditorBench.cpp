#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "TracemarkCore/editor/PencilStroke.h"
#include "TracemarkCore/editor/ShotAlign.h"
#include "TracemarkCore/platform/Geometry.h"

namespace tracemark {
namespace {

// A fixed linear congruential sequence, so every run measures the same input.
class Sequence {
 public:
  // Uniform in [lo, hi).
  double next(double lo, double hi) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + (hi - lo) * static_cast<double>(state_ >> 11) * 0x1.0p-53;
  }

 private:
  uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

// Shots of mixed sizes laid out in rows with uneven gaps, as a busy canvas is.
std::vector<Rect> canvasOfShots(int count) {
  Sequence random;
  const int perRow = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  std::vector<Rect> rects;
  double y = 0;
  while (static_cast<int>(rects.size()) < count) {
    double x = 0;
    double tallest = 0;
    for (int i = 0; i < perRow && static_cast<int>(rects.size()) < count; ++i) {
      const double width = random.next(200, 600);
      const double height = random.next(150, 450);
      rects.emplace_back(x, y + random.next(0, 30), width, height);
      x += width + random.next(20, 40);
      tallest = std::fmax(tallest, height);
    }
    y += tallest + random.next(40, 60);
  }
  return rects;
}

// One snap per drag step of a shot moved across the canvas.
void BM_ShotAlignSnap(benchmark::State& state) {
  const std::vector<Rect> others = canvasOfShots(static_cast<int>(state.range(0)));
  const Rect middle = others[others.size() / 2];
  std::vector<Rect> steps;
  for (int i = 0; i < 64; ++i) {
    steps.push_back(middle.offsetBy(middle.width() + 12 + i * 0.7, 3 + i * 0.4));
  }
  size_t i = 0;
  for (auto _ : state) {
    ShotAlign::Result result = ShotAlign::snap(steps[i++ % steps.size()], others, 8);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_ShotAlignSnap)->Arg(50)->Arg(200)->Arg(500);

// A hand-drawn scribble: a wandering loop sampled every point or so, with
// the mouse's jitter on top.
std::vector<Point> handDrawnStroke(int count) {
  Sequence random;
  std::vector<Point> points;
  points.reserve(static_cast<size_t>(count));
  double angle = 0;
  double turn = 0;
  Point p{500, 500};
  for (int i = 0; i < count; ++i) {
    turn = 0.9 * turn + random.next(-0.02, 0.02);
    angle += turn;
    const double step = random.next(0.6, 1.8);
    p.x += step * std::cos(angle);
    p.y += step * std::sin(angle);
    points.push_back(Point{p.x + random.next(-0.4, 0.4), p.y + random.next(-0.4, 0.4)});
  }
  return points;
}

void BM_PencilSmoothSimplify(benchmark::State& state) {
  const std::vector<Point> stroke = handDrawnStroke(static_cast<int>(state.range(0)));
  size_t kept = 0;
  for (auto _ : state) {
    const std::vector<Point> result = PencilStroke::smooth(stroke, 1);
    kept = result.size();
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_PencilSmoothSimplify)->Arg(10000)->Arg(100000);

}  // namespace
}  // namespace tracemark
