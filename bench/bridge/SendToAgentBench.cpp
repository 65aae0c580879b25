/*
 * Times two bridge calls on data built before the timed loops: Bridge::marks over a canvas of
 * shots and items, and Bridge::channelSession over sessions and folder rules. All inputs come from
 * index arithmetic, so each run measures the same data.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TracemarkCore/bridge/Channel.h"
#include "TracemarkCore/bridge/Marks.h"
#include "TracemarkCore/document/Markup.h"
#include "bench/BenchDocuments.h"

namespace tracemark {
namespace {

// 200 shots of 100 x 100 in a 20 x 10 grid with gaps, every tenth raised, and
// `count` items of every kind spread over the canvas, gaps included: arrows
// with labels, free notes, boxes, redactions and strokes.
Markup canvas(int64_t count) {
  Markup markup;
  for (uint32_t k = 0; k < 200; ++k) {
    Shot shot;
    shot.id = BenchDocuments::numberedId(k);
    // Shot 25 lands in column 5, row 1, at (600, 120); the pitch of 120 leaves gaps of 20.
    shot.rect = Rect((k % 20) * 120.0, (k / 20) * 120.0, 100, 100);
    shot.origin = shot.rect.origin;
    shot.imageSize = shot.rect.size;
    if (k % 10 == 0) shot.z = 500 + k;
    markup.shots.push_back(shot);
  }
  for (int64_t k = 0; k < count; ++k) {
    // 37 shares no factor with 2400, nor 53 with 1200, so the items spread over the grid's full
    // 2400 x 1200 extent; item 100 sits at (1300, 500). Positions repeat after 2400 items.
    const double x = static_cast<double>((k * 37) % 2400);
    const double y = static_cast<double>((k * 53) % 1200);
    Item item;
    // Starting at 1000 keeps item numbers clear of the shots' 0 to 199.
    item.id = BenchDocuments::numberedId(static_cast<uint32_t>(1000 + k));
    switch (k % 6) {
      case 0:
        item.kind = ItemKind::arrow;
        item.tail = {x, y};
        item.head = {x + 30, y + 20};
        break;
      case 1:
        item.kind = ItemKind::text;
        item.string = " see here ";
        item.anchor = {x, y};
        // The item just before is always a case 0 arrow: item 7 labels item 6, number 1006.
        item.arrowID = BenchDocuments::numberedId(static_cast<uint32_t>(1000 + k - 1));
        break;
      case 2:
        item.kind = ItemKind::text;
        item.string = "free note";
        item.anchor = {x, y};
        break;
      case 3:
        item.kind = ItemKind::redaction;
        item.rect = Rect(x, y, 150, 40);
        break;
      case 4:
        item.kind = ItemKind::box;
        item.rect = Rect(x, y, 60, 30);
        break;
      default:
        item.kind = ItemKind::highlight;
        item.rect = Rect(x, y, 20, 8);
        break;
    }
    markup.items.push_back(item);
  }
  return markup;
}

void BM_BridgeMarks(benchmark::State& state) {
  const Markup markup = canvas(state.range(0));
  const Bridge::Placement placement{Point{0, 0}, 1.5};
  for (auto _ : state) {
    benchmark::DoNotOptimize(Bridge::marks(markup, placement));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BridgeMarks)->Arg(1000)->Arg(5000);

// 100 channel sessions in folders under 10,000 folder rules of every kind.
void BM_ChannelSession(benchmark::State& state) {
  Bridge::FolderRules rules;
  for (int k = 0; k < 10000; ++k) {
    Bridge::Folder folder;
    folder.kind = k % 5 == 0 ? Bridge::Folder::Kind::all : Bridge::Folder::Kind::project;
    folder.project = "p" + std::to_string(k % 40);
    rules.emplace("/Users/me/code/team" + std::to_string(k % 50) + "/proj" + std::to_string(k),
                  folder);
  }
  std::vector<Bridge::Session> sessions;
  for (int k = 0; k < 100; ++k) {
    Bridge::Session session;
    session.pid = 1000 + k;
    session.coder = "claude-code";
    // The largest value is 99 * 97 = 9603, below 10000, so each of these folders sits directly
    // under an existing rule's path.
    const int rule = k * 97;
    session.folder =
        "/Users/me/code/team" + std::to_string(rule % 50) + "/proj" + std::to_string(rule) + "/src";
    // Every third session moves outside all the rule paths, though its repo still names one.
    if (k % 3 == 0) session.folder = "/private/tmp/worktree" + std::to_string(k);
    session.repo = "/Users/me/code/team" + std::to_string(k % 50) + "/proj" + std::to_string(k);
    session.channel = k % 7 != 0;
    // Start dates tie on purpose of the modulus: sessions 0, 13 and 26 share date 0.
    session.started = Date{static_cast<double>(k % 13)};
    sessions.push_back(session);
  }
  for (auto _ : state) {
    // Rules for p2 have k = 40m + 2, never a multiple of 5, so all are of kind project; session 26
    // lies under one, rule 2522.
    benchmark::DoNotOptimize(Bridge::channelSession("p2", sessions, rules));
  }
}
BENCHMARK(BM_ChannelSession)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tracemark
