// The state file's costs against the bare atomic write of the same bytes, and
// its three-way merge on its own. Documents are lists of small records, the
// shape the app keeps there, generated from a fixed seed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/state/StateFile.h"
#include "TracemarkCore/state/StateMerge.h"
#include "bench/BenchDocuments.h"
#include "tests/state/StateFileTestSupport.h"

namespace tracemark {

namespace {

struct Record {
  std::string id{};
  std::string title{};
  int64_t size = 0;
  double score = 0;
  std::vector<std::string> tags{};
  bool done = false;
};

struct Stored {
  std::vector<Record> records{};
  std::map<std::string, int64_t> counters{};
};

}  // namespace

template <>
struct Json::Codec<Record> : Json::RecordCodec<Record> {
  template <class Io, class R>
  static void fields(Io& io, R& r) {
    io.required("id", r.id);
    io.defaulted("title", r.title);
    io.defaulted("size", r.size);
    io.defaulted("score", r.score);
    io.defaulted("tags", r.tags);
    io.defaulted("done", r.done);
  }
};

template <>
struct Json::Codec<Stored> : Json::RecordCodec<Stored> {
  template <class Io, class S>
  static void fields(Io& io, S& s) {
    io.defaulted("records", s.records);
    io.defaulted("counters", s.counters);
  }
};

namespace {

using StateFileTesting::TempFolder;

std::string idText(BenchDocuments::Random& random) {
  static const char hex[] = "0123456789ABCDEF";
  std::string id;
  for (int i = 0; i < 32; ++i) id.push_back(hex[random.below(16)]);
  return id;
}

Record record(BenchDocuments::Random& random) {
  static const char* const words[] = {"shot", "review", "caf\xC3\xA9", "bug", "layout", "arrow"};
  return Record{
      .id = idText(random),
      .title = std::string(words[random.below(6)]) + " " + std::to_string(random.below(1000)),
      .size = static_cast<int64_t>(random.below(1 << 20)),
      .score = random.uniform(0, 100),
      .tags = {words[random.below(6)], words[random.below(6)]},
      .done = random.chance(0.5)};
}

// A stored value whose default encoding is about `bytes` long.
Stored storedOfSize(size_t bytes) {
  BenchDocuments::Random random(0x5EED);
  Stored s;
  s.counters["app"] = 1;
  size_t size = Json::encode(s, {})->size();
  while (size < bytes) {
    s.records.push_back(record(random));
    size += Json::encode(s.records.back(), {})->size() + 1;
  }
  return s;
}

void BM_StateFileSaveUnchanged(benchmark::State& state) {
  TempFolder folder;
  StateFile<Stored> file(folder / "state.json");
  const Stored value = storedOfSize(static_cast<size_t>(state.range(0)));
  file.save(value);
  for (auto _ : state) {
    const StateFile<Stored>::Saved saved = file.save(value);
    if (!saved.written || saved.merged) state.SkipWithError("the save merged or failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StateFileSaveUnchanged)->Arg(1024)->Arg(1048576)->Unit(benchmark::kMillisecond);

// The baseline: the same bytes written to a temporary file, flushed and
// renamed over the document, and nothing else.
void BM_AtomicWriteBaseline(benchmark::State& state) {
  TempFolder folder;
  const std::string path = folder / "state.json", temporary = folder / "state.json.tmp";
  const std::string bytes = *Json::encode(storedOfSize(static_cast<size_t>(state.range(0))), {});
  for (auto _ : state) {
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok =
        fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = ok && fsync(fd) == 0;
    if (fd >= 0) close(fd);
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) state.SkipWithError("the write failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AtomicWriteBaseline)->Arg(1048576)->Unit(benchmark::kMillisecond);

// Each save finds another writer's change on disk (one record's title) and
// merges it with this writer's own (another record's score).
void BM_StateFileSaveMerged(benchmark::State& state) {
  TempFolder folder;
  StateFile<Stored> mine(folder / "state.json"), theirs(folder / "state.json");
  Stored value = storedOfSize(static_cast<size_t>(state.range(0)));
  mine.save(value);
  Stored other = *theirs.load();
  int64_t turn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    other.records.back().title = "title " + std::to_string(++turn);
    if (std::optional<Stored> merged = theirs.save(other).merged) other = std::move(*merged);
    value.records.front().score = static_cast<double>(turn);
    state.ResumeTiming();
    StateFile<Stored>::Saved saved = mine.save(value);
    if (!saved.merged) state.SkipWithError("the save did not merge");
    if (saved.merged) value = std::move(*saved.merged);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StateFileSaveMerged)->Arg(1048576)->Unit(benchmark::kMillisecond);

void BM_StateFileReloadNoChange(benchmark::State& state) {
  TempFolder folder;
  StateFile<Stored> file(folder / "state.json");
  const Stored value = storedOfSize(64 * 1024);
  file.save(value);
  for (auto _ : state) benchmark::DoNotOptimize(file.reloadIfChanged(value));
}
BENCHMARK(BM_StateFileReloadNoChange);

// A load of a document of `state.range(0)` bytes, read, parsed and decoded.
void BM_StateFileLoad(benchmark::State& state) {
  TempFolder folder;
  StateFile<Stored> file(folder / "state.json");
  file.save(storedOfSize(static_cast<size_t>(state.range(0))));
  for (auto _ : state) {
    if (!file.load()) state.SkipWithError("the load failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StateFileLoad)->Arg(1048576)->Unit(benchmark::kMillisecond);

// A load of a sparse 1 GiB document, past the cap: found too large and not
// read, which must cost no more than the load of a 1 MiB document.
void BM_StateFileLoadOverCap(benchmark::State& state) {
  TempFolder folder;
  const std::string path = folder / "state.json";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const bool made = fd >= 0 && ftruncate(fd, off_t{1} << 30) == 0;
  if (fd >= 0) close(fd);
  if (!made) state.SkipWithError("the sparse document could not be made");
  StateFile<Stored> file(path);
  for (auto _ : state) {
    if (file.load()) state.SkipWithError("the document past the cap was loaded");
  }
}
BENCHMARK(BM_StateFileLoadOverCap)->Unit(benchmark::kMillisecond);

// Arrays of `count` records with ids; each side edits 1%: half of its edits
// change a record, a quarter delete one, a quarter add one.
void BM_StateMerge(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  BenchDocuments::Random random(0xA11CE);
  Json::Value::Array base;
  for (size_t i = 0; i < count; ++i) base.push_back(Json::toTree(record(random), {}));
  const auto edited = [&](Json::Value::Array array) {
    for (size_t e = 0; e < count / 100; ++e) {
      const size_t at = random.below(array.size());
      switch (e % 4) {
        case 0:
        case 1:
          array[at].set("score", random.uniform(0, 100));
          break;
        case 2:
          array.erase(array.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        default:
          array.insert(array.begin() + static_cast<std::ptrdiff_t>(at),
                       Json::toTree(record(random), {}));
      }
    }
    return Json::Value(std::move(array));
  };
  const Json::Value mine = edited(base), theirs = edited(base);
  const Json::Value baseTree(base);
  for (auto _ : state) benchmark::DoNotOptimize(StateMerge::merge(&baseTree, &mine, &theirs));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_StateMerge)->Arg(10000)->Unit(benchmark::kMillisecond);

// A document of about `bytes` bytes, objects nested `levels` deep: each level
// holds small members and, last, the next level. The bottom level's member
// `changed` holds -1 instead of its number (none when negative).
Json::Value deepChain(int levels, size_t bytes, int64_t changed) {
  // A member such as "m123":123, with its comma, takes about 13 bytes.
  const int64_t perLevel = std::max<int64_t>(1, static_cast<int64_t>(bytes / 13) / levels);
  Json::Value next;
  for (int level = 0; level < levels; ++level) {
    Json::Value::Object members;
    members.reserve(static_cast<size_t>(perLevel) + 1);
    for (int64_t i = 0; i < perLevel; ++i) {
      std::string key = "m";
      key += std::to_string(i);
      members.emplace_back(std::move(key), level == 0 && i == changed ? -1 : i);
    }
    if (level > 0) members.emplace_back("next", std::move(next));
    next = Json::Value(std::move(members));
  }
  return next;
}

// Base, mine and theirs, about 1 MB each, equal but for one leaf of the
// bottom level that mine changes and another that theirs changes: every
// level merges key by key. The same bytes cost the same at any depth.
void BM_StateMergeDeepChain(benchmark::State& state) {
  const int levels = static_cast<int>(state.range(0));
  constexpr size_t kBytes = 1000000;
  const Json::Value base = deepChain(levels, kBytes, -1), mine = deepChain(levels, kBytes, 0),
                    theirs = deepChain(levels, kBytes, 1);
  for (auto _ : state) benchmark::DoNotOptimize(StateMerge::merge(&base, &mine, &theirs));
  size_t bytes = 0;
  for (const Json::Value* v : {&base, &mine, &theirs}) bytes += Json::write(*v, {})->size();
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_StateMergeDeepChain)->Arg(1)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tracemark
