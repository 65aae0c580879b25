/*
 * Reads a JSON value through a view that stands either on a Value in memory or on a word of a
 * parsed document's tape. Accessors hand over to the Value when value_ is set, and otherwise
 * switch on the tape's type character. toValue() turns either form into an independent Value; for
 * a tape, ValueBuilder does so depth first, with append and emplace calling each other for nested
 * containers. A repeated key yields its later value both in find() and in the built Value.
 */
#include "TracemarkCore/json/JsonView.h"

#include <cmath>
#include <limits>
#include <tuple>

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
      if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
      return static_cast<int64_t>(v);
    }
    case 'd':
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
      // Goes through a Value to share its range and fraction checks, so both forms of a view
      // convert doubles alike.
      return Value(nextWord<double>()).asUInt64();
    default:
      return std::nullopt;
  }
}

size_t View::size() const noexcept {
  if (value_ != nullptr) return value_->size();
  const char type = tapeType();
  if (type != '[' && type != '{') return 0;
  // The count sits in the 24 bits from bit 32 up; the mask drops the byte above them.
  const uint32_t count = static_cast<uint32_t>(word() >> 32) & kCountSaturated;
  // A field of 16777215 means that many or more, so only smaller counts can be taken as they are.
  if (count < kCountSaturated) return count;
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
  // The walk does not stop at the first match: {"a":1,"a":2} must give 2 for "a", as it would
  // after toValue().
  for (const auto& [name, member] : members()) {
    if (name == key) found = member;
  }
  return found;
}

// Builds values from a parsed document's tape, each element and member
// constructed where it ends up, with its kind from the start.
struct detail::ValueBuilder {
  // Appends the value at tape word `at` to `out` (an array, or an object
  // with the member's key given).
  static void append(const Tape* tape, size_t at, std::vector<Value>& out) {
    emplace(tape, at, [&](auto&&... args) -> Value& {
      return out.emplace_back(std::forward<decltype(args)>(args)...);
    });
  }
  static void append(const Tape* tape, size_t at, Value::Object& out, std::string_view key) {
    // The piecewise form builds key and value directly inside the pair, with no temporary Value to
    // move in.
    emplace(tape, at, [&](auto&&... args) -> Value& {
      return out
          .emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                        std::forward_as_tuple(std::forward<decltype(args)>(args)...))
          .second;
    });
  }

  // Constructs the value at `at` through `make(arguments of a Value
  // constructor)`, then fills a container in place.
  template <class Make>
  static void emplace(const Tape* tape, size_t at, Make make) {
    const View view(tape, at);
    switch (view.tapeType()) {
      case 't':
        make(true);
        return;
      case 'f':
        make(false);
        return;
      case 'l':
        make(view.nextWord<int64_t>());
        return;
      case 'u':
        make(view.nextWord<uint64_t>());
        return;
      case 'd':
        make(view.nextWord<double>());
        return;
      case '"':
        make(view.tapeString());
        return;
      case '[': {
        // This reference points into the last entry of the outer container. It stays valid during
        // the loop because nested appends grow only this array, not the one around it.
        Value::Array& elements = std::get<Value::Array>(make(Value::Array()).data_);
        elements.reserve(view.size());
        // The container's last word closes it and is no element, so the loop ends before it.
        // Stepping by after() skips a nested container whole.
        const size_t end = view.after() - 1;
        for (size_t i = at + 1; i < end; i = View(tape, i).after()) append(tape, i, elements);
        return;
      }
      case '{': {
        Value::Object& members = std::get<Value::Object>(make(Value::Object()).data_);
        members.reserve(view.size());
        const size_t end = view.after() - 1;
        // A key takes one word and its value starts at the next, so the step to the following key
        // is measured from the value at i + 1.
        for (size_t i = at + 1; i < end; i = View(tape, i + 1).after()) {
          append(tape, i + 1, members, View(tape, i).tapeString());
        }
        // Members were appended without looking for repeats and bypassed the constructor that
        // folds them, so the unique-key rule is restored here, once all are in.
        foldRepeatedKeys(members);
        return;
      }
      default:
        make(nullptr);
        return;
    }
  }

  static Value build(const Tape* tape, size_t at) {
    // A one-element array lets the root take the same path as nested values; it is then moved out.
    std::vector<Value> one;
    one.reserve(1);
    append(tape, at, one);
    return std::move(one.front());
  }
};

Value View::toValue() const {
  if (value_ != nullptr) return *value_;
  return detail::ValueBuilder::build(tape_, at_);
}

// The three number kinds share one name, as JSON itself has a single number type. The result is a
// string literal, so callers need not free or copy it.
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
