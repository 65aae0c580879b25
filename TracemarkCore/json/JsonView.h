// A read-only look at one JSON value, wherever it lives: in a Json::Value, or
// in the parser's own flat form of a document just read (no tree is built
// for it). Codecs read records through views, so one codec serves text read
// straight from the parser and values held in memory alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "TracemarkCore/json/JsonValue.h"

namespace tracemark::Json {

namespace detail {

// A parsed document in the parser's flat layout: one 64-bit word per value
// (type in the top byte, payload below; numbers take a second word),
// containers opened by a word whose low 32 bits give the index just past
// their closing word, strings as a 32-bit length and bytes in `strings`.
struct Tape {
  const uint64_t* words = nullptr;
  const uint8_t* strings = nullptr;
};

inline constexpr uint64_t kTapePayload = 0x00FFFFFFFFFFFFFF;

}  // namespace detail

class View {
 public:
  using Kind = Value::Kind;

  View(const Value& value) noexcept : value_(&value) {}
  // The value at word `index` of a parsed document; the reader makes these.
  View(const detail::Tape* tape, size_t index) noexcept : tape_(tape), at_(index) {}

  Kind kind() const noexcept;
  bool isNull() const noexcept { return kind() == Kind::null; }
  bool isBool() const noexcept { return kind() == Kind::boolean; }
  bool isNumber() const noexcept {
    const Kind k = kind();
    return k == Kind::integer || k == Kind::unsignedInteger || k == Kind::floating;
  }
  bool isString() const noexcept { return kind() == Kind::string; }
  bool isArray() const noexcept { return kind() == Kind::array; }
  bool isObject() const noexcept { return kind() == Kind::object; }

  // As Value's accessors of the same names.
  [[nodiscard]] std::optional<bool> asBool() const noexcept;
  [[nodiscard]] std::optional<int64_t> asInt64() const noexcept;
  [[nodiscard]] std::optional<uint64_t> asUInt64() const noexcept;
  [[nodiscard]] std::optional<double> asDouble() const noexcept;
  // The text, valid while the viewed document lives; absent for non-strings.
  [[nodiscard]] std::optional<std::string_view> asString() const noexcept;

  // Elements of an array, or members of an object as stored (a key read
  // twice from text counts twice); 0 for every other kind.
  size_t size() const noexcept;

  template <bool kMembers>
  class Range;
  using Elements = Range<false>;
  using Members = Range<true>;
  // The elements of an array in order; nothing for every other kind.
  Elements elements() const noexcept;
  // The members of an object as stored, keys with their values. A view of
  // text just read has every member the text holds, a repeated key each
  // time; use find() or the object codecs for one value per key.
  Members members() const noexcept;

  // The value under `key`, the last one when the key is repeated; absent
  // when missing or when this is not an object. Linear in the members.
  [[nodiscard]] std::optional<View> find(std::string_view key) const noexcept;

  // A copy as a Value (a repeated key once, the later value at the place of
  // the first).
  Value toValue() const;

 private:
  template <bool kMembers>
  friend class Range;
  friend struct detail::ValueBuilder;

  uint64_t word() const noexcept { return tape_->words[at_]; }
  char tapeType() const noexcept { return static_cast<char>(word() >> 56); }
  template <class T>
  T nextWord() const noexcept {
    T x;
    std::memcpy(&x, &tape_->words[at_ + 1], sizeof x);
    return x;
  }
  // Index just past this value on the tape.
  size_t after() const noexcept {
    switch (tapeType()) {
      case '[':
      case '{':
        return static_cast<uint32_t>(word());
      case 'l':
      case 'u':
      case 'd':
        return at_ + 2;
      default:
        return at_ + 1;
    }
  }
  std::string_view tapeString() const noexcept {
    const uint8_t* p = tape_->strings + (word() & detail::kTapePayload);
    uint32_t length;
    std::memcpy(&length, p, sizeof length);
    return std::string_view(reinterpret_cast<const char*>(p + sizeof length), length);
  }

  const Value* value_ = nullptr;
  const detail::Tape* tape_ = nullptr;
  size_t at_ = 0;
};

// The JSON type name of a viewed value, as typeName(Value).
const char* typeName(View value) noexcept;

// The elements or members of a container, from a Value or from the tape.
template <bool kMembers>
class View::Range {
 public:
  class iterator {
   public:
    auto operator*() const noexcept {
      if constexpr (kMembers) {
        return tape_ != nullptr
                   ? std::pair<std::string_view, View>(View(tape_, at_).tapeString(),
                                                       View(tape_, at_ + 1))
                   : std::pair<std::string_view, View>(entry_->first, View(entry_->second));
      } else {
        return tape_ != nullptr ? View(tape_, at_) : View(*entry_);
      }
    }
    iterator& operator++() noexcept {
      if (tape_ != nullptr) {
        // A member is its key's word, then its value.
        at_ = View(tape_, kMembers ? at_ + 1 : at_).after();
      } else {
        ++entry_;
      }
      return *this;
    }
    bool operator!=(const iterator& other) const noexcept {
      return at_ != other.at_ || entry_ != other.entry_;
    }

   private:
    friend class View;
    const std::conditional_t<kMembers, Value::Member, Value>* entry_ = nullptr;
    const detail::Tape* tape_ = nullptr;
    size_t at_ = 0;
  };

  iterator begin() const noexcept { return begin_; }
  iterator end() const noexcept { return end_; }

 private:
  friend class View;
  iterator begin_, end_;
};

// ---- Inline definitions -------------------------------------------------------

inline View::Kind View::kind() const noexcept {
  if (value_ != nullptr) return value_->kind();
  switch (tapeType()) {
    case 't':
    case 'f':
      return Kind::boolean;
    case 'l':
      return Kind::integer;
    case 'u':
      return Kind::unsignedInteger;
    case 'd':
      return Kind::floating;
    case '"':
      return Kind::string;
    case '[':
      return Kind::array;
    case '{':
      return Kind::object;
    default:
      return Kind::null;
  }
}

[[nodiscard]] inline std::optional<bool> View::asBool() const noexcept {
  if (value_ != nullptr) return value_->asBool();
  switch (tapeType()) {
    case 't':
      return true;
    case 'f':
      return false;
    default:
      return std::nullopt;
  }
}

[[nodiscard]] inline std::optional<std::string_view> View::asString() const noexcept {
  if (value_ != nullptr) {
    if (const std::string* s = value_->asString()) return std::string_view(*s);
    return std::nullopt;
  }
  if (tapeType() != '"') return std::nullopt;
  return tapeString();
}

[[nodiscard]] inline std::optional<double> View::asDouble() const noexcept {
  if (value_ != nullptr) return value_->asDouble();
  switch (tapeType()) {
    case 'l':
      return static_cast<double>(nextWord<int64_t>());
    case 'u':
      return static_cast<double>(nextWord<uint64_t>());
    case 'd':
      return nextWord<double>();
    default:
      return std::nullopt;
  }
}

inline View::Elements View::elements() const noexcept {
  Elements range;
  if (value_ != nullptr) {
    if (const Value::Array* elements = value_->asArray()) {
      range.begin_.entry_ = elements->data();
      range.end_.entry_ = elements->data() + elements->size();
    }
  } else if (tapeType() == '[') {
    range.begin_.tape_ = range.end_.tape_ = tape_;
    range.begin_.at_ = at_ + 1;
    range.end_.at_ = after() - 1;
  }
  return range;
}

inline View::Members View::members() const noexcept {
  Members range;
  if (value_ != nullptr) {
    if (const Value::Object* members = value_->asObject()) {
      range.begin_.entry_ = members->data();
      range.end_.entry_ = members->data() + members->size();
    }
  } else if (tapeType() == '{') {
    range.begin_.tape_ = range.end_.tape_ = tape_;
    range.begin_.at_ = at_ + 1;
    range.end_.at_ = after() - 1;
  }
  return range;
}

}  // namespace tracemark::Json
