#include <benchmark/benchmark.h>

#include <iterator>
#include <string>
#include <vector>

#include "TracemarkCore/web/SiteIcon.h"

namespace tracemark {
namespace {

constexpr size_t pageSize = 2 << 20;
constexpr const char* pageURL = "https://www.example.com/docs/guide/index.html";

// A 2 MB page as sites serve them: markup, comments and scripts, with 50
// link tags spread through it.
const std::string& ordinaryPage() {
  static const std::string page = [] {
    std::string html = "<!doctype html><html><head><title>Guide</title>";
    const std::string block =
        "<div class=\"card\"><p>Some text with <a href=\"/x?a=1&amp;b=2\">a link</a> and "
        "<em>emphasis</em>.</p><!-- a note --><img src=\"/i.png\" alt=\"x\"></div>\n"
        "<script>if (a < b && c > d) { run(); }</script>\n";
    for (int tag = 0; html.size() < pageSize; ++tag) {
      if (tag < 50) {
        html += "<link rel=\"" + std::string(tag % 3 == 0 ? "apple-touch-icon" : "icon") +
                "\" href=\"/icons/i" + std::to_string(tag) + ".png\" sizes=\"" +
                std::to_string(16 + tag * 4) + "x" + std::to_string(16 + tag * 4) + "\">\n";
      }
      for (int i = 0; i < 40; ++i) html += block;
    }
    return html;
  }();
  return page;
}

// A 2 MB page of openings that never close: "<link" without ">", comments
// without "-->", quotes and character references left open.
const std::string& adversarialPage() {
  static const std::string page = [] {
    std::string html = "<html><head><link rel=icon href=/first.png>";
    const std::string openings[] = {
        "<link", "<link rel=\"icon\" href=\"", "<!--", "<!-", "--", "&#x", "<LINK\t", "'", "<"};
    for (size_t i = 0; html.size() < pageSize; ++i) html += openings[i % std::size(openings)];
    return html;
  }();
  return page;
}

// A 2 MB page of scripts whose text opens "<!--" and nests "<script" in it,
// so the reader passes through every escaped state of script text, one
// character at a time. The links it holds are all script text.
const std::string& scriptEscapesPage() {
  static const std::string page = [] {
    std::string html = "<html><head><link rel=icon href=/first.png>";
    const std::string blocks[] = {
        // Double escaped, back to escaped, then the script ends at its end tag.
        "<script><!--<script>-<-</script\t<!--x<link rel=icon href=/in.png></scripT/--->",
        // Double escaped up to "-->", so the end tag that follows ends the script.
        "<script><!--<SCRIPT/>--<scrip<script</scripts><link rel=icon href=/b.png>---></script>",
        // Openings that never reach a double escape.
        "<script><!-<!--<scrip--<--!><-></script ><!--x-->",
        // Many script openings inside one double-escaped run.
        "<script><!--<script><script><!--<script><script><!--<script></script></script>--></"
        "script>",
    };
    for (size_t i = 0; html.size() < pageSize; ++i) html += blocks[i % std::size(blocks)];
    return html;
  }();
  return page;
}

void measure(benchmark::State& state, const std::string& page) {
  for (auto _ : state) {
    std::vector<SiteIcon::Candidate> found = SiteIcon::candidates(page, pageURL);
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void BM_SiteIconCandidates(benchmark::State& state) { measure(state, ordinaryPage()); }
BENCHMARK(BM_SiteIconCandidates);

void BM_SiteIconAdversarial(benchmark::State& state) { measure(state, adversarialPage()); }
BENCHMARK(BM_SiteIconAdversarial);

void BM_SiteIconScriptEscapes(benchmark::State& state) { measure(state, scriptEscapesPage()); }
BENCHMARK(BM_SiteIconScriptEscapes);

}  // namespace
}  // namespace tracemark
