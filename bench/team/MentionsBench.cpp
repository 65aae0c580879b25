#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "TracemarkCore/team/SharedWork.h"
#include "bench/BenchDocuments.h"

namespace tracemark {
namespace {

// Members who all share the handle "Zoë", so a bare "@zoë" fits every one of
// them and names nobody, and every key is beyond ASCII.
std::vector<SharedWork::Person> zoes(size_t count) {
  std::vector<SharedWork::Person> people;
  people.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    people.push_back(SharedWork::Person{.acct = "acct-" + n,
                                        .name = "Zo\u00eb N\u00fa\u00f1ez " + n,
                                        .email = "zo\u00eb.n\u00fa\u00f1ez" + n + "@example.com",
                                        .picture = ""});
  }
  return people;
}

// About 100 KB of mentions: mostly the ambiguous "@zoë", composed and
// decomposed, and one in eight a mention that names a member by the name
// without spaces or by the address's local part, in another case.
std::string comment(size_t members) {
  BenchDocuments::Random random(0x2e0e);
  std::string text;
  while (text.size() < 100 * 1024) {
    switch (random.below(16)) {
      case 0:
        text += "@ZO\u00cbN\u00da\u00d1EZ" + std::to_string(random.below(members)) + " ";
        break;
      case 1:
        text += "(@zoe\u0308.nu\u0301n\u0303ez" + std::to_string(random.below(members)) + "), ";
        break;
      case 2:
      case 3:
        text += "@zoe\u0308 ";
        break;
      default:
        text += "@zo\u00eb ";
        break;
    }
  }
  return text;
}

void BM_Mentioned(benchmark::State& state) {
  const size_t members = static_cast<size_t>(state.range(0));
  const std::vector<SharedWork::Person> people = zoes(members);
  const std::string text = comment(members);
  for (auto _ : state) {
    auto accounts = SharedWork::mentioned(text, people);
    benchmark::DoNotOptimize(accounts);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Mentioned)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tracemark
