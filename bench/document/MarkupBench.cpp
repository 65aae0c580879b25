#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "TracemarkCore/document/Markup.h"
#include "bench/BenchDocuments.h"
#include "bench/BenchMemory.h"
#include "tests/json/JsonOracle.h"

namespace tracemark {
namespace {

// One document of 5,000 items over 50 shots, its JSON bytes and their tree
// as the old reader parsed it; the baselines run bare JSON libraries over the
// same bytes.
struct Fixture {
  Markup markup = BenchDocuments::document(5000, 50);
  std::string bytes;
  JsonOracle::Tree tree;

  Fixture() {
    Outcome<std::string> encoded = Markup::encodeDocument(markup, Json::EncodeOptions{});
    if (!encoded.ok()) std::abort();
    bytes = std::move(encoded).value();
    tree = JsonOracle::Tree::parse(bytes);
  }
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

// The heap at its highest during one run, above where it began, in MB.
void reportPeak(benchmark::State& state, const char* name, BenchMemory::Use use) {
  state.counters[name] = static_cast<double>(use.peak) / 1e6;
}

void BM_MarkupDecode(benchmark::State& state) {
  const Fixture& f = fixture();
  {
    Outcome<Markup> warm = Markup::decodeDocument(f.bytes, Json::DecodeOptions{});
    benchmark::DoNotOptimize(warm);
  }
  // The first run on a thread (cold_peak_MB) and a later one (peak_MB); a
  // document of this size gets parser buffers for each read alone.
  const auto decodeOnce = [&] {
    Outcome<Markup> markup = Markup::decodeDocument(f.bytes, Json::DecodeOptions{});
    benchmark::DoNotOptimize(markup);
  };
  reportPeak(state, "peak_MB", BenchMemory::measure(decodeOnce));
  std::thread([&] { reportPeak(state, "cold_peak_MB", BenchMemory::measure(decodeOnce)); }).join();
  for (auto _ : state) {
    Outcome<Markup> markup = Markup::decodeDocument(f.bytes, Json::DecodeOptions{});
    benchmark::DoNotOptimize(markup);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}
BENCHMARK(BM_MarkupDecode)->Unit(benchmark::kMillisecond);

// Baseline: simdjson's DOM parse alone of the same bytes, into a parser kept
// across iterations, copied into its padded buffer as the library's reader
// has it copy them.
void BM_SimdjsonParseBaseline(benchmark::State& state) {
  const Fixture& f = fixture();
  simdjson::dom::parser parser;
  for (auto _ : state) {
    auto root = parser.parse(f.bytes.data(), f.bytes.size(), true);
    if (root.error()) std::abort();
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}
BENCHMARK(BM_SimdjsonParseBaseline)->Unit(benchmark::kMillisecond);

// Baseline: the old reader's parser (nlohmann) alone. The old document
// reader held this tree while it built the document, so its peak was at
// least this one's plus the document's kept bytes.
void BM_JsonParseBaseline(benchmark::State& state) {
  const Fixture& f = fixture();
  reportPeak(state, "peak_MB", BenchMemory::measure([&] {
                 JsonOracle::Tree tree = JsonOracle::Tree::parse(f.bytes);
                 benchmark::DoNotOptimize(tree);
               }));
  for (auto _ : state) {
    JsonOracle::Tree tree = JsonOracle::Tree::parse(f.bytes);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}
BENCHMARK(BM_JsonParseBaseline)->Unit(benchmark::kMillisecond);

void BM_MarkupEncode(benchmark::State& state) {
  const Fixture& f = fixture();
  Json::EncodeOptions options;
  options.sortedKeys = true;
  for (auto _ : state) {
    Outcome<std::string> bytes = Markup::encodeDocument(f.markup, options);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}
BENCHMARK(BM_MarkupEncode)->Unit(benchmark::kMillisecond);

void BM_JsonDumpBaseline(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    std::string bytes = f.tree.dump();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}
BENCHMARK(BM_JsonDumpBaseline)->Unit(benchmark::kMillisecond);

// Two separate copies, so that no comparison short-cuts on shared storage.
void BM_MarkupEquals(benchmark::State& state) {
  const Fixture& f = fixture();
  const Markup a = f.markup;
  const Markup b = f.markup;
  for (auto _ : state) {
    bool equal = Markup::equals(a, b);
    benchmark::DoNotOptimize(equal);
  }
}
BENCHMARK(BM_MarkupEquals)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tracemark
