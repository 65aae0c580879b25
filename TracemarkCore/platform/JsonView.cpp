/*
 * Reads one JSON value from either of two sources: a built Value when value_ is set, otherwise the
 * words of a tape, on which a type character tells the kinds apart. The accessors test value_
 * first, so the tape is read only when it is null. Integer reads give an absent result for a type
 * that is not a number, with no error raised, and toValue() rebuilds a tape subtree as a Value by
 * recursing through elements() and members().
 */
#include "TracemarkCore/platform/JsonView.h"

#include <cmath>
#include <limits>

#include "TracemarkCore/platform/Numbers.h"

namespace tracemark::Json {
namespace {

// The count field of a container's opening word saturates here; larger
// containers are counted by walking them.
constexpr uint32_t kCountSaturated = 0xFFFFFF;

}  // namespace

std::optional<int64_t> View::asInt64() const noexcept {
  if (value_ != nullptr) return value_->asInt64();
  switch (tapeType()) {
    case 'l':
      return nextWord<int64_t>();
    case 'u': {
      const uint64_t v = nextWord<uint64_t>();
      // Casting 9223372036854775808 (2^63) would turn it negative, so anything above the int64
      // maximum is absent.
      if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
      return static_cast<int64_t>(v);
    }
    case 'd':
      // Whole doubles count as integers: 3.0 reads as 3, while 1.5 is absent.
      return Numbers::exactInt64(nextWord<double>());
    default:
      return std::nullopt;
  }
}

std::optional<uint64_t> View::asUInt64() const noexcept {
  if (value_ != nullptr) return value_->asUInt64();
  switch (tapeType()) {
    case 'l': {
      const int64_t v = nextWord<int64_t>();
      if (v < 0) return std::nullopt;
      return static_cast<uint64_t>(v);
    }
    case 'u':
      return nextWord<uint64_t>();
    case 'd':
      return Value(nextWord<double>()).asUInt64();
    default:
      return std::nullopt;
  }
}

size_t View::size() const noexcept {
  if (value_ != nullptr) return value_->size();
  const char type = tapeType();
  if (type != '[' && type != '{') return 0;
  // The count sits in bits 32 to 55 of the word; the mask removes the byte above it.
  const uint32_t count = static_cast<uint32_t>(word() >> 32) & kCountSaturated;
  if (count < kCountSaturated) return count;
  // A stored 16777215 may mean that many or more, so only walking tells.
  size_t n = 0;
  if (type == '[') {
    for (View element : elements()) {
      static_cast<void>(element);
      ++n;
    }
  } else {
    for (const auto& member : members()) {
      static_cast<void>(member);
      ++n;
    }
  }
  return n;
}

std::optional<View> View::find(std::string_view key) const noexcept {
  if (value_ != nullptr) {
    if (const Value* member = value_->find(key)) return View(*member);
    return std::nullopt;
  }
  std::optional<View> found;
  for (const auto& [name, member] : members()) {
    // The walk goes on after a match so that the last duplicate wins: in {"a":1,"a":2} the key a
    // finds 2.
    if (name == key) found = member;
  }
  return found;
}

Value View::toValue() const {
  if (value_ != nullptr) return *value_;
  switch (tapeType()) {
    case 't':
      return Value(true);
    case 'f':
      return Value(false);
    case 'l':
      return Value(nextWord<int64_t>());
    case 'u':
      return Value(nextWord<uint64_t>());
    case 'd':
      return Value(nextWord<double>());
    case '"':
      return Value(tapeString());
    case '[': {
      Value::Array elements;
      elements.reserve(size());
      for (View element : this->elements()) elements.push_back(element.toValue());
      return Value(std::move(elements));
    }
    case '{': {
      Value::Object members;
      members.reserve(size());
      for (const auto& [key, member] : this->members()) {
        // Duplicate keys are appended as they come, so order and repeats survive the copy.
        members.emplace_back(std::string(key), member.toValue());
      }
      return Value(std::move(members));
    }
    default:
      return Value();
  }
}

const char* typeName(View value) noexcept {
  switch (value.kind()) {
    case Value::Kind::object:
      return "object";
    case Value::Kind::array:
      return "array";
    case Value::Kind::string:
      return "string";
    case Value::Kind::integer:
    case Value::Kind::unsignedInteger:
    case Value::Kind::floating:
      return "number";
    case Value::Kind::boolean:
      return "boolean";
    case Value::Kind::null:
      break;
  }
  return "null";
}

}  // namespace tracemark::Json
