#include "TracemarkCore/json/Json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "TracemarkCore/platform/DateFormat.h"
#include "TracemarkCore/platform/Numbers.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::Json {
namespace {

// Bytes that a string copies unchanged (printable ASCII other than '"' and
// '\'); '/' is decided by the options.
constexpr std::array<bool, 256> plainBytes() {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\';
  return table;
}

// Eight bytes at a time: true when none of the bytes of `word` needs a look of
// its own (no control, quote, backslash, non-ASCII byte, nor a slash that is
// to be escaped). Each test is exact about whether some byte matches, so a
// word that passes is plain throughout. Most text written is plain ASCII.
constexpr uint64_t kEachByte = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;

constexpr bool hasZeroByte(uint64_t word) { return ((word - kEachByte) & ~word & kHighBits) != 0; }

constexpr bool allPlain(uint64_t word, bool escapeSlashes) {
  if ((word & kHighBits) != 0) return false;
  if (((word - kEachByte * 0x20) & ~word & kHighBits) != 0) return false;  // a byte below 0x20
  if (hasZeroByte(word ^ (kEachByte * '"')) || hasZeroByte(word ^ (kEachByte * '\\'))) {
    return false;
  }
  return !(escapeSlashes && hasZeroByte(word ^ (kEachByte * '/')));
}

// 2^54: above it doubles print in exponential form, like the platform's
// shortest description (below it every integer still reads exactly).
constexpr double exponentialAbove = 18014398509481984.0;

// The escape of an ASCII byte that a string cannot hold as it is.
void escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out.append("\\\"");
      return;
    case '\\':
      out.append("\\\\");
      return;
    case '/':
      out.append("\\/");
      return;
    case '\b':
      out.append("\\b");
      return;
    case '\f':
      out.append("\\f");
      return;
    case '\n':
      out.append("\\n");
      return;
    case '\r':
      out.append("\\r");
      return;
    case '\t':
      out.append("\\t");
      return;
    default: {
      static constexpr char hex[] = "0123456789abcdef";
      const char code[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
      out.append(code, sizeof code);
    }
  }
}

}  // namespace

namespace detail {

// Length of the well-formed UTF-8 sequence at `p` (RFC 3629: no overlongs, no
// encoded surrogates, nothing above U+10FFFF), or 0 when it is ill-formed.
size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
  const unsigned char lead = p[0];
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (static_cast<size_t>(end - p) < length) return 0;
  if (p[1] < lo || p[1] > hi) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  }
  return length;
}

// Offset of the first ill-formed UTF-8 byte, or absent when `text` is valid.
std::optional<size_t> firstInvalidUtf8(std::string_view text) {
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = begin + text.size();
  for (const unsigned char* p = begin; p < end;) {
    const size_t n = utf8SequenceLength(p, end);
    if (n == 0) return static_cast<size_t>(p - begin);
    p += n;
  }
  return std::nullopt;
}

// A flat scan, so that hostile nesting is refused before any parser sees it.
// It follows strings and escapes as valid JSON has them; text that confuses
// it is malformed and the parser refuses it anyway.
std::optional<size_t> tooDeepAt(std::string_view text, int cap) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > cap) return i;
        break;
      case ']':
      case '}':
        --depth;
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace detail

// ---- Writer -------------------------------------------------------------------

void Writer::integer(int64_t v) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  out_.append(buffer, result.ptr);
}

void Writer::integer(uint64_t v) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  out_.append(buffer, result.ptr);
}

bool Writer::number(double v) {
  if (!std::isfinite(v)) {
    if (!options_.nonFinite) return fail("cannot encode a non-finite number");
    const NonFiniteStrings& s = *options_.nonFinite;
    return string(std::isnan(v) ? s.nan : (v > 0 ? s.positiveInfinity : s.negativeInfinity));
  }
  // The shortest digits that read back as `v`, as d.ddde[+-]XX.
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
  // The exponent is a sign and two or three digits ("e+20", "e-05", "e-324"),
  // so the 'e' is one of the last five characters: no search for it.
  const size_t e = text[text.size() - 4] == 'e' ? text.size() - 4 : text.size() - 5;
  int exponent = 0;
  for (size_t i = e + 2; i < text.size(); ++i) exponent = exponent * 10 + (text[i] - '0');
  if (text[e + 1] == '-') exponent = -exponent;
  if (exponent < -4 || std::fabs(v) > exponentialAbove) {
    out_.append(text);
    return true;
  }
  // Decimal form: the same digits, the point moved, no trailing ".0".
  std::string_view mantissa = text.substr(0, e);
  const bool negative = mantissa.front() == '-';
  if (negative) {
    out_.push_back('-');
    mantissa.remove_prefix(1);
  }
  char digits[20];
  size_t count = 0;
  for (char c : mantissa) {
    if (c != '.') digits[count++] = c;
  }
  if (exponent < 0) {
    out_.append("0.");
    out_.append(static_cast<size_t>(-exponent - 1), '0');
    out_.append(digits, count);
    return true;
  }
  const size_t whole = static_cast<size_t>(exponent) + 1;
  if (count <= whole) {
    out_.append(digits, count);
    out_.append(whole - count, '0');
  } else {
    out_.append(digits, whole);
    out_.push_back('.');
    out_.append(digits + whole, count - whole);
  }
  return true;
}

bool Writer::string(std::string_view text) {
  return quoted(text) || fail("invalid UTF-8 in string");
}

bool Writer::key(std::string_view key) {
  if (!first_) out_.push_back(',');
  first_ = false;
  if (options_.pretty) newline(depth_);
  if (!quoted(key)) return fail("invalid UTF-8 in key");
  if (options_.pretty) {
    out_.append(" : ");
  } else {
    out_.push_back(':');
  }
  return true;
}

bool Writer::tree(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::null:
      null();
      return true;
    case Value::Kind::boolean:
      boolean(*value.asBool());
      return true;
    case Value::Kind::integer:
      integer(*value.asInt64());
      return true;
    case Value::Kind::unsignedInteger:
      integer(*value.asUInt64());
      return true;
    case Value::Kind::floating:
      // A whole number read beyond 64 bits goes back as it was read: its
      // nearest double would write other digits.
      if (const std::optional<std::string_view> digits = value.bigIntegerText()) {
        out_.append(*digits);
        return true;
      }
      return number(*value.asDouble());
    case Value::Kind::string:
      return string(*value.asString());
    case Value::Kind::array:
      return array(*value.asArray(),
                   [](Writer& w, const Value& element) { return w.tree(element); });
    case Value::Kind::object:
      return object(*value.asObject(),
                    [](Writer& w, const Value& member) { return w.tree(member); });
  }
  return true;
}

bool Writer::fail(std::string message) {
  error_ = Error{"", std::move(message)};
  return false;
}

bool Writer::failInside(std::string_view segment) {
  error_.path = joinPath(segment, error_.path);
  return false;
}

bool Writer::open(char bracket) {
  if (++depth_ > maxDepth) return fail("nesting too deep");
  out_.push_back(bracket);
  first_ = true;
  return true;
}

void Writer::close(char bracket) {
  // An empty container stays on one line: "[]", "{}".
  if (!first_ && options_.pretty) newline(depth_ - 1);
  out_.push_back(bracket);
  --depth_;
  first_ = false;
}

void Writer::newline(int depth) {
  out_.push_back('\n');
  out_.append(static_cast<size_t>(depth) * 2, ' ');
}

bool Writer::quoted(std::string_view text) {
  static constexpr std::array<bool, 256> plain = plainBytes();
  const bool escapeSlashes = options_.escapeSlashes;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  const auto* run = p;
  out_.push_back('"');
  while (p < end) {
    if (end - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if (allPlain(word, escapeSlashes)) {
        p += 8;
        continue;
      }
    }
    const unsigned char c = *p;
    if (plain[c] && !(c == '/' && escapeSlashes)) {
      ++p;
      continue;
    }
    if (c >= 0x80) {
      const size_t n = detail::utf8SequenceLength(p, end);
      if (n == 0) return false;
      p += n;
      continue;
    }
    out_.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
    escape(out_, c);
    run = ++p;
  }
  out_.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
  out_.push_back('"');
  return true;
}

// ---- Whole texts ----------------------------------------------------------------

Outcome<std::string> write(const Value& tree, const EncodeOptions& options) {
  std::string out = detail::outputBuffer();
  Writer writer(out, options);
  if (!writer.tree(tree)) return writer.takeError();
  detail::settleOutput(out);
  return out;
}

namespace detail {
namespace {

// Documents written in a row tend to be alike in size: reserving what the
// last one needed spares the regrowth copies, which cost most on large
// outputs where every fresh page is a fault.
thread_local size_t lastOutputSize = 0;

}  // namespace

std::string outputBuffer() {
  std::string out;
  out.reserve(std::max<size_t>(256, lastOutputSize + lastOutputSize / 8));
  return out;
}

void settleOutput(std::string& out) {
  lastOutputSize = out.size();
  // Twice the size plus a page: a document alike in size to the last one
  // keeps its buffer, and only a much smaller one pays for the copy.
  if (out.capacity() > 2 * out.size() + 4096) out.shrink_to_fit();
}

bool writePair(Writer& writer, double a, double b) {
  if (!writer.openArray()) return false;
  writer.element();
  if (!writer.number(a)) return writer.failInside("[0]");
  writer.element();
  if (!writer.number(b)) return writer.failInside("[1]");
  writer.closeArray();
  return true;
}

std::vector<uint32_t> keyOrder(const MemberList& members) {
  std::vector<uint32_t> order(members.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  // string_view compares as unsigned bytes, the order write() sorts keys in.
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return members[a].key < members[b].key; });
  return order;
}

bool writeMembers(Writer& writer, const MemberList& members, const std::vector<uint32_t>* order) {
  if (!writer.openObject()) return false;
  for (size_t i = 0; i < members.size(); ++i) {
    const Member& member = members[order ? (*order)[i] : i];
    if (member.value == nullptr) continue;
    if (!writer.key(member.key)) return false;
    if (!member.write(writer, member.value)) return writer.failInside(member.key);
  }
  writer.closeObject();
  return true;
}

}  // namespace detail

std::string joinPath(std::string_view parent, std::string_view child) {
  std::string path(parent);
  if (!parent.empty() && !child.empty() && child.front() != '[') path.push_back('.');
  path.append(child);
  return path;
}

std::string indexPath(size_t index) {
  // Appended piece by piece: g++ 12 at -O3 warns (-Wrestrict) about the
  // equivalent "[" + std::to_string(index) + "]".
  std::string path = "[";
  path += std::to_string(index);
  path += ']';
  return path;
}

namespace detail {

Error typeMismatch(const char* expected, View found) {
  return Error{"", std::string("expected ") + expected + ", found " + typeName(found)};
}

Outcome<double> decodeDouble(View value, const DecodeOptions& options) {
  if (const std::optional<double> number = value.asDouble()) return *number;
  if (options.nonFinite) {
    if (const std::optional<std::string_view> text = value.asString()) {
      const NonFiniteStrings& s = *options.nonFinite;
      if (*text == s.positiveInfinity) return std::numeric_limits<double>::infinity();
      if (*text == s.negativeInfinity) return -std::numeric_limits<double>::infinity();
      if (*text == s.nan) return std::numeric_limits<double>::quiet_NaN();
    }
  }
  return typeMismatch("a number", value);
}

namespace {

// A number that stands for no value of an integer field.
Error notWhole(View value) {
  const double v = *value.asDouble();
  return value.kind() == Value::Kind::floating && std::isfinite(v) && std::trunc(v) != v
             ? Error{"", "expected a whole number"}
             : Error{"", "number out of range"};
}

}  // namespace

Outcome<int64_t> decodeInt64(View value) {
  if (const std::optional<int64_t> v = value.asInt64()) return *v;
  if (!value.isNumber()) return typeMismatch("a number", value);
  return notWhole(value);
}

Outcome<uint64_t> decodeUInt64(View value) {
  if (const std::optional<uint64_t> v = value.asUInt64()) return *v;
  if (!value.isNumber()) return typeMismatch("a number", value);
  return notWhole(value);
}

Outcome<Date> decodeDate(View value, const DecodeOptions& options) {
  if (options.dates == DateStrategy::iso8601) {
    const std::optional<std::string_view> text = value.asString();
    if (!text) return typeMismatch("an ISO 8601 date string", value);
    if (auto date = DateFormat::parseIso8601(*text)) return *date;
    return Error{"", "expected an ISO 8601 date"};
  }
  Outcome<double> number = decodeDouble(value, options);
  if (!number.ok()) return number.error();
  switch (options.dates) {
    case DateStrategy::secondsSince1970:
      return Date::fromUnixSeconds(*number);
    case DateStrategy::millisecondsSince1970:
      return Date::fromUnixSeconds(*number / 1000.0);
    default:
      return Date{*number};
  }
}

Value encodeDate(Date date, const EncodeOptions& options) {
  switch (options.dates) {
    case DateStrategy::iso8601:
      if (auto text = DateFormat::iso8601(date)) return *text;
      return std::numeric_limits<double>::quiet_NaN();
    case DateStrategy::secondsSince1970:
      return date.unixSeconds();
    case DateStrategy::millisecondsSince1970:
      return date.unixSeconds() * 1000.0;
    case DateStrategy::referenceSeconds:
      break;
  }
  return date.secondsSinceReference;
}

std::vector<std::pair<std::string_view, View>> uniqueMembers(View object) {
  std::vector<std::pair<std::string_view, View>> members;
  members.reserve(object.size());
  for (const auto& member : object.members()) members.push_back(member);
  foldRepeatedKeys(members);
  return members;
}

bool sameText(std::string_view a, std::string_view b) { return Text::canonicallyEqual(a, b); }

void locateMembers(View object, const std::vector<std::string_view>& keys,
                   std::optional<View>* located) {
  const size_t count = keys.size();
  // Members usually come in the order of the field list, so each key is
  // tried first where the previous one left off.
  size_t expected = 0;
  for (const auto& [key, value] : object.members()) {
    size_t i = expected < count && keys[expected] == key ? expected : count;
    if (i == count) {
      i = 0;
      while (i < count && keys[i] != key) ++i;
      if (i == count) continue;  // a key the record does not know
    }
    located[i] = value;  // a repeated key: the later value wins
    expected = i + 1;
  }
}

}  // namespace detail

namespace {

// The first two elements of an array as numbers; extra elements are ignored.
Outcome<std::pair<double, double>> decodePair(View value, const DecodeOptions& options) {
  if (!value.isArray()) return detail::typeMismatch("an array", value);
  double both[2];
  size_t count = 0;
  for (View element : value.elements()) {
    if (count == 2) break;
    Outcome<double> n = detail::decodeDouble(element, options);
    if (!n.ok()) return Error{indexPath(count), n.error().message};
    both[count++] = *n;
  }
  if (count < 2) return Error{"", "expected 2 numbers, found " + std::to_string(count)};
  return std::make_pair(both[0], both[1]);
}

}  // namespace

Outcome<Point> Codec<Point>::decodeOther(View value, const DecodeOptions& options) {
  Outcome<std::pair<double, double>> pair = decodePair(value, options);
  if (!pair.ok()) return pair.error();
  return Point{pair->first, pair->second};
}

Outcome<Size> Codec<Size>::decodeOther(View value, const DecodeOptions& options) {
  Outcome<std::pair<double, double>> pair = decodePair(value, options);
  if (!pair.ok()) return pair.error();
  return Size{pair->first, pair->second};
}

Outcome<Rect> Codec<Rect>::decode(View value, const DecodeOptions& options) {
  if (!value.isArray()) return detail::typeMismatch("an array", value);
  std::optional<View> parts[2];
  size_t count = 0;
  for (View element : value.elements()) {
    if (count == 2) break;
    parts[count++] = element;
  }
  if (count < 2) {
    return Error{
        "", "expected an origin and a size, found " + std::to_string(value.size()) + " elements"};
  }
  Outcome<Point> origin = Codec<Point>::decode(*parts[0], options);
  if (!origin.ok()) return Error{joinPath("[0]", origin.error().path), origin.error().message};
  Outcome<Size> size = Codec<Size>::decode(*parts[1], options);
  if (!size.ok()) return Error{joinPath("[1]", size.error().path), size.error().message};
  return Rect{*origin, *size};
}

bool Codec<Rect>::write(Writer& writer, const Rect& r) {
  if (!writer.openArray()) return false;
  writer.element();
  if (!Codec<Point>::write(writer, r.origin)) return writer.failInside("[0]");
  writer.element();
  if (!Codec<Size>::write(writer, r.size)) return writer.failInside("[1]");
  writer.closeArray();
  return true;
}

Outcome<Uuid> Codec<Uuid>::decode(View value, const DecodeOptions&) {
  const std::optional<std::string_view> text = value.asString();
  if (!text) return detail::typeMismatch("a UUID string", value);
  if (auto id = Uuid::parse(*text)) return *id;
  return Error{"", "expected a UUID"};
}

}  // namespace tracemark::Json
