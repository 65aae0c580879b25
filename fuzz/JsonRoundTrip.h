// The property every JSON record of the library keeps: what it reads, it
// writes back as text that reads as the same record.
#pragma once

#include <string>
#include <string_view>

#include "TracemarkCore/json/Json.h"
#include "fuzz/FuzzCheck.h"

namespace tracemark::fuzz {

// Aborts when `text` decodes as a T whose sorted encoding, in the same date
// strategy, does not decode back equal. Text that is no T, and a record the
// encoder refuses (a date the ISO form cannot hold), prove nothing.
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
  if (!written.ok()) return;
  const Outcome<T> second = Json::decode<T>(*written, in);
  check(second.ok() && *second == *first);
}

}  // namespace tracemark::fuzz
