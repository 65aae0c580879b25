// The bridge's stored records read from arbitrary bytes: the configuration
// reader never fails, and whatever any reader accepts writes back and reads
// the same again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "TracemarkCore/bridge/AgentRecords.h"
#include "TracemarkCore/bridge/BridgeConfig.h"
#include "fuzz/JsonRoundTrip.h"

namespace {

using namespace tracemark;
using tracemark::fuzz::roundTrips;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const Bridge::Config config = Bridge::Config::decoded(text);
  if (const std::optional<std::string> stored = Bridge::Config::encoded(config)) {
    if (!(Bridge::Config::decoded(std::string_view(*stored)) == config)) std::abort();
  }
  (void)Bridge::Config::askedCoders(config);

  for (Json::DateStrategy dates :
       {Json::DateStrategy::iso8601, Json::DateStrategy::referenceSeconds}) {
    roundTrips<Bridge::Session>(text, dates);
    roundTrips<Bridge::Send>(text, dates);
    roundTrips<Bridge::Request>(text, dates);
  }
  return 0;
}
