#include <benchmark/benchmark.h>

#include <iterator>
#include <string>
#include <vector>

#include "TracemarkCore/web/SiteIcon.h"
#include "bench/BenchMemory.h"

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

// A page of `size` bytes, half its address and half icon links: the address
// a site redirects to is its own choice, and so is its HTML. A link's address
// is about as long as the page's: from 100 KB on none counts, being over
// 8,000 bytes, while at 10 KB each "../x" link gives a candidate of about
// 5 KB, so that answer alone holds about 100 times the page (answer_MB).
struct AddressedPage {
  std::string address;
  std::string html;
};

AddressedPage longAddressPage(size_t size, std::string_view segment, std::string_view link) {
  AddressedPage page{.address = "https://example.com/", .html = {}};
  while (page.address.size() + segment.size() <= size / 2) page.address += segment;
  while (page.html.size() + link.size() <= size - page.address.size()) page.html += link;
  return page;
}

void measureAddressed(benchmark::State& state, const AddressedPage& page) {
  const size_t input = page.address.size() + page.html.size();
  std::vector<SiteIcon::Candidate> answer;
  const BenchMemory::Use use =
      BenchMemory::measure([&] { answer = SiteIcon::candidates(page.html, page.address); });
  state.counters["peak_MB"] = static_cast<double>(use.peak) / 1e6;
  state.counters["answer_MB"] = static_cast<double>(use.kept) / 1e6;
  // Beyond what the answer itself holds.
  state.counters["working_per_input_byte"] =
      static_cast<double>(use.peak - use.kept) / static_cast<double>(input);
  state.counters["answers"] = static_cast<double>(answer.size());
  state.counters["peak_per_input_byte"] =
      static_cast<double>(use.peak) / static_cast<double>(input);
  for (auto _ : state) {
    std::vector<SiteIcon::Candidate> found = SiteIcon::candidates(page.html, page.address);
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input));
}

// A long address of plain segments and links to "x" beside the page.
void BM_SiteIconLongAddress(benchmark::State& state) {
  measureAddressed(state, longAddressPage(static_cast<size_t>(state.range(0)), "section/",
                                          "<link rel=icon href=x>"));
}
BENCHMARK(BM_SiteIconLongAddress)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// An address of "a/" segments and links to "../x", each of which takes one
// segment off the page's path.
void BM_SiteIconDotDotLinks(benchmark::State& state) {
  measureAddressed(state, longAddressPage(static_cast<size_t>(state.range(0)), "a/",
                                          "<link rel=icon href=../x>"));
}
BENCHMARK(BM_SiteIconDotDotLinks)->Arg(10 << 10)->Arg(100 << 10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tracemark
