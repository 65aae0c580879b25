// The bridge's stored records read from arbitrary bytes: the configuration
// reader never fails, and whatever any reader accepts writes back and reads
// the same again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "TracemarkCore/bridge/AgentRecords.h"
#include "TracemarkCore/bridge/BridgeConfig.h"

namespace {

using namespace tracemark;

template <class T>
void roundTrips(std::string_view text, Json::DateStrategy dates) {
  Json::DecodeOptions in;
  in.dates = dates;
  const Outcome<T> first = Json::decode<T>(text, in);
  if (!first.ok()) return;
  Json::EncodeOptions out;
  out.dates = dates;
  out.sortedKeys = true;
  const Outcome<std::string> written = Json::encode(*first, out);
  if (!written.ok()) return;  // a date the ISO form cannot hold
  const Outcome<T> second = Json::decode<T>(*written, in);
  if (!second.ok() || !(*second == *first)) std::abort();
}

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
