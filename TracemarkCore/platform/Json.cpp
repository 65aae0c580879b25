/*
 * Turns trees and typed values into JSON text and reads them back, reporting a failure as an Error
 * that holds a message and the path to the bad element. On the way out, a Writer appends straight
 * to a string, tracking the nesting depth and whether a comma is due. A step that can fail returns
 * false, and callers hand that up while failInside puts their own segment in front of the path. On
 * the way in, parse() bounds the nesting and builds a Tree, which the decoders turn into numbers,
 * dates, geometry and ids. A size remembered per thread links one write to the next one's buffer.
 */
#include "TracemarkCore/platform/Json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "TracemarkCore/platform/Numbers.h"

namespace tracemark::Json {
namespace {

// Length of the well-formed UTF-8 sequence at `p` (RFC 3629: no overlongs, no
// encoded surrogates, nothing above U+10FFFF), or 0 when it is ill-formed.
size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
  // Reads the first byte unchecked, so `p` must be before `end`.
  const unsigned char lead = p[0];
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
  // 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which fit in one
  // byte. Like stray continuation bytes (0x80 to 0xBF), they fall through to the 0 at the end.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The narrowed bounds do the work of decoding the value: E0 9F BF would be U+07FF, which fits
    // in two bytes, and ED A0 80 would be the surrogate U+D800.
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // Likewise F0 8F BF BF would be U+FFFF, which fits in three bytes, and F4 90 80 80 would be
    // U+110000, one past the last code point.
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads of p[1] and beyond, since a sequence may be cut off by the end of
  // the text.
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

// Offset of the first bracket that opens a level deeper than maxDepth. A flat
// scan, so that hostile nesting is refused before any parser sees it. It
// follows strings and escapes as valid JSON has them; text that confuses it
// is malformed and the parser refuses it anyway.
std::optional<size_t> tooDeepAt(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so that the quote in \" does not end the string. A
        // backslash as the last byte moves `i` past the end, which simply ends the loop.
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
        if (++depth > maxDepth) return i;
        break;
      case ']':
      case '}':
        // Unmatched closers can take the depth below zero; the parser stops at the first of them,
        // so the count no longer matters.
        --depth;
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

// Bytes that a string copies unchanged (printable ASCII other than '"' and
// '\'); '/' is decided by the options.
constexpr std::array<bool, 256> plainBytes() {
  // Bytes from 0x80 up stay false, which sends them to the UTF-8 check in quoted(). 0x7F counts as
  // plain, since JSON requires escapes only for the quote, the backslash and bytes below 0x20.
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\';
  return table;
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

// ---- Writer -------------------------------------------------------------------

void Writer::integer(int64_t v) {
  // The longest 64-bit integer takes 20 characters, sign included, so to_chars cannot run out of
  // room and its error code needs no check.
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
    // JSON has no literal for infinity or NaN, so without agreed strings the value is an error;
    // with them it is written as a quoted string, which decodeDouble turns back when given the
    // same strings.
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
  // Small values switch at the fifth decimal place: 0.0001 has exponent -4 and stays decimal,
  // while 0.00001 is written as 1e-05. The upper comparison is strict, so 2^54 itself is still
  // written out in full.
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
  // Shortest round-trip output has at most 17 significant digits, so 20 places are enough.
  char digits[20];
  size_t count = 0;
  for (char c : mantissa) {
    if (c != '.') digits[count++] = c;
  }
  // For 2.5e-03 the digits are "25" and -exponent - 1 is 2, giving "0." + "00" + "25" = 0.0025.
  if (exponent < 0) {
    out_.append("0.");
    out_.append(static_cast<size_t>(-exponent - 1), '0');
    out_.append(digits, count);
    return true;
  }
  // Number of digits before the point. 1e+02 has one digit and whole = 3, so two zeros are added:
  // 100. 1.25e+01 has three digits and whole = 2, so the point goes after the second: 12.5. Zero
  // arrives as 0e+00 and gives 0, or -0 when negative.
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

// On failure the opening quote and any runs already copied stay in the output, so the text is
// usable only when the whole write succeeds.
bool Writer::string(std::string_view text) {
  return quoted(text) || fail("invalid UTF-8 in string");
}

// Writes whatever must stand between the previous member and this one's value, so the value has to
// follow directly. The comma goes before each key but the first, which means that no trailing
// comma ever needs removing.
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

// Writes any tree by recursion: arrays and objects hand each child back to tree(), and the depth
// limit in open() bounds that recursion. The switch has already matched the type, so get_ptr never
// returns null here. Binary and discarded values have no JSON form and fail.
bool Writer::tree(const Tree& value) {
  switch (value.type()) {
    case Tree::value_t::null:
      null();
      return true;
    case Tree::value_t::boolean:
      boolean(*value.get_ptr<const Tree::boolean_t*>());
      return true;
    case Tree::value_t::number_integer:
      integer(static_cast<int64_t>(*value.get_ptr<const Tree::number_integer_t*>()));
      return true;
    case Tree::value_t::number_unsigned:
      integer(static_cast<uint64_t>(*value.get_ptr<const Tree::number_unsigned_t*>()));
      return true;
    case Tree::value_t::number_float:
      return number(*value.get_ptr<const Tree::number_float_t*>());
    case Tree::value_t::string:
      return string(*value.get_ptr<const Tree::string_t*>());
    case Tree::value_t::array:
      return array(*value.get_ptr<const Tree::array_t*>(),
                   [](Writer& w, const Tree& element) { return w.tree(element); });
    case Tree::value_t::object:
      return object(*value.get_ptr<const Tree::object_t*>(),
                    [](Writer& w, const Tree& member) { return w.tree(member); });
    case Tree::value_t::binary:
    case Tree::value_t::discarded:
      break;
  }
  return fail(std::string("cannot encode a ") + typeName(value) + " value");
}

// Starts the error with an empty path at the point of failure; the callers fill it in as they
// return. The false result lets a step end with `return fail(...)`.
bool Writer::fail(std::string message) {
  error_ = Error{"", std::move(message)};
  return false;
}

// Called once per level on the way out, innermost first, so each segment goes in front. If
// writePair fails on its second number under a member "a", the path grows from "" to "[1]" to
// "a[1]".
bool Writer::failInside(std::string_view segment) {
  error_.path = joinPath(segment, error_.path);
  return false;
}

// Enters a container. Setting first_ makes the next key skip its comma, and also lets close() see
// whether anything was written in between.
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
  // The container just closed is itself an item of its parent, so whatever follows there needs a
  // comma. This also restores the parent's state, which open() overwrote.
  first_ = false;
}

void Writer::newline(int depth) {
  out_.push_back('\n');
  out_.append(static_cast<size_t>(depth) * 2, ' ');
}

// Copies the text in runs rather than byte by byte: `run` marks the first byte not yet copied, and
// the run is flushed only at a byte that needs an escape and at the end. For a"b, the quote
// flushes "a" and adds its escape, and the end flushes "b". Valid multi-byte sequences stay inside
// the run and are copied unchanged; an ill-formed one returns false and leaves the error message
// to the caller.
bool Writer::quoted(std::string_view text) {
  static constexpr std::array<bool, 256> plain = plainBytes();
  const bool escapeSlashes = options_.escapeSlashes;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  const auto* run = p;
  out_.push_back('"');
  while (p < end) {
    const unsigned char c = *p;
    if (plain[c] && !(c == '/' && escapeSlashes)) {
      ++p;
      continue;
    }
    if (c >= 0x80) {
      const size_t n = utf8SequenceLength(p, end);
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

Outcome<Tree> parse(std::string_view bytes) {
  if (const auto at = tooDeepAt(bytes)) {
    return Error{"", "nesting deeper than " + std::to_string(maxDepth) + " levels at byte " +
                         std::to_string(*at)};
  }
  try {
    // Throws on malformed text. The UTF-8 scan runs only after such a failure, so good input does
    // not pay for a second pass.
    return Tree::parse(bytes.begin(), bytes.end());
  } catch (const nlohmann::json::parse_error& e) {
    // Name the more useful cause: bad bytes anywhere, else the syntax.
    if (const auto bad = firstInvalidUtf8(bytes)) {
      return Error{"", "invalid UTF-8 at byte " + std::to_string(*bad)};
    }
    // The parser counts bytes from 1, while the messages here give offsets from 0; the test keeps
    // a count of 0 from wrapping round.
    const size_t at = e.byte > 0 ? e.byte - 1 : 0;
    return Error{"", "malformed JSON at byte " + std::to_string(at)};
  } catch (const nlohmann::json::exception&) {
    // Numbers beyond the double range.
    return Error{"", "number out of range"};
  }
}

// The text is built in a local buffer, so a failed write returns only the error and none of the
// partial output. Only a successful write updates the remembered size.
Outcome<std::string> write(const Tree& tree, const EncodeOptions& options) {
  std::string out = detail::outputBuffer();
  Writer writer(out, options);
  if (!writer.tree(tree)) return writer.takeError();
  detail::noteOutputSize(out.size());
  return out;
}

namespace detail {
namespace {

// Documents written in a row tend to be alike in size: reserving what the
// last one needed spares the regrowth copies, which cost most on large
// outputs where every fresh page is a fault.
thread_local size_t lastOutputSize = 0;

}  // namespace

// Reserves an eighth more than the last output, to absorb slight growth: after 8000 bytes it asks
// for 9000. The floor of 256 covers a thread's first write and very small outputs.
std::string outputBuffer() {
  std::string out;
  out.reserve(std::max<size_t>(256, lastOutputSize + lastOutputSize / 8));
  return out;
}

void noteOutputSize(size_t size) { lastOutputSize = size; }

// Writes [a,b]. A failing number is reported under its index, in the same form decodePair uses
// when reading.
bool writePair(Writer& writer, double a, double b) {
  if (!writer.openArray()) return false;
  writer.element();
  if (!writer.number(a)) return writer.failInside("[0]");
  writer.element();
  if (!writer.number(b)) return writer.failInside("[1]");
  writer.closeArray();
  return true;
}

// Returns positions and leaves the members where they are, so writeMembers can take either this
// order or none for the same list. For keys "b", "a" the result is {1, 0}.
std::vector<uint32_t> keyOrder(const MemberList& members) {
  std::vector<uint32_t> order(members.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  // string_view compares as unsigned bytes, the order write() sorts keys in.
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return members[a].key < members[b].key; });
  return order;
}

// Writes an object from a member list, in list order when `order` is null; otherwise `order` must
// hold one valid position per member, as keyOrder returns it.
bool writeMembers(Writer& writer, const MemberList& members, const std::vector<uint32_t>* order) {
  if (!writer.openObject()) return false;
  for (size_t i = 0; i < members.size(); ++i) {
    const Member& member = members[order ? (*order)[i] : i];
    // A null value means the member is left out altogether. Skipping before key() matters, because
    // key() writes the comma and the name.
    if (member.value == nullptr) continue;
    // A bad key adds no segment, so the error's path names the object that holds it; a bad value
    // is reported under its key.
    if (!writer.key(member.key)) return false;
    if (!member.write(writer, member.value)) return writer.failInside(member.key);
  }
  writer.closeObject();
  return true;
}

}  // namespace detail

// Names used in error messages. The three number representations share one name, since JSON text
// knows only numbers.
const char* typeName(const Tree& value) {
  switch (value.type()) {
    case Tree::value_t::object:
      return "object";
    case Tree::value_t::array:
      return "array";
    case Tree::value_t::string:
      return "string";
    case Tree::value_t::number_integer:
    case Tree::value_t::number_unsigned:
    case Tree::value_t::number_float:
      return "number";
    case Tree::value_t::boolean:
      return "boolean";
    case Tree::value_t::null:
      return "null";
    case Tree::value_t::binary:
      return "binary";
    case Tree::value_t::discarded:
      break;
  }
  return "discarded";
}

// Adds a dot only between two non-empty parts, and none before an index: "a" and "b" give "a.b",
// "a" and "[0]" give "a[0]", and "[1]" with an empty child stays "[1]".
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

// The path is left empty because this function sees only the value; callers that know the position
// add it.
Error typeMismatch(const char* expected, const Tree& found) {
  return Error{"", std::string("expected ") + expected + ", found " + typeName(found)};
}

Outcome<double> decodeDouble(const Tree& value, const DecodeOptions& options) {
  switch (value.type()) {
    case Tree::value_t::number_float:
      return *value.get_ptr<const Tree::number_float_t*>();
    case Tree::value_t::number_integer:
      // Integers beyond 2^53 may be rounded here to the nearest double; this is not treated as an
      // error.
      return static_cast<double>(*value.get_ptr<const Tree::number_integer_t*>());
    case Tree::value_t::number_unsigned:
      return static_cast<double>(*value.get_ptr<const Tree::number_unsigned_t*>());
    case Tree::value_t::string:
      // A string counts as a number only when it equals one of the three configured strings. Any
      // other string, or any string at all without that option, ends as a type mismatch.
      if (options.nonFinite) {
        const std::string& text = *value.get_ptr<const Tree::string_t*>();
        const NonFiniteStrings& s = *options.nonFinite;
        if (text == s.positiveInfinity) return std::numeric_limits<double>::infinity();
        if (text == s.negativeInfinity) return -std::numeric_limits<double>::infinity();
        if (text == s.nan) return std::numeric_limits<double>::quiet_NaN();
      }
      break;
    default:
      break;
  }
  return typeMismatch("a number", value);
}

namespace {

// A double that must be whole to stand for an integer field.
Error notWhole(double v) {
  // Picks the message for a double the integer decoders have refused: 1.5 is finite with a
  // fraction, so a whole number was expected; 1e300 is whole but too large, and it shares the
  // range message with infinities and NaN.
  return std::isfinite(v) && std::trunc(v) != v ? Error{"", "expected a whole number"}
                                                : Error{"", "number out of range"};
}

}  // namespace

Outcome<int64_t> decodeInt64(const Tree& value) {
  switch (value.type()) {
    case Tree::value_t::number_integer:
      return *value.get_ptr<const Tree::number_integer_t*>();
    case Tree::value_t::number_unsigned: {
      // The parser stores non-negative integers as unsigned, so ordinary positive values come
      // through here. 9223372036854775807 is accepted and 9223372036854775808 is out of range.
      const uint64_t v = *value.get_ptr<const Tree::number_unsigned_t*>();
      if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return Error{"", "number out of range"};
      }
      return static_cast<int64_t>(v);
    }
    case Tree::value_t::number_float: {
      // Text such as 3.0 or 1e3 is parsed as a float even though its value is whole, so it is
      // accepted when it converts exactly.
      const double v = *value.get_ptr<const Tree::number_float_t*>();
      if (const auto exact = Numbers::exactInt64(v)) return *exact;
      return notWhole(v);
    }
    default:
      return typeMismatch("a number", value);
  }
}

Outcome<uint64_t> decodeUInt64(const Tree& value) {
  switch (value.type()) {
    case Tree::value_t::number_unsigned:
      return *value.get_ptr<const Tree::number_unsigned_t*>();
    case Tree::value_t::number_integer: {
      const int64_t v = *value.get_ptr<const Tree::number_integer_t*>();
      // Without this test the cast would wrap, turning -1 into 2^64 - 1.
      if (v < 0) return Error{"", "number out of range"};
      return static_cast<uint64_t>(v);
    }
    case Tree::value_t::number_float: {
      const double v = *value.get_ptr<const Tree::number_float_t*>();
      // 2^64 is the first double past the range; -0.0 reads as 0.
      if (std::isfinite(v) && std::trunc(v) == v && v > -1 && v < 18446744073709551616.0) {
        return static_cast<uint64_t>(v);
      }
      return notWhole(v);
    }
    default:
      return typeMismatch("a number", value);
  }
}

// ISO 8601 dates must be strings; the other strategies go through decodeDouble, and so also accept
// the configured non-finite strings. For milliseconds, 1500 becomes 1.5 seconds after 1970. The
// default case takes the number unchanged as seconds from the reference date.
Outcome<Date> decodeDate(const Tree& value, const DecodeOptions& options) {
  if (options.dates == DateStrategy::iso8601) {
    if (!value.is_string()) return typeMismatch("an ISO 8601 date string", value);
    if (auto date = DateFormat::parseIso8601(*value.get_ptr<const Tree::string_t*>())) {
      return *date;
    }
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

Tree encodeDate(Date date, const EncodeOptions& options) {
  switch (options.dates) {
    case DateStrategy::iso8601:
      if (auto text = DateFormat::iso8601(date)) return *text;
      // A date with no ISO 8601 text becomes NaN, as there is no error to return here. When the
      // tree is written, Writer::number then fails, or writes the configured NaN string if there
      // is one.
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

}  // namespace detail

namespace {

// The first two elements of an array as numbers; extra elements are ignored.
Outcome<std::pair<double, double>> decodePair(const Tree& value, const DecodeOptions& options) {
  // The size is checked before indexing, so value[0] and value[1] exist. decodeDouble reports an
  // empty path, so replacing it with the index loses nothing.
  if (!value.is_array()) return detail::typeMismatch("an array", value);
  if (value.size() < 2) {
    return Error{"", "expected 2 numbers, found " + std::to_string(value.size())};
  }
  double both[2];
  for (size_t i = 0; i < 2; ++i) {
    Outcome<double> n = detail::decodeDouble(value[i], options);
    if (!n.ok()) return Error{indexPath(i), n.error().message};
    both[i] = *n;
  }
  return std::make_pair(both[0], both[1]);
}

}  // namespace

Outcome<Point> Codec<Point>::decode(const Tree& value, const DecodeOptions& options) {
  Outcome<std::pair<double, double>> pair = decodePair(value, options);
  if (!pair.ok()) return pair.error();
  return Point{pair->first, pair->second};
}

Outcome<Size> Codec<Size>::decode(const Tree& value, const DecodeOptions& options) {
  Outcome<std::pair<double, double>> pair = decodePair(value, options);
  if (!pair.ok()) return pair.error();
  return Size{pair->first, pair->second};
}

// Reads the nested form [[x, y], [width, height]]; elements after the second are ignored. The
// inner decoders report paths relative to their own array, so each is prefixed here: a bad width
// comes out as "[1][0]".
Outcome<Rect> Codec<Rect>::decode(const Tree& value, const DecodeOptions& options) {
  if (!value.is_array()) return detail::typeMismatch("an array", value);
  if (value.size() < 2) {
    return Error{
        "", "expected an origin and a size, found " + std::to_string(value.size()) + " elements"};
  }
  Outcome<Point> origin = Codec<Point>::decode(value[0], options);
  if (!origin.ok()) return Error{joinPath("[0]", origin.error().path), origin.error().message};
  Outcome<Size> size = Codec<Size>::decode(value[1], options);
  if (!size.ok()) return Error{joinPath("[1]", size.error().path), size.error().message};
  return Rect{*origin, *size};
}

// Writes the same nested form that decode() reads, origin first, and labels failures with the same
// indices.
bool Codec<Rect>::write(Writer& writer, const Rect& r) {
  if (!writer.openArray()) return false;
  writer.element();
  if (!Codec<Point>::write(writer, r.origin)) return writer.failInside("[0]");
  writer.element();
  if (!Codec<Size>::write(writer, r.size)) return writer.failInside("[1]");
  writer.closeArray();
  return true;
}

// Keeps a wrong JSON type apart from a string that is not a UUID, so the message tells which of
// the two was found.
Outcome<Uuid> Codec<Uuid>::decode(const Tree& value, const DecodeOptions&) {
  if (!value.is_string()) return detail::typeMismatch("a UUID string", value);
  if (auto id = Uuid::parse(*value.get_ptr<const Tree::string_t*>())) return *id;
  return Error{"", "expected a UUID"};
}

}  // namespace tracemark::Json
