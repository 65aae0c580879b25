#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "TracemarkCore/platform/Text.h"

namespace tracemark {
namespace {

void timeNfc(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    std::string composed = Text::nfc(text);
    benchmark::DoNotOptimize(composed);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

std::string repeated(std::string_view piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// One letter, then k marks of class 230 and k of class 220: every 220 must
// pass every 230 to reach canonical order, the shape that costs a sorter by
// insertion k squared. The larger size must cost about ten times the smaller.
void BM_NfcMixedMarkRun(benchmark::State& state) {
  const auto k = static_cast<size_t>(state.range(0) / 2);
  timeNfc(state, "a" + repeated("\u0301", k) + repeated("\u0316", k));
}
BENCHMARK(BM_NfcMixedMarkRun)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);

// Ordinary text, about 8 KB each, the baseline the guard against long mark
// runs must not slow down. The Latin text carries its accents decomposed (one
// or two marks, Vietnamese style), so it is composed rather than merely
// checked; the composed copy only passes the check.
const std::string& decomposedLatin() {
  static const std::string text = repeated(
      "Re\u0301sume\u0301 du cafe\u0301 a\u0300 Sa\u0303o Paulo; Tie\u0302\u0301ng "
      "Vie\u0323\u0302t co\u0301 da\u0302\u0301u; Mu\u0308ller und Gro\u0308\u00dfe. ",
      90);
  return text;
}

void BM_NfcDecomposedLatin(benchmark::State& state) { timeNfc(state, decomposedLatin()); }
BENCHMARK(BM_NfcDecomposedLatin);

void BM_NfcComposedLatin(benchmark::State& state) {
  static const std::string text = Text::nfc(decomposedLatin());
  timeNfc(state, text);
}
BENCHMARK(BM_NfcComposedLatin);

// Chinese and Japanese, kana with a decomposed voicing mark here and there.
void BM_NfcCjk(benchmark::State& state) {
  static const std::string text = repeated(
      "\u6F22\u5B57\u3068\u304B\u306A\u304C\u307E\u3058\u308B\u6587\u7AE0\u3002"
      "\u30C6\u3099\u30FC\u30BF\u3092\u4FDD\u5B58\u3057\u307E\u3057\u305F\u3002"
      "\u4E2D\u6587\u6587\u672C\u4E5F\u5728\u8FD9\u91CC\u3002",
      80);
  timeNfc(state, text);
}
BENCHMARK(BM_NfcCjk);

// A short name, the size at which keys and titles are compared: per-call cost.
void BM_NfcShortName(benchmark::State& state) { timeNfc(state, "Ame\u0301lie Poulain.png"); }
BENCHMARK(BM_NfcShortName);

}  // namespace
}  // namespace tracemark
