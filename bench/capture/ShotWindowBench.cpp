#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/capture/ShotWindow.h"

namespace tracemark {
namespace {

const Rect kCapture(0, 0, 800, 600);

// Half the bytes in the captured window's title (`piece` repeated), half in
// the titles of browser windows elsewhere on screen, none of which begins it
// but the last. Every window's title is compared with the captured one.
struct Scene {
  std::vector<ShotWindow::BrowserWindow> windows;
  std::optional<std::string> title;
};

Scene longTitleScene(size_t bytes, std::string_view piece, std::string_view other) {
  Scene scene;
  std::string title;
  while (title.size() < bytes / 2) title += piece;
  size_t spent = 0;
  for (size_t k = 0; spent < bytes / 2; ++k) {
    std::string name(other);
    name += std::to_string(k);
    spent += name.size();
    scene.windows.push_back(ShotWindow::BrowserWindow{
        .bounds = Rect(1000, 0, 400, 300), .url = "https://a.example/", .title = std::move(name)});
  }
  scene.windows.push_back(ShotWindow::BrowserWindow{.bounds = Rect(1000, 0, 400, 300),
                                                    .url = "https://b.example/",
                                                    .title = title.substr(0, 64)});
  scene.title = std::move(title);
  return scene;
}

void runScene(benchmark::State& state, const Scene& scene) {
  for (auto _ : state) {
    auto found = ShotWindow::matchBrowser(scene.windows, scene.title, kCapture);
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// An ASCII title that web pages can make as long as they like.
void BM_MatchBrowserLongTitle(benchmark::State& state) {
  runScene(state, longTitleScene(static_cast<size_t>(state.range(0)), "Page title ", "Tab "));
}
BENCHMARK(BM_MatchBrowserLongTitle)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Other shapes of the same cost: accented titles whose windows share their
// first letter, marks stacked on one letter (one cluster as long as the
// title), flags, and ill-formed bytes after a short well-formed start.
void BM_MatchBrowserHostileTitle(benchmark::State& state) {
  static const struct {
    std::string_view piece, other;
  } shapes[] = {
      {"Caf\u00e9 cr\u00e8me ", "Caf\u00e9 "},
      {"\u0301", "\u0301"},
      {"\U0001F1EB\U0001F1F7", "\U0001F1EB"},
      {"\xC3", "\xC3"},
  };
  const auto& shape = shapes[state.range(1)];
  Scene scene = longTitleScene(static_cast<size_t>(state.range(0)), shape.piece, shape.other);
  if (state.range(1) == 1) scene.title = "e" + *scene.title;
  runScene(state, scene);
}
BENCHMARK(BM_MatchBrowserHostileTitle)
    ->ArgsProduct({{100 << 10, 1 << 20}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tracemark
