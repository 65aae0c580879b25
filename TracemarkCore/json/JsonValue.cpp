/*
 * Implements conversions, lookups, edits and equality for the in-memory JSON value. Number
 * conversions switch on kind(), which reports a big integer as floating although the variant then
 * holds digits and no double, so those branches look for a double before using one. Equality sends
 * two numbers of whatever kinds to sameNumber, which builds on the exact conversions, and two
 * objects to sameMembers, which counts on unique keys. The constructor from members and set() keep
 * keys unique, so that members can be paired one to one.
 */
#include "TracemarkCore/json/JsonValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "TracemarkCore/platform/Numbers.h"

namespace tracemark::Json {
namespace {

// 2^64, the first double past the unsigned range.
constexpr double kTwoTo64 = 18446744073709551616.0;

// True when `v` is exactly the whole number `digits` (JSON integer text).
bool isExactly(double v, std::string_view digits) {
  // Precision 0 rounds, so 2.5 would print as "2" and match those digits; fractions, infinities
  // and NaN have to leave here first.
  if (!std::isfinite(v) || std::trunc(v) != v) return false;
  // A whole double has at most 309 digits, all of them exact at precision 0.
  char buffer[400];
  // The fixed format writes plain digits without an exponent, as JSON integer text has them: 1e20
  // gives "100000000000000000000".
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 0);
  return written.ec == std::errc() &&
         std::string_view(buffer, static_cast<size_t>(written.ptr - buffer)) == digits;
}

// Exact comparison of two numbers of any kinds.
bool sameNumber(const Value& a, const Value& b) {
  using Kind = Value::Kind;
  const std::optional<std::string_view> bigA = a.bigIntegerText();
  const std::optional<std::string_view> bigB = b.bigIntegerText();
  if (bigA || bigB) {
    // JSON writes a whole number one way only, so equal digits are equal
    // values; a 64-bit integer lies outside the big ones' ranges.
    if (bigA && bigB) return *bigA == *bigB;
    const Value& other = bigA ? b : a;
    // The digits 18446744073709551617 differ from the double 2^64, which prints as
    // 18446744073709551616, although asDouble() gives the same double for both.
    return other.kind() == Kind::floating && isExactly(*other.asDouble(), bigA ? *bigA : *bigB);
  }
  if (a.kind() == Kind::floating || b.kind() == Kind::floating) {
    const double x = *a.asDouble();
    const double y = *b.asDouble();
    if (a.kind() == Kind::floating && b.kind() == Kind::floating) return x == y;
    // One side is an integer: equal only when the double is that integer.
    const Value& whole = a.kind() == Kind::floating ? b : a;
    const Value& floating = a.kind() == Kind::floating ? a : b;
    // The double is converted to an integer because the other way rounds: 9007199254740993 as a
    // double is 9007199254740992. A double without an exact integer gives an empty optional, which
    // is unequal to the filled one.
    if (whole.kind() == Kind::integer) return floating.asInt64() == whole.asInt64();
    return floating.asUInt64() == whole.asUInt64();
  }
  // Both comparisons are needed: -1 and -2 both give an empty asUInt64(), and two values above
  // 2^63 - 1 both give an empty asInt64(), so the other one decides.
  if (a.kind() == b.kind()) return a.asUInt64() == b.asUInt64() && a.asInt64() == b.asInt64();
  // integer against unsignedInteger: only a non-negative integer can match.
  const std::optional<uint64_t> x = a.asUInt64();
  return x && x == b.asUInt64();
}

bool sameMembers(const Value::Object& a, const Value::Object& b) {
  if (a.size() != b.size()) return false;
  size_t i = 0;
  // Objects built in the same order finish in this walk, without sorting or allocating. As keys
  // are unique, a differing value under a shared key settles the result.
  while (i < a.size() && a[i].first == b[i].first) {
    if (!(a[i].second == b[i].second)) return false;
    ++i;
  }
  if (i == a.size()) return true;
  // Keys in another order: match the rest through sorted views, so that the
  // comparison stays n log n.
  std::vector<const Value::Member*> x, y;
  // Only the part from the first differing key on is sorted: for keys a, b, c against a, c, b, two
  // pointers a side remain.
  for (size_t j = i; j < a.size(); ++j) {
    x.push_back(&a[j]);
    y.push_back(&b[j]);
  }
  const auto byKey = [](const Value::Member* p, const Value::Member* q) {
    return p->first < q->first;
  };
  std::sort(x.begin(), x.end(), byKey);
  std::sort(y.begin(), y.end(), byKey);
  for (size_t j = 0; j < x.size(); ++j) {
    if (x[j]->first != y[j]->first || !(x[j]->second == y[j]->second)) return false;
  }
  return true;
}

}  // namespace

Value::Value(Object members) {
  // Without this, find() would return the earlier value of a repeated key, as it stops at its
  // first match.
  detail::foldRepeatedKeys(members);
  data_ = std::move(members);
}

std::optional<bool> Value::asBool() const noexcept {
  if (const bool* b = std::get_if<bool>(&data_)) return *b;
  return std::nullopt;
}

std::optional<int64_t> Value::asInt64() const noexcept {
  switch (kind()) {
    case Kind::integer:
      return std::get<int64_t>(data_);
    case Kind::unsignedInteger: {
      const uint64_t v = std::get<uint64_t>(data_);
      // 9223372036854775808 and above have no signed counterpart; the cast below would turn them
      // negative.
      if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
      return static_cast<int64_t>(v);
    }
    case Kind::floating:
      // A big integer lies outside the range, even when its double does not.
      if (const double* v = std::get_if<double>(&data_)) return Numbers::exactInt64(*v);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::optional<uint64_t> Value::asUInt64() const noexcept {
  switch (kind()) {
    case Kind::integer: {
      const int64_t v = std::get<int64_t>(data_);
      if (v < 0) return std::nullopt;
      return static_cast<uint64_t>(v);
    }
    case Kind::unsignedInteger:
      return std::get<uint64_t>(data_);
    case Kind::floating: {
      const double* v = std::get_if<double>(&data_);
      // Casting a double outside the target range is undefined, hence the checks first. The upper
      // bound is strict at 2^64 because 2^64 - 1 is not a double and would round up to it; above
      // -1 and without a fraction, the lowest value left is zero of either sign.
      if (v != nullptr && std::isfinite(*v) && std::trunc(*v) == *v && *v > -1 && *v < kTwoTo64) {
        return static_cast<uint64_t>(*v);
      }
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

std::optional<double> Value::asDouble() const noexcept {
  switch (kind()) {
    case Kind::integer:
      return static_cast<double>(std::get<int64_t>(data_));
    case Kind::unsignedInteger:
      return static_cast<double>(std::get<uint64_t>(data_));
    case Kind::floating: {
      if (const double* v = std::get_if<double>(&data_)) return *v;
      // The nearest double; the reader refuses digits beyond the double range.
      const std::string& digits = std::get<BigInteger>(data_).digits;
      double v = 0;
      const auto read = std::from_chars(digits.data(), digits.data() + digits.size(), v);
      if (read.ec == std::errc::result_out_of_range) {
        // from_chars leaves v untouched when the number is out of range, so without this a huge
        // number would read as 0.
        v = digits.front() == '-' ? -std::numeric_limits<double>::infinity()
                                  : std::numeric_limits<double>::infinity();
      }
      return v;
    }
    default:
      return std::nullopt;
  }
}

std::optional<std::string_view> Value::bigIntegerText() const noexcept {
  if (const BigInteger* big = std::get_if<BigInteger>(&data_)) return std::string_view(big->digits);
  return std::nullopt;
}

// The digits are copied but not checked. sameNumber compares them as text, so a leading zero would
// make equal numbers differ.
Value detail::bigInteger(std::string_view digits) {
  Value value;
  value.data_ = Value::BigInteger{std::string(digits)};
  return value;
}

const Value* Value::find(std::string_view key) const noexcept {
  const Object* members = asObject();
  if (members == nullptr) return nullptr;
  for (const Member& m : *members) {
    if (m.first == key) return &m.second;
  }
  return nullptr;
}

Value* Value::find(std::string_view key) noexcept {
  // Casting const away is allowed here because this overload runs on a non-const object.
  return const_cast<Value*>(static_cast<const Value*>(this)->find(key));
}

const Value* Value::at(size_t index) const noexcept {
  const Array* elements = asArray();
  if (elements == nullptr || index >= elements->size()) return nullptr;
  return &(*elements)[index];
}

Value* Value::at(size_t index) noexcept {
  return const_cast<Value*>(static_cast<const Value*>(this)->at(index));
}

size_t Value::size() const noexcept {
  if (const Array* elements = asArray()) return elements->size();
  if (const Object* members = asObject()) return members->size();
  return 0;
}

Value& Value::set(std::string_view key, Value value) {
  // Whatever else was held is dropped, the elements of an array included.
  if (!isObject()) data_ = Object();
  if (Value* existing = find(key)) {
    *existing = std::move(value);
    return *existing;
  }
  Object& members = std::get<Object>(data_);
  members.emplace_back(std::string(key), std::move(value));
  // The reference may dangle once another member is added, since the vector can move its contents.
  return members.back().second;
}

bool Value::erase(std::string_view key) {
  Object* members = asObject();
  if (members == nullptr) return false;
  const auto it = std::find_if(members->begin(), members->end(),
                               [&](const Member& m) { return m.first == key; });
  if (it == members->end()) return false;
  // Later members shift down one place, so order is kept but pointers obtained from find() to them
  // no longer hold.
  members->erase(it);
  return true;
}

Value& Value::push(Value element) {
  if (!isArray()) data_ = Array();
  Array& elements = std::get<Array>(data_);
  elements.push_back(std::move(element));
  return elements.back();
}

bool operator==(const Value& a, const Value& b) noexcept {
  using Kind = Value::Kind;
  // Has to come before the kind check, which would call 1 and 1.0 different.
  if (a.isNumber() && b.isNumber()) return sameNumber(a, b);
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::null:
      return true;
    case Kind::boolean:
      return a.asBool() == b.asBool();
    case Kind::string:
      return *a.asString() == *b.asString();
    case Kind::array:
      // Vector equality compares the sizes, then the elements through this same operator, so
      // nested values follow the same rules.
      return *a.asArray() == *b.asArray();
    case Kind::object:
      return sameMembers(*a.asObject(), *b.asObject());
    default:
      return false;
  }
}

}  // namespace tracemark::Json
