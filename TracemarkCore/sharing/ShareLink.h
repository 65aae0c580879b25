// The public link of a shared shot: a random identifier that forms the
// address on the service's website, a second random key that the app keeps
// beside it, and the on/off state the app sets. The identifier and key come
// from the system's secure random source, drawn without bias.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/platform/FunctionRef.h"
#include "TracemarkCore/platform/ServiceSettings.h"

namespace tracemark {

struct ShareLink {
  std::string id;   // the last path segment of the address
  std::string key;  // part of neither the address nor the display text
  bool on = false;  // set by the app; carried, never read

  // Fills the given number of bytes with random bytes. The system's source
  // unless a test injects its own.
  using RandomSource = FunctionRef<void(void*, size_t)>;

  static constexpr std::string_view host = ServiceSettings::webHost;
  static constexpr size_t idLength = 14;
  static constexpr size_t keyLength = 43;
  // Published for the app; no rule here reads it.
  static constexpr int64_t maxBytes = 4000000;

  // The 62 characters of an identifier and the 64 of a key (URL-safe Base64).
  static constexpr std::string_view idAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static constexpr std::string_view keyAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

  // A new link: idLength characters of idAlphabet, then keyLength of
  // keyAlphabet, each uniform over its alphabet, and the given `on`.
  static ShareLink make(bool on);
  static ShareLink make(bool on, RandomSource source);

  // `count` characters drawn uniformly and independently from `alphabet`
  // (single-byte characters), eight random bytes per draw plus one more draw
  // for each rejected value. Empty when `alphabet` is empty.
  static std::string randomString(size_t count, std::string_view alphabet, RandomSource source);

  // "https://" + host + "/s/" + id, when that text is a valid URL: every id
  // that passes isValidID is; absent for an id that is not (a stored record
  // may hold a space, a non-ASCII letter or nothing at all there).
  [[nodiscard]] std::optional<std::string> url() const;

  // host + "/s/" + id: the address without its scheme, for showing.
  std::string displayText() const;

  // True exactly when `text` is idLength characters, each one of idAlphabet
  // as it stands: "-" and "_" of the key alphabet, spaces and every non-ASCII
  // character (even the Kelvin sign, canonically a "K") are refused.
  static bool isValidID(std::string_view text);

  // Ids and keys under canonical equivalence, and the same `on`.
  friend bool operator==(const ShareLink& a, const ShareLink& b);
};

// Keys "id", "key" and "on", each required: a missing key or another JSON type
// fails the whole record; other keys are ignored.
template <>
struct Json::Codec<ShareLink> : Json::RecordCodec<ShareLink> {
  template <class Io, class Link>
  static void fields(Io& io, Link& link) {
    io.required("id", link.id);
    io.required("key", link.key);
    io.required("on", link.on);
  }
};

}  // namespace tracemark
