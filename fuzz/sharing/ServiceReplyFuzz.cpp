// Feeds arbitrary bytes to everything the sharing service's replies and the
// stored link records reach: the limit reader and its sentences, the link
// reader and its address, the retry-after reader and the delay it feeds, and
// the re-encoding chain from sizes and a scale taken from the bytes. Every
// answer must be in range and every re-encoding chain must end.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/sharing/Backoff.h"
#include "TracemarkCore/sharing/LimitWords.h"
#include "TracemarkCore/sharing/ShareEncoding.h"
#include "TracemarkCore/sharing/ShareLink.h"
#include "fuzz/FuzzCheck.h"

using tracemark::fuzz::check;

namespace {

template <class T>
T take(std::string_view text, size_t at) {
  T value{};
  if (text.size() >= at + sizeof value) std::memcpy(&value, text.data() + at, sizeof value);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tracemark;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (Outcome<Json::Tree> body = Json::parse(text); body.ok()) {
    for (int status : {403, 413, 429}) {
      const std::optional<LimitWords::Limit> limit = LimitWords::Limit::parse(status, *body);
      if (!limit) continue;
      check(!limit->message().empty());
      check(!limit->offersMoreRoom() || limit->kind == LimitWords::Limit::Kind::storageFull);
    }
    if (Outcome<ShareLink> link = Json::fromTree<ShareLink>(*body, {}); link.ok()) {
      const std::optional<std::string> url = link->url();
      check(!ShareLink::isValidID(link->id) || url.has_value());
      check(!url || url->rfind("https://", 0) == 0);
    }
  }

  const std::optional<double> retryAfter = Backoff::retryAfter(text);
  check(!retryAfter || (std::isfinite(*retryAfter) && *retryAfter >= 0));
  const double delay = Backoff::delay(take<int64_t>(text, 0), retryAfter, take<double>(text, 8));
  check(delay >= 16 && delay <= Backoff::cap);

  // Sizes and a scale from the bytes; the caller's re-encoding never gets
  // smaller here, which is the longest a chain can run.
  const int64_t bytes = take<int64_t>(text, 0);
  const int64_t limit = take<int64_t>(text, 8);
  ShareEncoding current = ShareEncoding::jpeg(0.85, take<double>(text, 16));
  int steps = 0;
  while (std::optional<ShareEncoding> next = ShareEncoding::next(current, bytes, limit)) {
    check(++steps <= 10000);
    check(next->kind == ShareEncoding::Kind::jpeg && std::isfinite(next->scale));
    current = *next;
  }
  return 0;
}
