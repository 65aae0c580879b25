#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "TracemarkCore/platform/Concat.h"
#include "TracemarkCore/web/SiteRoute.h"

namespace tracemark {
namespace {

// A user's projects: most with an address of their own (some on shared
// hosting, some local), the rest named only; the shot's site is matched by a
// place near the end, so the decision reads every place.
std::vector<SiteRoute::Place> placesOf(int count) {
  std::vector<SiteRoute::Place> places;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    SiteRoute::Place place{
        .id = "p" + n, .url = std::nullopt, .canAdd = i % 7 != 0, .name = "Project " + n};
    switch (i % 5) {
      case 0:
        place.url = "https://www.site" + n + ".example.com/docs/";
        break;
      case 1:
        place.url = "https://team" + n + ".github.io/";
        break;
      case 2:
        place.url = "http://localhost:" + std::to_string(3000 + i);
        break;
      case 3:
        place.url = "https://shop.brand" + n + ".co.uk/";
        break;
      default:
        break;
    }
    places.push_back(std::move(place));
  }
  places[count - 2].url = "https://docs.target.co.uk/";
  places[count - 1].url = "https://www.target.co.uk";
  places[count - 1].canAdd = true;
  return places;
}

// Rules for other sites, so that none decides and every step runs.
std::vector<std::string> rulesOf(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    lines.push_back(Text::concat({"p", n, "\tsite", n, ".example.com"}));
  }
  return lines;
}

void BM_SiteRouteDecide(benchmark::State& state) {
  const std::vector<SiteRoute::Place> places = placesOf(static_cast<int>(state.range(0)));
  const std::vector<std::string> rules = rulesOf(100);
  SiteRoute::Memory memory;
  memory.keepHere("other.org", Date{0});
  const SiteRoute::Shot shot{.url = "https://www.target.co.uk/pricing?plan=team",
                             .isPrivate = false,
                             .current = std::nullopt};
  for (auto _ : state) {
    SiteRoute::Decision decision = SiteRoute::decide(shot, places, rules, memory, Date{100});
    benchmark::DoNotOptimize(decision);
  }
}
BENCHMARK(BM_SiteRouteDecide)->Arg(1000);

}  // namespace
}  // namespace tracemark
