/*
 * Reads and writes ids in their hyphenated text form and draws fresh ones from the kernel. Parsing
 * finds hyphens by text position (8, 13, 18, 23) and writing by byte index (4, 6, 8, 10); both
 * describe one layout, so they must change together. A random id is filled whole first and has its
 * fixed bits set afterwards, since filling would overwrite them.
 */
#include "TracemarkCore/platform/Uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tracemark {
namespace {

// Value of an ASCII hex digit in either case, or -1.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isHyphenAt(size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

std::optional<Uuid> Uuid::parse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  Uuid id;
  size_t byte = 0;
  for (size_t i = 0; i < text.size();) {
    if (isHyphenAt(i)) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    const int high = hexValue(text[i]);
    // Each group between hyphens has an even length, so a pair never straddles a hyphen and the
    // last pair sits at 34 and 35, inside the 36 characters checked above.
    const int low = hexValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    id.bytes[byte++] = static_cast<uint8_t>(high << 4 | low);
    i += 2;
  }
  return id;
}

Uuid Uuid::random() {
  Uuid id;
  SecureRandom::fill(id.bytes.data(), id.bytes.size());
  id.bytes[6] = static_cast<uint8_t>((id.bytes[6] & 0x0F) | 0x40);  // version 4
  id.bytes[8] = static_cast<uint8_t>((id.bytes[8] & 0x3F) | 0x80);  // variant 1 (RFC 4122)
  return id;
}

std::string Uuid::string() const {
  const std::array<char, 36> text = chars();
  return std::string(text.data(), text.size());
}

std::array<char, 36> Uuid::chars() const {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::array<char, 36> out;
  size_t at = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out[at++] = '-';
    out[at++] = hex[bytes[i] >> 4];
    out[at++] = hex[bytes[i] & 0xF];
  }
  return out;
}

namespace SecureRandom {

void fill(void* data, size_t size) {
  auto* p = static_cast<unsigned char*>(data);
  while (size > 0) {
    const ssize_t got = getrandom(p, size, 0);
    if (got < 0) {
      // An interrupted call wrote nothing, so `p` and `size` still describe what is left to fill.
      if (errno == EINTR) continue;
      std::abort();
    }
    p += got;
    size -= static_cast<size_t>(got);
  }
}

uint64_t next64() {
  uint64_t value = 0;
  fill(&value, sizeof value);
  return value;
}

}  // namespace SecureRandom

}  // namespace tracemark
