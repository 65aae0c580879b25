/*
 * Fills both key halves at the first call; concurrent first callers wait for the static's single
 * initialization.
 */
#include "TracemarkCore/platform/KeyedHash.h"

#include "TracemarkCore/platform/Uuid.h"

namespace tracemark::KeyedHash {

const Key& processKey() {
  static const Key key = [] {
    Key fresh;
    SecureRandom::fill(&fresh.k0, sizeof fresh.k0);
    SecureRandom::fill(&fresh.k1, sizeof fresh.k1);
    return fresh;
  }();
  return key;
}

}  // namespace tracemark::KeyedHash
