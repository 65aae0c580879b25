/*
 * Times Json's parsing and writing over generated documents, with nlohmann or simdjson working on
 * the same bytes for comparison. Each benchmark prepares its input before its loop, so only the
 * parse or write inside the loop is measured. The shared texts are built on first use and then
 * kept, which gives the benchmarks that read them identical bytes. The last two benchmarks parse
 * one flat object whose member count is the benchmark argument, once with colliding names and once
 * with random ones, so their figures are meant to be read side by side.
 */
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "TracemarkCore/json/Json.h"
#include "tests/json/JsonOracle.h"
#include "tests/platform/CraftedKeys.h"

namespace tracemark {
namespace {

using Tree = JsonOracle::Tree;

// A document shaped like the stored markup: thousands of small objects with
// numbers, rectangles, identifiers and texts (some non-ASCII, some with "/").
const std::string& document() {
  // The lambda runs once, on the first call; later calls return the same string, so references to
  // it stay valid for the whole run.
  static const std::string text = [] {
    Tree items = Tree::array();
    for (int i = 0; i < 5000; ++i) {
      Tree item = Tree::object();
      // Adding i to a twelve-digit number keeps every id unique and equally long: i = 4999 gives
      // 100000004999.
      item["id"] = "E621E1F8-C36C-495A-93FC-" + std::to_string(100000000000 + i);
      item["kind"] = i % 3 == 0 ? "text" : "arrow";
      // Mixes integers and fractions in nested arrays: i = 2 gives [[2.5,1.0],[120,40.75]].
      item["frame"] = Tree::array({Tree::array({i * 1.25, i * 0.5}), Tree::array({120, 40.75})});
      item["from"] = Tree::array({i * 0.1, 3.0});
      item["color"] = Tree::array({0.2, 0.4, 1, 1});
      item["width"] = 4;
      item["text"] = "Caf\xC3\xA9 line " + std::to_string(i) + " see https://example.org/a/b";
      item["locked"] = i % 7 == 0;
      items.push_back(std::move(item));
    }
    Tree doc = Tree::object();
    doc["unit"] = 1;
    doc["items"] = std::move(items);
    return doc.dump();
  }();
  return text;
}

void BM_JsonTreeParse(benchmark::State& state) {
  const std::string& text = document();
  // The parsed result is otherwise unused; DoNotOptimize keeps the work from being removed.
  // Destroying the result also falls inside the timed loop.
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
  // The library expects the total over all iterations, not the size of one pass, and derives bytes
  // per second from it.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonTreeParse);

// Baseline: nlohmann's parser alone on the same bytes.
void BM_JsonTreeParseNlohmann(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) benchmark::DoNotOptimize(Tree::parse(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonTreeParseNlohmann);

void BM_JsonTreeWriteSorted(benchmark::State& state) {
  // Parsed once ahead of the loop, so the figure covers writing alone. The dereference relies on
  // the parse having succeeded.
  const Json::Value tree = *Json::parse(document());
  Json::EncodeOptions options;
  options.sortedKeys = true;
  for (auto _ : state) benchmark::DoNotOptimize(Json::write(tree, options));
}
BENCHMARK(BM_JsonTreeWriteSorted);

void BM_JsonTreeWritePretty(benchmark::State& state) {
  const Json::Value tree = *Json::parse(document());
  Json::EncodeOptions options;
  options.pretty = true;
  for (auto _ : state) benchmark::DoNotOptimize(Json::write(tree, options));
}
BENCHMARK(BM_JsonTreeWritePretty);

// Baseline: nlohmann's dump of the same tree, compact, keys as stored.
void BM_JsonTreeDumpNlohmann(benchmark::State& state) {
  const Tree tree = Tree::parse(document());
  for (auto _ : state) benchmark::DoNotOptimize(tree.dump());
}
BENCHMARK(BM_JsonTreeDumpNlohmann);

// A document of the shape the shared state file holds, about 1 MB: records
// with an "id", nested objects, lists of texts, integers and doubles, in
// arrays and in objects keyed by id.
const std::string& stateDocument() {
  static const std::string text = [] {
    Json::Value sessions = Json::Value::array();
    Json::Value shots = Json::Value::object();
    for (int i = 0; i < 2400; ++i) {
      // One id serves twice: as a member of the session record and as the key of the matching
      // entry in shots, which therefore gets 2,400 distinct keys.
      const std::string id = "8C1F3E2A-5B6D-4E7F-9A0B-" + std::to_string(100000000000 + i);
      Json::Value session = Json::Value::object(
          {{"id", id},
           {"pid", 40000 + i},
           {"coder", i % 2 ? "Claude Code" : "Codex CLI"},
           {"folder", "/Users/someone/Projects/app-" + std::to_string(i % 40) + "/src"},
           {"started", 788918400.25 + i * 61.5},
           {"channel", i % 3 == 0},
           {"tags", Json::Value::array({"swift", "ui", "caf\xC3\xA9 " + std::to_string(i % 9)})},
           {"repo", Json::Value::object({{"path", "/Users/someone/Projects/app"},
                                         {"branch", "feature/" + std::to_string(i)},
                                         {"ahead", i % 5},
                                         {"score", 0.125 * i}})}});
      sessions.push(session);
      shots.set(id, Json::Value::object({{"taken", 788918400.5 + i},
                                         {"size", Json::Value::array({1440, 900})},
                                         {"scale", 2.0},
                                         {"marks", Json::Value::array({"arrow", "box", "note"})}}));
    }
    const Json::Value doc =
        Json::Value::object({{"version", 3}, {"sessions", sessions}, {"shots", shots}});
    return *Json::write(doc, {});
  }();
  return text;
}

void BM_JsonTreeRead(benchmark::State& state) {
  const std::string& text = stateDocument();
  for (auto _ : state) {
    Outcome<Json::Value> value = Json::parse(text);
    // Stops the run on a failed parse, so an early rejection can't pass for a fast time.
    if (!value.ok()) std::abort();
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonTreeRead)->Unit(benchmark::kMillisecond);

// Baseline: simdjson's DOM parse alone of the same bytes, parser kept.
void BM_SimdjsonTreeBaseline(benchmark::State& state) {
  const std::string& text = stateDocument();
  // Lives outside the loop so its buffers are reused from one pass to the next. The parsed root
  // points into the parser and is valid only until the next parse.
  simdjson::dom::parser parser;
  for (auto _ : state) {
    // The last argument lets simdjson copy the text to a padded buffer when the string lacks the
    // spare bytes it reads past the end.
    auto root = parser.parse(text.data(), text.size(), true);
    if (root.error()) std::abort();
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SimdjsonTreeBaseline)->Unit(benchmark::kMillisecond);

// One object of `count` members whose names come from `names`, as a reply or
// a shared document could hold them.
std::string objectOf(const std::vector<std::string>& names, size_t count) {
  // Names go between the quotes unescaped, so they must hold no quote, backslash or control
  // character, and count must not exceed names.size(). Names a and b with count 2 give
  // {"a":0,"b":1}; count 0 gives {}.
  std::string text = "{";
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += '"' + names[i] + "\":" + std::to_string(i);
  }
  return text + "}";
}

// Member names that all share one value of the standard string hash.
const std::vector<std::string>& craftedNames() {
  // The 20000 names must cover the largest Arg registered below, because objectOf indexes this
  // list without a bounds check.
  static const std::vector<std::string> names =
      CraftedKeys::colliding(20000, CraftedKeys::jsonPlain());
  return names;
}

void parseObject(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    Outcome<Json::Value> value = Json::parse(text);
    if (!value.ok()) std::abort();
    benchmark::DoNotOptimize(value);
  }
  // Counts members rather than bytes. If parsing grows linearly, 2,000 and 20,000 members show
  // similar rates; quadratic growth would cut the rate about tenfold.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_JsonParseCraftedKeys(benchmark::State& state) {
  // The temporary text is built before parseObject starts its loop and lives until that call
  // returns.
  parseObject(state, objectOf(craftedNames(), static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_JsonParseCraftedKeys)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Baseline: random names of the same length and letters.
void BM_JsonParseRandomKeys(benchmark::State& state) {
  static const std::vector<std::string> names = [] {
    const std::string letters = CraftedKeys::jsonPlain();
    // A fixed seed yields the same names on every run, keeping results comparable.
    std::mt19937_64 random(11);
    std::vector<std::string> out(craftedNames().size(), std::string(craftedNames()[0].size(), ' '));
    for (std::string& name : out) {
      for (char& c : name) c = letters[random() % letters.size()];
    }
    return out;
  }();
  parseObject(state, objectOf(names, static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_JsonParseRandomKeys)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tracemark
