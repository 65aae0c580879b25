// Feeds arbitrary bytes to the sync records and the shared-entry rules: as a
// local sync record (which must read back equal from its own JSON), as an
// address to clean, a device name, three line lists to merge, and record lists
// to merge three ways.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/sync/SharedEntryRules.h"
#include "TracemarkCore/sync/SharedMerge.h"
#include "TracemarkCore/sync/SyncPlan.h"
#include "fuzz/FuzzCheck.h"

using tracemark::fuzz::check;

namespace {

// The lines of `text` split at line feeds, dealt in turn to three lists.
std::vector<std::vector<std::string>> threeLists(std::string_view text) {
  std::vector<std::vector<std::string>> lists(3);
  size_t n = 0;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    lists[n++ % 3].emplace_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lists;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tracemark;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const Json::DecodeOptions decode;
  if (Outcome<SyncPlan::Local> local = Json::decode<SyncPlan::Local>(text, decode)) {
    const Outcome<std::string> written = Json::encode(*local, Json::EncodeOptions{});
    check(written.ok());
    const Outcome<SyncPlan::Local> back = Json::decode<SyncPlan::Local>(*written, decode);
    check(back.ok() && *back == *local);
    const SyncPlan::Remote remote{
        .id = "x", .rev = 0, .at = local->at, .mac = "", .deleted = false, .files = local->files};
    (void)SyncPlan::chooseStep(local.value(), true, remote, false);
  }

  const std::optional<std::string> cleaned = SharedMerge::cleanURL(std::string(text));
  if (cleaned) check(!cleaned->empty() && cleaned->find_first_of("?#") == std::string::npos);

  const std::string stripped = SyncPlan::stripCopyNumber(text);
  check(text.substr(0, stripped.size()) == stripped);

  const std::vector<std::vector<std::string>> lists = threeLists(text);
  const std::vector<std::string> merged = SyncPlan::mergeLines(lists[0], lists[1], lists[2]);
  check(merged.size() <= lists[1].size() + lists[2].size());

  if (Outcome<std::vector<JSONValue>> records =
          Json::decode<std::vector<JSONValue>>(text, decode)) {
    const std::vector<JSONValue>& r = *records;
    const size_t third = r.size() / 3;
    const std::vector<JSONValue> base(r.begin(), r.begin() + third);
    const std::vector<JSONValue> a(r.begin() + third, r.begin() + 2 * third);
    const std::vector<JSONValue> b(r.begin() + 2 * third, r.end());
    const std::vector<JSONValue> result = SharedEntryRules::mergeRecords(base, a, b);
    check(result.size() <= a.size() + b.size());
    for (const JSONValue& record : r)
      check(SharedEntryRules::recordKey(record) == SharedEntryRules::recordKey(record));
  }
  return 0;
}
