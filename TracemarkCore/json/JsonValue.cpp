#include "TracemarkCore/json/JsonValue.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "TracemarkCore/platform/Numbers.h"

namespace tracemark::Json {
namespace {

// 2^64, the first double past the unsigned range.
constexpr double kTwoTo64 = 18446744073709551616.0;

// Exact comparison of two numbers of any kinds.
bool sameNumber(const Value& a, const Value& b) {
  using Kind = Value::Kind;
  if (a.kind() == Kind::floating || b.kind() == Kind::floating) {
    const double x = *a.asDouble();
    const double y = *b.asDouble();
    if (a.kind() == Kind::floating && b.kind() == Kind::floating) return x == y;
    // One side is an integer: equal only when the double is that integer.
    const Value& whole = a.kind() == Kind::floating ? b : a;
    const Value& floating = a.kind() == Kind::floating ? a : b;
    if (whole.kind() == Kind::integer) return floating.asInt64() == whole.asInt64();
    return floating.asUInt64() == whole.asUInt64();
  }
  if (a.kind() == b.kind()) return a.asUInt64() == b.asUInt64() && a.asInt64() == b.asInt64();
  // integer against unsignedInteger: only a non-negative integer can match.
  const std::optional<uint64_t> x = a.asUInt64();
  return x && x == b.asUInt64();
}

bool sameMembers(const Value::Object& a, const Value::Object& b) {
  if (a.size() != b.size()) return false;
  size_t i = 0;
  while (i < a.size() && a[i].first == b[i].first) {
    if (!(a[i].second == b[i].second)) return false;
    ++i;
  }
  if (i == a.size()) return true;
  // Keys in another order: match the rest through sorted views, so that the
  // comparison stays n log n.
  std::vector<const Value::Member*> x, y;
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
      if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
      return static_cast<int64_t>(v);
    }
    case Kind::floating:
      return Numbers::exactInt64(std::get<double>(data_));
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
      const double v = std::get<double>(data_);
      if (std::isfinite(v) && std::trunc(v) == v && v > -1 && v < kTwoTo64) {
        return static_cast<uint64_t>(v);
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
    case Kind::floating:
      return std::get<double>(data_);
    default:
      return std::nullopt;
  }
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
  if (!isObject()) data_ = Object();
  if (Value* existing = find(key)) {
    *existing = std::move(value);
    return *existing;
  }
  Object& members = std::get<Object>(data_);
  members.emplace_back(std::string(key), std::move(value));
  return members.back().second;
}

bool Value::erase(std::string_view key) {
  Object* members = asObject();
  if (members == nullptr) return false;
  const auto it = std::find_if(members->begin(), members->end(),
                               [&](const Member& m) { return m.first == key; });
  if (it == members->end()) return false;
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
      return *a.asArray() == *b.asArray();
    case Kind::object:
      return sameMembers(*a.asObject(), *b.asObject());
    default:
      return false;
  }
}

}  // namespace tracemark::Json
