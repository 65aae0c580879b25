// Any JSON value, held in memory: what Json::parse gives, what codecs build
// for the writer, and what code that works on whole documents (merging two
// saved states, walking a crash report) reads and edits. Integers, unsigned
// integers and doubles stay apart; object members keep the order in which
// they were read or set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "TracemarkCore/platform/KeyedHash.h"

namespace tracemark::Json {

class Value;

namespace detail {
struct ValueBuilder;
// A whole number beyond both 64-bit ranges, from its JSON text (an optional
// minus and digits without a leading zero): what the reader makes of one.
Value bigInteger(std::string_view digits);
}  // namespace detail

class Value {
 public:
  // `integer` holds every whole number in the signed 64-bit range (0 and
  // "-0" included), `unsignedInteger` the larger ones up to 2^64 - 1, and
  // `floating` every number written with a fraction or an exponent, and whole
  // numbers beyond both ranges ("1.0" and 1e3 are floating, "1" is not). A
  // whole number read beyond both ranges also keeps its digits
  // (bigIntegerText()), since the nearest double has other ones.
  enum class Kind : uint8_t {
    null,
    boolean,
    integer,
    unsignedInteger,
    floating,
    string,
    array,
    object
  };

  using Array = std::vector<Value>;
  using Member = std::pair<std::string, Value>;
  // Keys are unique: every way in (parsing, set(), the constructors) keeps a
  // repeated key once, with the later value at the place of the first.
  using Object = std::vector<Member>;

  Value() noexcept = default;  // null
  Value(std::nullptr_t) noexcept {}
  Value(bool v) noexcept : data_(v) {}
  // Signed types give `integer`, unsigned ones `unsignedInteger`.
  template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> &&
                                          !std::is_same_v<I, char>,
                                      int> = 0>
  Value(I v) noexcept {
    if constexpr (std::is_signed_v<I>) {
      data_ = static_cast<int64_t>(v);
    } else {
      data_ = static_cast<uint64_t>(v);
    }
  }
  Value(double v) noexcept : data_(v) {}
  Value(std::string v) : data_(std::move(v)) {}
  Value(std::string_view v) : data_(std::string(v)) {}
  Value(const char* v) : data_(std::string(v)) {}
  Value(Array elements) : data_(std::move(elements)) {}
  // A key given twice keeps the later value at the place of the first.
  Value(Object members);

  static Value array(std::initializer_list<Value> elements = {}) { return Value(Array(elements)); }
  static Value object(std::initializer_list<Member> members = {}) { return Value(Object(members)); }

  Kind kind() const noexcept {
    const size_t index = data_.index();
    return index == kBigIntegerIndex ? Kind::floating : static_cast<Kind>(index);
  }
  bool isNull() const noexcept { return kind() == Kind::null; }
  bool isBool() const noexcept { return kind() == Kind::boolean; }
  // Any of the three number kinds.
  bool isNumber() const noexcept {
    return kind() == Kind::integer || kind() == Kind::unsignedInteger || kind() == Kind::floating;
  }
  bool isString() const noexcept { return kind() == Kind::string; }
  bool isArray() const noexcept { return kind() == Kind::array; }
  bool isObject() const noexcept { return kind() == Kind::object; }

  // The boolean; absent for every other kind (numbers never read as booleans).
  [[nodiscard]] std::optional<bool> asBool() const noexcept;
  // The number when it equals a signed 64-bit integer exactly, whatever its
  // kind (2.0 gives 2); absent for fractions, values out of range (a whole
  // number read beyond 64 bits too, whatever double it rounds to), NaN and
  // every non-number.
  [[nodiscard]] std::optional<int64_t> asInt64() const noexcept;
  // As asInt64(), for the unsigned 64-bit range (-0.0 gives 0).
  [[nodiscard]] std::optional<uint64_t> asUInt64() const noexcept;
  // Any number as a double (integers beyond 2^53 round to the nearest);
  // absent for non-numbers.
  [[nodiscard]] std::optional<double> asDouble() const noexcept;
  // The text of a whole number read beyond both 64-bit ranges, as it was
  // written ("-9223372036854775809"); absent for every other value, doubles
  // built in code included. The writer puts these digits back.
  [[nodiscard]] std::optional<std::string_view> bigIntegerText() const noexcept;
  // The text, array or members; nullptr for every other kind.
  [[nodiscard]] const std::string* asString() const noexcept {
    return std::get_if<std::string>(&data_);
  }
  [[nodiscard]] const Array* asArray() const noexcept { return std::get_if<Array>(&data_); }
  [[nodiscard]] Array* asArray() noexcept { return std::get_if<Array>(&data_); }
  [[nodiscard]] const Object* asObject() const noexcept { return std::get_if<Object>(&data_); }
  [[nodiscard]] Object* asObject() noexcept { return std::get_if<Object>(&data_); }

  // The member under `key` (null included); nullptr when missing or when this
  // is not an object. Linear in the number of members.
  [[nodiscard]] const Value* find(std::string_view key) const noexcept;
  [[nodiscard]] Value* find(std::string_view key) noexcept;
  bool contains(std::string_view key) const noexcept { return find(key) != nullptr; }
  // Element `index` of an array; nullptr past the end or when not an array.
  [[nodiscard]] const Value* at(size_t index) const noexcept;
  [[nodiscard]] Value* at(size_t index) noexcept;
  // Elements of an array or members of an object; 0 for every other kind.
  size_t size() const noexcept;

  // Sets `key` to `value`, in place when the key is present, else appended
  // last; returns the stored value. A value that is not an object becomes an
  // empty object first. Linear in the members: a large object is better
  // built as a Value::Object and constructed from it.
  Value& set(std::string_view key, Value value);
  // Removes `key`; false when it was not there (or this is not an object).
  bool erase(std::string_view key);
  // Appends an element and returns it. A value that is not an array becomes
  // an empty array first.
  Value& push(Value element);

  // Same JSON value: numbers by their exact value whatever their kind (1
  // equals 1.0 and 1u; NaN equals nothing; a whole number read beyond 64
  // bits equals the same digits, or a double of exactly its value, never
  // another number that rounds to the same double), strings byte for byte,
  // arrays element by element, objects by the same keys with equal values in
  // any order; true never equals 1.
  friend bool operator==(const Value& a, const Value& b) noexcept;

 private:
  friend struct detail::ValueBuilder;
  friend Value detail::bigInteger(std::string_view digits);

  // A whole number beyond both 64-bit ranges, by its digits; its double is
  // worked out when asked for, which keeps every Value the size it was.
  struct BigInteger {
    std::string digits;
  };
  static constexpr size_t kBigIntegerIndex = 8;

  // Alternatives in the order of Kind, then the big integers (`floating`).
  std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string, Array, Object,
               BigInteger>
      data_;
};

namespace detail {

// Folds repeated keys of `members` (pairs of a key and a value) into one
// each, the later value at the place of the first, keeping the order
// otherwise. Linear on average whatever the keys: they are placed by the
// process's keyed hash, which no set of keys can crowd into one probe chain.
template <class Members>
void foldRepeatedKeys(Members& members) {
  const size_t n = members.size();
  if (n < 2) return;
  const auto keyAt = [&members](size_t i) { return std::string_view(members[i].first); };
  // Up to this size a plain scan beats hashing; a one-word signature of
  // each key (length and end bytes) usually shows at once that no key is
  // there twice.
  constexpr size_t kScanLimit = 16;
  if (n <= kScanLimit) {
    uint64_t seen = 0;
    bool clash = false;
    for (size_t i = 0; i < n && !clash; ++i) {
      const std::string_view key = keyAt(i);
      const size_t sign = key.empty() ? 0
                                      : key.size() * 7 + static_cast<unsigned char>(key.front()) +
                                            static_cast<unsigned char>(key.back()) * 3;
      const uint64_t bit = uint64_t{1} << (sign & 63);
      clash = (seen & bit) != 0;
      seen |= bit;
    }
    if (!clash) return;
  }
  size_t kept = 0;
  if (n <= kScanLimit) {
    for (size_t i = 0; i < n; ++i) {
      size_t j = 0;
      while (j < kept && keyAt(j) != keyAt(i)) ++j;
      if (j < kept) {
        members[j].second = std::move(members[i].second);
      } else {
        if (kept != i) members[kept] = std::move(members[i]);
        ++kept;
      }
    }
  } else {
    // Open addressing over the positions of the members kept so far, which
    // never move again; the table is at most half full.
    size_t capacity = 1;
    while (capacity < 2 * n) capacity <<= 1;
    constexpr uint32_t kEmpty = ~uint32_t{0};
    std::vector<uint32_t> slots(capacity, kEmpty);
    std::vector<size_t> hashes(n);
    const KeyedHash::Key& key = KeyedHash::processKey();
    for (size_t i = 0; i < n; ++i) {
      if (kept != i) members[kept] = std::move(members[i]);
      const auto hash = static_cast<size_t>(KeyedHash::ofBytes(keyAt(kept), key));
      size_t slot = hash & (capacity - 1);
      while (slots[slot] != kEmpty &&
             (hashes[slots[slot]] != hash || keyAt(slots[slot]) != keyAt(kept))) {
        slot = (slot + 1) & (capacity - 1);
      }
      if (slots[slot] == kEmpty) {
        slots[slot] = static_cast<uint32_t>(kept);
        hashes[kept] = hash;
        ++kept;
      } else {
        members[slots[slot]].second = std::move(members[kept].second);
      }
    }
  }
  members.erase(members.begin() + static_cast<std::ptrdiff_t>(kept), members.end());
}

}  // namespace detail

}  // namespace tracemark::Json
