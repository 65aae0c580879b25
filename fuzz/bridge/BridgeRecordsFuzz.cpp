// The bridge's stored records read from arbitrary bytes: the configuration
// reader never fails, and whatever any reader accepts writes back and reads
// the same again. The folder rules read, asked about their own folders and
// about the bytes as a folder, name the same rule through the index as
// through the scan.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "TracemarkCore/bridge/AgentRecords.h"
#include "TracemarkCore/bridge/BridgeConfig.h"
#include "TracemarkCore/bridge/Consent.h"
#include "fuzz/JsonRoundTrip.h"

namespace {

using namespace tracemark;
using tracemark::fuzz::roundTrips;

void sameRule(const Bridge::FolderRules& rules, const Bridge::FolderRuleIndex& index,
              std::string_view path) {
  const auto scanned = Bridge::folderRule(path, rules);
  const auto* indexed = index.find(path);
  if ((indexed != nullptr) != scanned.has_value()) std::abort();
  if (indexed != nullptr && indexed->first != scanned->first) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const Bridge::Config config = Bridge::Config::decoded(text);
  if (const std::optional<std::string> stored = Bridge::Config::encoded(config)) {
    if (!(Bridge::Config::decoded(std::string_view(*stored)) == config)) std::abort();
  }
  (void)Bridge::Config::askedCoders(config);
  const Bridge::FolderRuleIndex index(config.folders);
  sameRule(config.folders, index, text);
  for (const auto& [folder, rule] : config.folders) {
    sameRule(config.folders, index, folder);
    sameRule(config.folders, index, folder + "/x");
  }

  for (Json::DateStrategy dates :
       {Json::DateStrategy::iso8601, Json::DateStrategy::referenceSeconds}) {
    roundTrips<Bridge::Session>(text, dates);
    roundTrips<Bridge::Send>(text, dates);
    roundTrips<Bridge::Request>(text, dates);
  }
  return 0;
}
