#include "TracemarkCore/sharing/ShareLink.h"

#include <array>

#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/platform/Url.h"
#include "TracemarkCore/platform/Uuid.h"

namespace tracemark {

namespace {

__extension__ typedef unsigned __int128 Product;

// Eight bytes from `source` as one unsigned number. The byte order is ours to
// fix, since any order of uniform bytes is uniform: little-endian, so that the
// same bytes give the same link on every machine.
uint64_t next64(ShareLink::RandomSource source) {
  std::array<unsigned char, 8> bytes;
  source(bytes.data(), bytes.size());
  uint64_t r = 0;
  for (size_t i = bytes.size(); i-- > 0;) r = r << 8 | bytes[i];
  return r;
}

// An index uniform in 0...n-1 (n > 0): the upper half of r × n. Products
// whose lower half falls below 2^64 mod n are drawn again: keeping them would
// give some indices one more r than the others.
size_t uniformIndex(uint64_t n, ShareLink::RandomSource source) {
  const uint64_t bound = (0 - n) % n;  // 2^64 mod n
  Product product = static_cast<Product>(next64(source)) * n;
  while (static_cast<uint64_t>(product) < bound) {
    product = static_cast<Product>(next64(source)) * n;
  }
  return static_cast<size_t>(product >> 64);
}

}  // namespace

std::string ShareLink::randomString(size_t count, std::string_view alphabet, RandomSource source) {
  std::string out;
  if (alphabet.empty()) return out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) out += alphabet[uniformIndex(alphabet.size(), source)];
  return out;
}

ShareLink ShareLink::make(bool on) { return make(on, SecureRandom::fill); }

ShareLink ShareLink::make(bool on, RandomSource source) {
  ShareLink link;
  link.id = randomString(idLength, idAlphabet, source);
  link.key = randomString(keyLength, keyAlphabet, source);
  link.on = on;
  return link;
}

std::optional<std::string> ShareLink::url() const {
  std::string text = "https://";
  text += displayText();
  if (!Url::parse(text)) return std::nullopt;
  return text;
}

std::string ShareLink::displayText() const {
  std::string text(host);
  text += "/s/";
  text += id;
  return text;
}

bool ShareLink::isValidID(std::string_view text) {
  // Byte by byte: a character outside ASCII can never be one of the
  // alphabet's, and every accepted id must make a valid address.
  if (text.size() != idLength) return false;
  for (char c : text) {
    if (idAlphabet.find(c) == std::string_view::npos) return false;
  }
  return true;
}

bool operator==(const ShareLink& a, const ShareLink& b) {
  return a.on == b.on && Text::canonicallyEqual(a.id, b.id) && Text::canonicallyEqual(a.key, b.key);
}

}  // namespace tracemark
