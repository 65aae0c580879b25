#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/document/MarkupEditing.h"
#include "TracemarkCore/document/MarkupLabels.h"
#include "TracemarkCore/document/MarkupMerge.h"

namespace tracemark {
namespace {

Uuid numbered(uint64_t n) {
  Uuid id;
  for (int i = 0; i < 8; ++i) id.bytes[15 - i] = static_cast<uint8_t>(n >> (8 * i));
  id.bytes[0] = 0xB0;
  return id;
}

constexpr int kShots = 100;

// `count` items over 100 shots in a 10 x 10 grid: in every five items two
// arrows each followed by its label, then a box or a free text.
Markup generatedDocument(int count) {
  Markup m;
  m.unit = 2;
  for (int s = 0; s < kShots; ++s) {
    Shot shot;
    shot.id = numbered(1'000'000 + s);
    shot.origin = {(s % 10) * 420.0, (s / 10) * 320.0};
    shot.imageSize = {400, 300};
    shot.rect = Rect(shot.origin, shot.imageSize);
    m.shots.push_back(shot);
  }
  for (int i = 0; i < count; ++i) {
    const Rect& on = m.shots[static_cast<size_t>(i % kShots)].rect;
    const Point at{on.minX() + 20 + (i % 7) * 40, on.minY() + 20 + (i % 5) * 50};
    Item item;
    item.id = numbered(static_cast<uint64_t>(i));
    switch (i % 5) {
      case 0:
      case 2:
        item.kind = ItemKind::arrow;
        item.tail = at;
        item.head = {at.x + 60, at.y + 25};
        break;
      case 1:
      case 3:
        item.kind = ItemKind::text;
        item.arrowID = numbered(static_cast<uint64_t>(i - 1));
        item.anchor = at;
        item.width = 120;
        item.string = "Label";
        break;
      default:
        if (i % 2 == 0) {
          item.kind = ItemKind::box;
          item.rect = Rect(at.x, at.y, 50, 40);
        } else {
          item.kind = ItemKind::text;
          item.anchor = at;
          item.width = 200;
          item.string = "Note";
        }
        break;
    }
    m.items.push_back(item);
  }
  return m;
}

void BM_ReattachLabels(benchmark::State& state) {
  Markup m = generatedDocument(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    MarkupLabels::reattachLabels(m);
    benchmark::DoNotOptimize(m.items.data());
  }
}
BENCHMARK(BM_ReattachLabels)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A tenth of the items, some pairs split by the selection.
void BM_MoveItems(benchmark::State& state) {
  const Markup original = generatedDocument(static_cast<int>(state.range(0)));
  std::unordered_set<Uuid> ids;
  for (size_t i = 0; i < original.items.size(); i += 10) ids.insert(original.items[i].id);
  for (auto _ : state) {
    state.PauseTiming();
    Markup m = original;
    state.ResumeTiming();
    MarkupLabels::moveItems(m, ids, 3, 4);
    benchmark::DoNotOptimize(m.items.data());
  }
}
BENCHMARK(BM_MoveItems)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Each side edits 1% of the items and inserts some; the remote side also
// deletes a few.
void BM_MergeDocuments(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::optional<Markup> base = generatedDocument(count);
  Markup local = *base;
  Markup remote = *base;
  for (int i = 0; i < count; i += 100) {
    local.items[static_cast<size_t>(i)].color = 3;
    remote.items[static_cast<size_t>(i + 50)].color = 4;
  }
  for (int i = count - 1; i >= 0; i -= 200) {
    Item added = local.items[static_cast<size_t>(i)];
    added.id = numbered(2'000'000 + static_cast<uint64_t>(i));
    local.items.insert(local.items.begin() + i, added);
    added.id = numbered(3'000'000 + static_cast<uint64_t>(i));
    remote.items.insert(remote.items.begin() + i, added);
  }
  for (int i = count - 7; i >= 0; i -= 500) remote.items.erase(remote.items.begin() + i);
  for (auto _ : state) {
    benchmark::DoNotOptimize(MarkupMerge::merge(base, local, remote, {}));
  }
}
BENCHMARK(BM_MergeDocuments)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Id n of a document whose ids differ only in bytes 0-4 (n's bytes, lowest
// first): the ids a hash that ignored those bytes would put in one chain.
Uuid craftedID(uint64_t n) {
  Uuid id;
  id.bytes.fill(0x5C);
  for (size_t k = 0; k < 5; ++k) id.bytes[k] = static_cast<uint8_t>(n >> (8 * k));
  return id;
}

// One shot under `count` items, half arrows and half their labels, every id
// crafted as above.
Markup craftedDocument(int count) {
  Markup m;
  m.unit = 2;
  Shot shot;
  shot.id = craftedID(UINT64_C(1) << 39);
  shot.imageSize = {4000, 3000};
  shot.rect = Rect(shot.origin, shot.imageSize);
  m.shots.push_back(shot);
  for (int i = 0; i + 1 < count; i += 2) {
    const Point at{20.0 + (i % 97) * 40, 20.0 + (i % 59) * 50};
    Item arrow;
    arrow.id = craftedID(static_cast<uint64_t>(i));
    arrow.kind = ItemKind::arrow;
    arrow.tail = at;
    arrow.head = {at.x + 60, at.y + 25};
    Item label;
    label.id = craftedID(static_cast<uint64_t>(i + 1));
    label.kind = ItemKind::text;
    label.arrowID = arrow.id;
    label.anchor = at;
    label.width = 120;
    label.string = "Label";
    m.items.push_back(std::move(arrow));
    m.items.push_back(std::move(label));
  }
  return m;
}

// Three copies of the crafted document, each side having edited 1% of it.
void BM_MarkupMergeCraftedIds(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::optional<Markup> base = craftedDocument(count);
  Markup local = *base;
  Markup remote = *base;
  for (int i = 0; i + 50 < count; i += 100) {
    local.items[static_cast<size_t>(i)].color = 3;
    remote.items[static_cast<size_t>(i + 50)].color = 4;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(MarkupMerge::merge(base, local, remote, {}));
  }
}
BENCHMARK(BM_MarkupMergeCraftedIds)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The whole generated document pasted into one with other shots and a
// different unit.
void BM_PasteItems(benchmark::State& state) {
  const Markup source = generatedDocument(static_cast<int>(state.range(0)));
  Markup target;
  target.unit = 3;
  target.shots = generatedDocument(0).shots;
  for (auto _ : state) {
    Markup m = target;
    benchmark::DoNotOptimize(
        MarkupEditing::paste(m, source.shots, source.items, source.unit, 30, 40));
    benchmark::DoNotOptimize(m.items.data());
  }
}
BENCHMARK(BM_PasteItems)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tracemark
