#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TracemarkCore/document/JSONValue.h"
#include "TracemarkCore/json/Json.h"

namespace tracemark {
namespace {

// Shared records as a newer peer might send them: 5,000 objects of numbers,
// texts (some non-ASCII), small arrays and a nested object each.
const std::string& records() {
  static const std::string text = [] {
    Json::Value::Array list;
    for (int i = 0; i < 5000; ++i) {
      list.push_back(Json::Value::object(
          {{"id", "E621E1F8-C36C-495A-93FC-" + std::to_string(100000000000 + i)},
           {"by", i % 3 == 0 ? "ana@example.org" : "b\xC3\xA9la@example.org"},
           {"frame", Json::Value::array({i * 1.25, i * 0.5, 120, 40.75})},
           {"text", "Caf\xC3\xA9 line " + std::to_string(i)},
           {"style", Json::Value::object({{"color", Json::Value::array({0.2, 0.4, 1, 1})},
                                          {"width", 4},
                                          {"locked", i % 7 == 0}})}}));
    }
    return *Json::write(Json::Value(std::move(list)), {});
  }();
  return text;
}

// Reading records into the value kept intact for peers, straight from text.
void BM_JSONValueDecodeRecords(benchmark::State& state) {
  const std::string& text = records();
  for (auto _ : state) {
    Outcome<std::vector<JSONValue>> read = Json::decode<std::vector<JSONValue>>(text, {});
    if (!read.ok()) std::abort();
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JSONValueDecodeRecords)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tracemark
