#include "TracemarkCore/sharing/ShareEncoding.h"

#include <cmath>

namespace tracemark {

std::optional<ShareEncoding> ShareEncoding::next(const ShareEncoding& current, int64_t size,
                                                 int64_t limit) {
  if (size <= limit) return std::nullopt;
  // A limit no encoding can meet, and a scale that no factor brings below
  // minScale, would otherwise shrink forever (or as NaN) in the caller's loop.
  if (limit <= 0) return std::nullopt;
  if (current.kind == Kind::png) return jpeg(firstQuality, 1.0);
  if (!std::isfinite(current.scale)) return std::nullopt;

  double factor = headroom * std::sqrt(static_cast<double>(limit) / static_cast<double>(size));
  if (factor < minFactor) factor = minFactor;
  if (factor >= maxFactor) factor = maxFactor;
  const double scale = current.scale * factor;
  if (scale < minScale) return std::nullopt;
  return jpeg(shrinkQuality, scale);
}

bool operator==(const ShareEncoding& a, const ShareEncoding& b) {
  if (a.kind != b.kind) return false;
  return a.kind == ShareEncoding::Kind::png || (a.quality == b.quality && a.scale == b.scale);
}

}  // namespace tracemark
