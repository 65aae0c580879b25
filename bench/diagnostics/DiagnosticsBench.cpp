#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>
#include <string>
#include <thread>

#include "TracemarkCore/diagnostics/CrashLog.h"
#include "TracemarkCore/diagnostics/Report.h"
#include "bench/BenchMemory.h"

namespace tracemark {
namespace {

// A crash report of about `size` bytes in the system's layout: a header
// line, then a body of threads whose frames name images by index, each
// thread with its register state (values above 2^63 among them), and the
// used images with paths in the user's home folder and on a volume.
std::string crashReport(size_t size) {
  std::string body =
      R"({"exception":{"type":"EXC_BAD_ACCESS","signal":"SIGSEGV"},)"
      R"("faultingThread":0,"pid":812,"crashReporterKey":"K","usedImages":[)"
      R"({"name":"Mellowcap","path":"/Users/ab/Applications/Mellowcap.app"},)"
      R"({"name":"libswiftCore.dylib","path":"/Volumes/Work/lib/libswiftCore.dylib"}],)"
      R"("threads":[)";
  for (int thread = 0; body.size() < size; ++thread) {
    if (thread > 0) body += ",";
    body += R"({"id":)" + std::to_string(1000 + thread) +
            R"(,"threadState":{"x":[{"value":18446744073709551615},{"value":4294967296}]},)"
            R"("frames":[)";
    for (int frame = 0; frame < 40; ++frame) {
      if (frame > 0) body += ",";
      body += R"({"imageIndex":)" + std::to_string(frame % 2) + R"(,"imageOffset":)" +
              std::to_string(40512 + frame) +
              R"j(,"symbol":"Worker.step(_:)","sourceFile":"/Users/ab/src/Worker.swift"})j";
    }
    body += "]}";
  }
  body += "]}";
  return R"({"app_name":"Mellowcap","timestamp":"2024-03-05 14:07:09.00 +0100",)"
         R"("app_version":"1.4.2","build_version":"142","share_with_app_devs":1})"
         "\n" +
         body;
}

void BM_CrashLogParse(benchmark::State& state, size_t size) {
  const std::string text = crashReport(size);
  // What a thread still holds once the report is read and the result
  // destroyed, measured on a thread that had read nothing before.
  std::thread([&] {
    const BenchMemory::Use use = BenchMemory::measure([&] {
      std::optional<CrashLog> log = CrashLog::parse(text, "/Users/ab", "ab");
      benchmark::DoNotOptimize(log);
    });
    state.counters["retained_MB"] = static_cast<double>(use.kept) / 1e6;
  }).join();
  for (auto _ : state) {
    std::optional<CrashLog> log = CrashLog::parse(text, "/Users/ab", "ab");
    benchmark::DoNotOptimize(log);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK_CAPTURE(BM_CrashLogParse, 1MB, size_t{1} << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CrashLogParse, 10MB, size_t{10} << 20)->Unit(benchmark::kMillisecond);

// A report far over its cap: a 20 MB log of lines, a 5 MB crash text and 50
// diagnostics entries. The log is trimmed six times and the result stays
// over the cap, so this is the most a report costs: seven encodings.
void BM_ReportEncoded(benchmark::State& state) {
  Report report = Report::make(
      "r1", Report::Kind::crash, Date{760000000},
      Report::App{
          .version = "1.4.2", .build = "142", .bundleID = "com.example.mellowcap", .commit = "abc"},
      Report::System{.os = "14.5",
                     .model = "Mac14,2",
                     .arch = "arm64",
                     .locale = "en_US",
                     .memoryGB = 16,
                     .screens = {"1512x982"}},
      "install", "Mellowcap quit unexpectedly", "", {{"capture", "idle"}});
  while (report.log.size() < (size_t{20} << 20)) {
    report.log += "2025-03-05 14:07:09.123 Mellowcap[812:1000] saved /Users/ab/Shots/x.png\n";
  }
  std::string crash;
  while (crash.size() < (size_t{5} << 20)) crash += "  \"symbol\" : \"Worker.step(_:)\",\n";
  report.crash = crash;
  report.diagnostics = std::vector<std::string>();
  for (int i = 0; i < 50; ++i) report.diagnostics->push_back(std::string(2000, 'd'));
  const size_t input = report.log.size() + crash.size() + 50 * 2000;
  for (auto _ : state) {
    Report::Encoding encoding = report.encoded(false);
    benchmark::DoNotOptimize(encoding);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input));
}
BENCHMARK(BM_ReportEncoded)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tracemark
