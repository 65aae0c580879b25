#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/team/CommentTags.h"
#include "TracemarkCore/team/PeopleMatch.h"
#include "bench/BenchDocuments.h"
#include "tests/platform/CraftedKeys.h"

namespace tracemark {
namespace {

constexpr std::array<std::string_view, 12> kFirst = {
    "Ann",   "Bob",  "Chlo\u00e9", "Dmitri",    "Eve", "Fran\u00e7ois",
    "Grace", "Hiro", "Ines",       "Jos\u00e9", "Kai", "Lena"};
constexpr std::array<std::string_view, 12> kLast = {
    "Lee",   "Martin", "M\u00fcller", "Nakamura", "O'Brien", "Petrov",
    "Quinn", "Rossi",  "Smith-Jones", "Tanaka",   "Ulrich",  "van Dijk"};

// Known people as an address book has them: most with a first and last
// name, some with none, a few with accents, all with distinct addresses.
std::vector<PeopleMatch::Person> knownPeople(size_t count) {
  BenchDocuments::Random random(0x7e0b1e);
  std::vector<PeopleMatch::Person> people;
  people.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const std::string_view first = kFirst[random.below(kFirst.size())];
    const std::string_view last = kLast[random.below(kLast.size())];
    std::string name;
    if (random.below(8) != 0) {
      name = first;
      name += ' ';
      name += last;
    }
    std::string email(first.substr(0, 3));
    email += '.';
    email += std::to_string(i);
    email += random.below(4) == 0 ? "+work" : "";
    email += "@example";
    email += std::to_string(i % 50);
    email += ".com";
    people.push_back(PeopleMatch::Person{.name = std::move(name),
                                         .email = std::move(email),
                                         .picture = "",
                                         .count = static_cast<int64_t>(random.below(20))});
  }
  return people;
}

// One keystroke's search over N people, cycling through queries of 1 to 8
// characters: prefixes, word starts, address pieces, scattered matches
// ("smjn", "ann lee") and queries nothing matches, which try every tier.
void BM_PeopleSearch(benchmark::State& state) {
  const std::vector<PeopleMatch::Person> people = knownPeople(static_cast<size_t>(state.range(0)));
  const std::array<std::string_view, 12> queries = {
      "a", "jo", "lee", "smjn", "mller", "work", "ann lee", "zzz", "x", "example7", "qzxv", "tnka"};
  const PeopleMatch::Addresses leaveOut = {"ann.3@example3.com"};
  size_t next = 0;
  for (auto _ : state) {
    auto found = PeopleMatch::search(queries[next], people, leaveOut, 8);
    benchmark::DoNotOptimize(found);
    next = (next + 1) % queries.size();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PeopleSearch)->Arg(10000)->Unit(benchmark::kMillisecond);

// One person whose name recurs the query all along it, never at a word
// start: a search that restarted after each run would cost the name's length
// times the query's. A third of the bytes are the query.
void BM_PeopleSearchLongQuery(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  const std::string query(bytes / 3, 'a');
  std::string name(bytes - bytes / 3, 'a');
  name[0] = 'b';
  const std::vector<PeopleMatch::Person> people = {PeopleMatch::Person{
      .name = std::move(name), .email = "b@example.com", .picture = "", .count = 1}};
  for (auto _ : state) {
    auto found = PeopleMatch::search(query, people, {}, 8);
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PeopleSearchLongQuery)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Other shapes: a decomposed accented name (every character two scalars), a
// query that almost matches at every place ("aa...ab"), and a name of many
// words each beginning like the query.
void BM_PeopleSearchHostileQuery(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  std::string name = "b", query;
  switch (state.range(1)) {
    case 0:
      while (name.size() < bytes * 2 / 3) name += "e\u0301";
      while (query.size() < bytes / 3) query += "e\u0301";
      break;
    case 1:
      name.append(bytes * 2 / 3, 'a');
      query.assign(bytes / 3, 'a').push_back('c');
      break;
    default:
      while (name.size() < bytes * 2 / 3) name += " an";
      while (query.size() < bytes / 3) query += "an";
      break;
  }
  const std::vector<PeopleMatch::Person> people = {PeopleMatch::Person{
      .name = std::move(name), .email = "b@example.com", .picture = "", .count = 1}};
  for (auto _ : state) {
    auto found = PeopleMatch::search(query, people, {}, 8);
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PeopleSearchHostileQuery)
    ->ArgsProduct({{100 << 10, 1 << 20}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// Half the bytes a long name, the rest short rows for the same address, as a
// pasted list that repeats one person: each row is compared with the kept
// name.
void BM_PeopleMergeDuplicates(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  std::vector<PeopleMatch::Person> people = {PeopleMatch::Person{
      .name = std::string(bytes / 2, 'n'), .email = "a@x.io", .picture = "", .count = 1}};
  for (size_t spent = 0; spent < bytes / 2; spent += 9) {
    people.push_back(
        PeopleMatch::Person{.name = "Al", .email = "A@x.io", .picture = "", .count = 1});
  }
  for (auto _ : state) {
    auto merged = PeopleMatch::merge(people);
    benchmark::DoNotOptimize(merged);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PeopleMergeDuplicates)->Arg(30 << 10)->Arg(300 << 10)->Unit(benchmark::kMillisecond);

// Addresses that all share one value of the standard string hash, each twice
// under another name, as a pasted or synced list could hold them.
void BM_PeopleMergeCraftedAddresses(benchmark::State& state) {
  static const std::vector<std::string> addresses = CraftedKeys::colliding(
      20000, "abcdefghijklmnopqrstuvwxyz0123456789!#$%&'*+-/=?^_`{|}~.", "", "@example.com");
  std::vector<PeopleMatch::Person> people;
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < static_cast<size_t>(state.range(0)); ++i) {
      people.push_back(PeopleMatch::Person{
          .name = round == 0 ? "Al" : "Alice", .email = addresses[i], .picture = "", .count = 1});
    }
  }
  for (auto _ : state) {
    auto merged = PeopleMatch::merge(people);
    benchmark::DoNotOptimize(merged);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PeopleMergeCraftedAddresses)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Comments of about 200 characters with a few tags each, some in other
// scripts and letter cases.
std::vector<std::string> comments(size_t count) {
  constexpr std::array<std::string_view, 10> tags = {
      "#bug",       "#Bug",       "@ann",
      "@Bob",       "#ui.layout", "#\u0939\u093F\u0902\u0926\u0940",
      "#release-2", "@jos\u00e9", "#perf",
      "#caf\u00e9"};
  constexpr std::string_view words[] = {"the", "button", "moves",   "when",    "scrolling",
                                        "see", "mail",   "me@x.io", "(again)", "na\u00efve"};
  BenchDocuments::Random random(0xc0ffee);
  std::vector<std::string> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    std::string text;
    while (text.size() < 200) {
      if (!text.empty()) text += ' ';
      text += random.below(6) == 0 ? tags[random.below(tags.size())]
                                   : words[random.below(std::size(words))];
    }
    out.push_back(std::move(text));
  }
  return out;
}

void BM_CommentTagsRanked(benchmark::State& state) {
  const std::vector<std::string> texts = comments(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto ranked = CommentTags::ranked(texts);
    benchmark::DoNotOptimize(ranked);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CommentTagsRanked)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tracemark
