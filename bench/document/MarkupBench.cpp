#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "TracemarkCore/document/Markup.h"
#include "bench/BenchDocuments.h"
#include "tests/platform/JsonOracle.h"

namespace tracemark {
namespace {

// One document of 5,000 items over 50 shots, its JSON bytes and their parsed
// tree; the two baselines run the bare JSON library over the same bytes.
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

void BM_MarkupDecode(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    Outcome<Markup> markup = Markup::decodeDocument(f.bytes, Json::DecodeOptions{});
    benchmark::DoNotOptimize(markup);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}
BENCHMARK(BM_MarkupDecode)->Unit(benchmark::kMillisecond);

void BM_JsonParseBaseline(benchmark::State& state) {
  const Fixture& f = fixture();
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
