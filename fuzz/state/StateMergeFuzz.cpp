// Feeds three JSON documents to the state file's three-way merge: the input
// split at its first two NUL bytes into base, mine and theirs, a part that
// does not parse (or is missing) standing for an absent document. The merge
// must never crash, must answer as the plain reading of its rules does, value
// for value, its result must write and read back as itself, and its
// identities must hold: a side that changed nothing gives the other side's
// value, and two equal sides give that value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/state/StateMerge.h"
#include "fuzz/FuzzCheck.h"
#include "tests/state/StateMergeReference.h"

using tracemark::fuzz::check;

namespace {

using tracemark::Outcome;
using tracemark::Json::Value;

std::optional<Value> document(std::string_view text) {
  Outcome<Value> parsed = tracemark::Json::parse(text);
  if (!parsed.ok()) return std::nullopt;
  return std::move(parsed).value();
}

const Value* ptr(const std::optional<Value>& v) { return v ? &*v : nullptr; }

bool same(const std::optional<Value>& a, const Value* b) {
  return tracemark::StateMerge::equal(ptr(a), b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tracemark::StateMerge::merge;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::optional<Value> parts[3];
  for (std::optional<Value>& part : parts) {
    const size_t end = rest.find('\0');
    part = document(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  const Value* base = ptr(parts[0]);
  const Value* mine = ptr(parts[1]);
  const Value* theirs = ptr(parts[2]);

  const std::optional<Value> merged = merge(base, mine, theirs);
  namespace reference = tracemark::StateMergeReference;
  check(reference::dump(merged) == reference::dump(reference::merge(base, mine, theirs)));
  check(tracemark::StateMerge::equal(mine, theirs) == reference::same(mine, theirs));
  if (merged) {
    tracemark::Json::EncodeOptions sorted;
    sorted.sortedKeys = true;
    const Outcome<std::string> text = tracemark::Json::write(*merged, sorted);
    check(text.ok());
    check(same(document(*text), ptr(merged)));
  }
  // The state file relies on this: two documents always merge into one.
  if (mine && theirs) check(merged.has_value());

  check(same(merge(base, base, theirs), theirs));
  check(same(merge(base, mine, base), mine));
  check(same(merge(base, mine, mine), mine));
  check(same(merge(theirs, mine, theirs), mine));
  for (const Value* v : {base, mine, theirs}) check(tracemark::StateMerge::equal(v, v));
  return 0;
}
