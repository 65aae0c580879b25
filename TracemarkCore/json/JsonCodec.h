// Typed codecs: how a value of a C++ type becomes JSON and back, reading
// with the platform decoder's strictness and reporting the first failing key.
// Callers include Json.h, which includes this; Json::encode and Json::decode
// there run the codecs on whole texts.
//
// A type plugs in by specialising `Json::Codec<T>` with
//   static Value encode(const T&, const EncodeOptions&);
//   static Outcome<T> decode(View, const DecodeOptions&);
// and optionally
//   static bool write(Writer&, const T&);
// which puts the same text straight into the output, without a tree.
//
// A record names its fields once: its codec derives from RecordCodec and
// gives one field list. Reading (straight from the parsed text, no tree),
// writing (tree and direct text) and, where the record's equality is
// member-wise, fieldsEqual() all follow from that list. A worked example, a
// bookmark with a required address, an optional title and a flag that
// defaults to false:
//
//   struct Bookmark {
//     std::string url;
//     std::optional<std::string> title;
//     bool pinned = false;
//     friend bool operator==(const Bookmark& a, const Bookmark& b);
//   };
//
//   template <>
//   struct Json::Codec<Bookmark> : Json::RecordCodec<Bookmark> {
//     // The same keys in the same order on every call, present or not.
//     template <class Io, class Record>
//     static void fields(Io& io, Record& b) {
//       io.required("url", b.url);         // missing or null fails
//       io.optional("title", b.title);     // std::optional: absent writes no key
//       io.defaulted("pinned", b.pinned);  // missing or null keeps the default
//     }
//   };
//
//   bool operator==(const Bookmark& a, const Bookmark& b) { return Json::fieldsEqual(a, b); }
//
// Then Json::encode(Bookmark{"https://example.com", std::nullopt, true}, {})
// gives {"url":"https:\/\/example.com","pinned":true}, and
// Json::decode<Bookmark>(R"({"title":"x"})", {}) fails with "url: missing
// key". The field list's order is the order of the written keys, and the
// first failing key in it is the one an error names.
//
// An enumeration coded as its case names derives its codec from EnumCodec
// with one table of cases (json/JsonEnum.h).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "TracemarkCore/json/JsonValue.h"
#include "TracemarkCore/json/JsonView.h"
#include "TracemarkCore/json/JsonWriter.h"
#include "TracemarkCore/platform/Date.h"
#include "TracemarkCore/platform/FunctionRef.h"
#include "TracemarkCore/platform/Geometry.h"
#include "TracemarkCore/platform/Immortal.h"
#include "TracemarkCore/platform/Outcome.h"
#include "TracemarkCore/platform/Uuid.h"

namespace tracemark::Json {

// Specialised per type; see the file comment.
template <class T, class Enable = void>
struct Codec;

namespace detail {

// Codec<T>::decode on a view. A codec that still takes a whole Value gets a
// copy of the viewed value.
template <class T>
Outcome<T> decodeView(View value, const DecodeOptions& options) {
  if constexpr (requires { Codec<T>::decode(value, options); }) {
    return Codec<T>::decode(value, options);
  } else {
    return Codec<T>::decode(value.toValue(), options);
  }
}

}  // namespace detail

// Writes `value` as write() would write Codec<T>::encode(value): through the
// codec's own write() when it has one, else through the tree.
template <class T>
bool writeValue(Writer& writer, const T& value) {
  if constexpr (requires { Codec<T>::write(writer, value); }) {
    return Codec<T>::write(writer, value);
  } else {
    return writer.tree(Codec<T>::encode(value, writer.options()));
  }
}

// ---- Reading objects ------------------------------------------------------------

// Reads the members of one object in the caller's order, stopping at the first
// failure: after one failure every further read is skipped and error() names
// that first key. Construct it on a value that may not be an object; the
// first read then fails with "expected an object". A key repeated in the
// text reads as its last value.
class ObjectReader {
 public:
  ObjectReader(View value, const DecodeOptions& options) : value_(value), options_(options) {
    if (!value.isObject()) {
      error_ = Error{"", std::string("expected an object, found ") + typeName(value)};
    }
  }

  // The member under `key` when present (null included); absent otherwise.
  [[nodiscard]] std::optional<View> find(std::string_view key) const { return value_.find(key); }

  // True when `key` is present and not null.
  bool has(std::string_view key) const {
    const std::optional<View> member = find(key);
    return member && !member->isNull();
  }

  // Reads a required member: missing or null fails ("missing key").
  template <class T>
  void required(std::string_view key, T& out) {
    if (error_) return;
    const std::optional<View> member = next(key);
    if (!member || member->isNull()) {
      fail(key, "missing key");
      return;
    }
    read(key, *member, out);
  }

  // Reads an optional member: missing or null reads as absent.
  template <class T>
  void optional(std::string_view key, std::optional<T>& out) {
    if (error_) return;
    const std::optional<View> member = next(key);
    if (!member || member->isNull()) {
      out.reset();
      return;
    }
    T value{};
    if (read(key, *member, value)) out = std::move(value);
  }

  // Reads a member when present and not null; otherwise leaves `out` as it is.
  template <class T>
  void defaulted(std::string_view key, T& out) {
    if (error_) return;
    const std::optional<View> member = next(key);
    if (!member || member->isNull()) return;
    read(key, *member, out);
  }

  // Records a failure at `key` (with a child path, when the failure is nested).
  void fail(std::string_view key, std::string message, std::string_view childPath = {}) {
    if (error_) return;
    error_ = Error{joinPath(key, childPath), std::move(message)};
  }

  bool ok() const { return !error_.has_value(); }
  const Error& error() const { return *error_; }
  const DecodeOptions& options() const { return options_; }

  // `value` when every read succeeded, else the first error.
  template <class T>
  Outcome<T> finish(T value) const {
    if (error_) return *error_;
    return Outcome<T>(std::move(value));
  }

 private:
  template <class Record>
  friend std::optional<Error> decodeRecordInto(View value, const DecodeOptions& options,
                                               Record& record);

  // A reader whose members were looked up ahead, one per read in the order
  // of the record's field list.
  ObjectReader(View value, const DecodeOptions& options, const std::optional<View>* located)
      : ObjectReader(value, options) {
    located_ = located;
  }

  [[nodiscard]] std::optional<View> next(std::string_view key) {
    if (located_ != nullptr) return located_[next_++];
    return find(key);
  }

  template <class T>
  bool read(std::string_view key, View member, T& out) {
    Outcome<T> result = detail::decodeView<T>(member, options_);
    if (!result.ok()) {
      fail(key, result.error().message, result.error().path);
      return false;
    }
    out = std::move(result).value();
    return true;
  }

  View value_;
  const DecodeOptions& options_;
  std::optional<Error> error_;
  const std::optional<View>* located_ = nullptr;
  size_t next_ = 0;
};

// ---- Writing objects --------------------------------------------------------

// Builds one object with its keys in the order handed in. Keys are appended
// without a lookup, so a record hands each key once.
class ObjectWriter {
 public:
  explicit ObjectWriter(const EncodeOptions& options) : options_(options) {}

  // Writes a member whatever its value.
  template <class T>
  void required(std::string_view key, const T& value) {
    members_.emplace_back(std::string(key), Codec<T>::encode(value, options_));
  }

  // Writes a member only when present; an absent value leaves no key.
  template <class T>
  void optional(std::string_view key, const std::optional<T>& value) {
    if (value) required(key, *value);
  }

  // A member that reads back as its default when missing: always written.
  template <class T>
  void defaulted(std::string_view key, const T& value) {
    required(key, value);
  }

  void raw(std::string_view key, Value value) {
    members_.emplace_back(std::string(key), std::move(value));
  }

  const EncodeOptions& options() const { return options_; }
  Value take() { return Value(std::move(members_)); }

 private:
  const EncodeOptions& options_;
  Value::Object members_;
};

namespace detail {

// One member of a record on its way to text; `value` is null for an absent
// optional, which writes nothing.
struct Member {
  std::string_view key;
  const void* value;
  bool (*write)(Writer&, const void*);
};

template <class T>
bool writeErased(Writer& writer, const void* value) {
  return writeValue(writer, *static_cast<const T*>(value));
}

// Up to 32 entries in place, more on the heap: records have a few dozen keys
// at most.
template <class Entry>
class SmallList {
 public:
  void push(const Entry& entry) {
    if (count_ < kInline) {
      inline_[count_] = entry;
    } else {
      spill_.push_back(entry);
    }
    ++count_;
  }
  size_t size() const { return count_; }
  const Entry& operator[](size_t i) const { return i < kInline ? inline_[i] : spill_[i - kInline]; }

 private:
  static constexpr size_t kInline = 32;
  std::array<Entry, kInline> inline_;
  std::vector<Entry> spill_;
  size_t count_ = 0;
};

// Collects a record's members in the order its fields function names them,
// absent optionals included, so that the list is the same on every call.
class MemberList {
 public:
  template <class T>
  void required(std::string_view key, const T& value) {
    members_.push(Member{key, &value, &writeErased<T>});
  }
  template <class T>
  void optional(std::string_view key, const std::optional<T>& value) {
    members_.push(Member{key, value ? &*value : nullptr, &writeErased<T>});
  }
  template <class T>
  void defaulted(std::string_view key, const T& value) {
    required(key, value);
  }
  // Only the address of a value is kept until the record is written, so a
  // temporary would be gone by then.
  template <class T>
  void required(std::string_view key, const T&& value) = delete;
  template <class T>
  void optional(std::string_view key, const std::optional<T>&& value) = delete;

  size_t size() const { return members_.size(); }
  const Member& operator[](size_t i) const { return members_[i]; }

 private:
  SmallList<Member> members_;
};

// The positions of `members` in key order (by UTF-8 bytes, as write() sorts).
std::vector<uint32_t> keyOrder(const MemberList& members);

// Writes the collected members as one object, in `order` when given.
bool writeMembers(Writer& writer, const MemberList& members, const std::vector<uint32_t>* order);

}  // namespace detail

// Writes a record straight to text, with the bytes of the tree that an
// ObjectWriter would build from the same calls. `fields(io)` calls
// io.required(key, value), io.optional(key, value) and io.defaulted(key,
// value) as it would on an ObjectWriter, with values that outlive the call
// (the record's fields), and names the same keys in the same order every
// time, present or not: with sorted keys the order is worked out once per
// `Record` type and reused.
template <class Record, class Fields>
bool writeRecord(Writer& writer, Fields&& fields) {
  detail::MemberList members;
  fields(members);
  if (!writer.options().sortedKeys) return detail::writeMembers(writer, members, nullptr);
  static const Immortal<std::vector<uint32_t>> order(detail::keyOrder(members));
  // A record that broke the rule above still comes out whole and sorted.
  if (order->size() != members.size()) {
    const std::vector<uint32_t> own = detail::keyOrder(members);
    return detail::writeMembers(writer, members, &own);
  }
  return detail::writeMembers(writer, members, &*order);
}

// ---- Records from one field list --------------------------------------------

namespace detail {

// The keys a field list names, in order.
class KeyList {
 public:
  template <class T>
  void required(std::string_view key, const T&) {
    keys_.push_back(key);
  }
  template <class T>
  void optional(std::string_view key, const T&) {
    keys_.push_back(key);
  }
  template <class T>
  void defaulted(std::string_view key, const T&) {
    keys_.push_back(key);
  }
  std::vector<std::string_view> take() { return std::move(keys_); }

 private:
  std::vector<std::string_view> keys_;
};

// The keys of Codec<Record>::fields, collected on first use.
template <class Record>
const std::vector<std::string_view>& recordKeys() {
  static const Immortal<std::vector<std::string_view>> keys([] {
    KeyList list;
    const Record record{};
    Codec<Record>::fields(list, record);
    return list.take();
  }());
  return *keys;
}

// Finds the member of `object` under each of `keys`, the last one of a key
// given twice, in one pass over the members; `located` gets one entry per key.
void locateMembers(View object, const std::vector<std::string_view>& keys,
                   std::optional<View>* located);

// Equality of one field: texts by canonical equivalence (within optionals,
// lists and map keys too), everything else by its own ==.
bool sameText(std::string_view a, std::string_view b);
inline bool sameField(const std::string& a, const std::string& b) { return sameText(a, b); }
template <class T>
bool sameField(const T& a, const T& b) {
  return a == b;
}
template <class T>
bool sameField(const std::optional<T>& a, const std::optional<T>& b) {
  return a.has_value() == b.has_value() && (!a || sameField(*a, *b));
}
template <class T>
bool sameField(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!sameField(a[i], b[i])) return false;
  }
  return true;
}
// Maps whose keys are unique and ordered under the same rule compare entry
// by entry in their order.
template <class T, class Less, class Alloc>
bool sameField(const std::map<std::string, T, Less, Alloc>& a,
               const std::map<std::string, T, Less, Alloc>& b) {
  if (a.size() != b.size()) return false;
  auto x = a.begin();
  for (auto y = b.begin(); y != b.end(); ++x, ++y) {
    if (!sameText(x->first, y->first) || !sameField(x->second, y->second)) return false;
  }
  return true;
}

// A field of one record, with the equality of its type.
struct FieldRef {
  const void* value;
  bool (*same)(const void*, const void*);
};

template <class T>
bool sameErased(const void* a, const void* b) {
  return sameField(*static_cast<const T*>(a), *static_cast<const T*>(b));
}

class FieldRefs {
 public:
  template <class T>
  void required(std::string_view, const T& value) {
    fields_.push(FieldRef{&value, &sameErased<T>});
  }
  template <class T>
  void optional(std::string_view key, const T& value) {
    required(key, value);
  }
  template <class T>
  void defaulted(std::string_view key, const T& value) {
    required(key, value);
  }
  size_t size() const { return fields_.size(); }
  const FieldRef& operator[](size_t i) const { return fields_[i]; }

 private:
  SmallList<FieldRef> fields_;
};

}  // namespace detail

// Reads a record through Codec<Record>::fields into `record`, a fresh one:
// each key looked up once in a single pass over the object, then the fields
// read in list order, so the first failing key is the first in the list.
// Returns the error when reading fails (`record` is then partly read).
template <class Record>
[[nodiscard]] std::optional<Error> decodeRecordInto(View value, const DecodeOptions& options,
                                                    Record& record) {
  if (!value.isObject()) return ObjectReader(value, options).error();
  const std::vector<std::string_view>& keys = detail::recordKeys<Record>();
  constexpr size_t kInline = 32;
  std::array<std::optional<View>, kInline> inlineSlots;
  std::vector<std::optional<View>> heapSlots;
  std::optional<View>* located = inlineSlots.data();
  if (keys.size() > kInline) {
    heapSlots.resize(keys.size());
    located = heapSlots.data();
  }
  detail::locateMembers(value, keys, located);
  ObjectReader in(value, options, located);
  Codec<Record>::fields(in, record);
  if (!in.ok()) return in.error();
  return std::nullopt;
}

// The same, as a new record or the error.
template <class Record>
Outcome<Record> decodeRecord(View value, const DecodeOptions& options) {
  Record record{};
  if (std::optional<Error> error = decodeRecordInto(value, options, record)) return *error;
  return record;
}

// True when every field that Codec<Record>::fields names is equal in `a` and
// `b` (texts by canonical equivalence).
template <class Record>
bool fieldsEqual(const Record& a, const Record& b) {
  detail::FieldRefs x, y;
  Codec<Record>::fields(x, a);
  Codec<Record>::fields(y, b);
  for (size_t i = 0; i < x.size(); ++i) {
    if (!x[i].same(x[i].value, y[i].value)) return false;
  }
  return true;
}

// The codec of a record with a field list; see the file comment.
template <class Record>
struct RecordCodec {
  static Value encode(const Record& record, const EncodeOptions& options) {
    ObjectWriter out(options);
    Codec<Record>::fields(out, record);
    return out.take();
  }
  static bool write(Writer& writer, const Record& record) {
    return writeRecord<Record>(writer, [&](auto& io) { Codec<Record>::fields(io, record); });
  }
  static Outcome<Record> decode(View value, const DecodeOptions& options) {
    return decodeRecord<Record>(value, options);
  }
};

// ---- Codecs of the base types -------------------------------------------------

namespace detail {
Outcome<double> decodeDouble(View value, const DecodeOptions& options);
Outcome<int64_t> decodeInt64(View value);
Outcome<uint64_t> decodeUInt64(View value);
Outcome<Date> decodeDate(View value, const DecodeOptions& options);
Value encodeDate(Date date, const EncodeOptions& options);
Error typeMismatch(const char* expected, View found);
// [a, b], as the geometry codecs write it.
bool writePair(Writer& writer, double a, double b);
// The members of an object with a key given twice kept once, the later
// value at the place of the first (the order parse() gives them).
std::vector<std::pair<std::string_view, View>> uniqueMembers(View object);

}  // namespace detail

template <>
struct Codec<bool> {
  static Value encode(bool value, const EncodeOptions&) { return value; }
  static bool write(Writer& writer, bool value) {
    writer.boolean(value);
    return true;
  }
  // Only true and false: numbers never read as booleans.
  static Outcome<bool> decode(View value, const DecodeOptions&) {
    if (const std::optional<bool> b = value.asBool()) return *b;
    return detail::typeMismatch("a boolean", value);
  }
};

// Whole numbers: an integer in range, or a double with no fractional part that
// fits (2.0 and 2e0 read as 2; 1.5 and 2^63 fail). An integer written beyond
// the range fails whatever double it is near: -9223372036854775809 is no
// int64_t, though its nearest double is -2^63.
template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static Value encode(T value, const EncodeOptions&) { return value; }
  static bool write(Writer& writer, T value) {
    if constexpr (std::is_unsigned_v<T>) {
      writer.integer(static_cast<uint64_t>(value));
    } else {
      writer.integer(static_cast<int64_t>(value));
    }
    return true;
  }
  static Outcome<T> decode(View value, const DecodeOptions&) {
    if constexpr (std::is_unsigned_v<T>) {
      Outcome<uint64_t> wide = detail::decodeUInt64(value);
      if (!wide.ok()) return wide.error();
      if (*wide > std::numeric_limits<T>::max()) return Error{"", "number out of range"};
      return static_cast<T>(*wide);
    } else {
      Outcome<int64_t> wide = detail::decodeInt64(value);
      if (!wide.ok()) return wide.error();
      if (*wide < std::numeric_limits<T>::min() || *wide > std::numeric_limits<T>::max()) {
        return Error{"", "number out of range"};
      }
      return static_cast<T>(*wide);
    }
  }
};

// Any number; with DecodeOptions::nonFinite, also the substitute strings.
// Non-finite values go into the tree as they are; write() refuses or
// substitutes them.
template <>
struct Codec<double> {
  static Value encode(double value, const EncodeOptions&) { return value; }
  static bool write(Writer& writer, double value) { return writer.number(value); }
  static Outcome<double> decode(View value, const DecodeOptions& options) {
    if (const std::optional<double> number = value.asDouble()) return *number;
    return detail::decodeDouble(value, options);
  }
};

template <>
struct Codec<std::string> {
  static Value encode(const std::string& value, const EncodeOptions&) { return value; }
  static bool write(Writer& writer, const std::string& value) { return writer.string(value); }
  static Outcome<std::string> decode(View value, const DecodeOptions&) {
    if (const std::optional<std::string_view> text = value.asString()) return std::string(*text);
    return detail::typeMismatch("a string", value);
  }
};

template <>
struct Codec<Value> {
  static Value encode(const Value& value, const EncodeOptions&) { return value; }
  static bool write(Writer& writer, const Value& value) { return writer.tree(value); }
  static Outcome<Value> decode(View value, const DecodeOptions&) { return value.toValue(); }
};

namespace detail {
// The first two elements of an array when both are numbers; absent
// otherwise (the codecs then work out the error). Inline: documents hold
// points by the thousand.
[[nodiscard]] inline std::optional<std::pair<double, double>> numberPair(View value) {
  View::Elements elements = value.elements();
  auto it = elements.begin();
  if (!(it != elements.end())) return std::nullopt;
  const std::optional<double> a = (*it).asDouble();
  if (!a || !(++it != elements.end())) return std::nullopt;
  const std::optional<double> b = (*it).asDouble();
  if (!b) return std::nullopt;
  return std::make_pair(*a, *b);
}
}  // namespace detail

// [x, y]; further elements are ignored, fewer fail.
template <>
struct Codec<Point> {
  static Value encode(const Point& p, const EncodeOptions&) { return Value::array({p.x, p.y}); }
  static bool write(Writer& writer, const Point& p) { return detail::writePair(writer, p.x, p.y); }
  static Outcome<Point> decode(View value, const DecodeOptions& options) {
    if (const auto pair = detail::numberPair(value)) return Point{pair->first, pair->second};
    return decodeOther(value, options);
  }
  static Outcome<Point> decodeOther(View value, const DecodeOptions& options);
};

// [width, height].
template <>
struct Codec<Size> {
  static Value encode(const Size& s, const EncodeOptions&) {
    return Value::array({s.width, s.height});
  }
  static bool write(Writer& writer, const Size& s) {
    return detail::writePair(writer, s.width, s.height);
  }
  static Outcome<Size> decode(View value, const DecodeOptions& options) {
    if (const auto pair = detail::numberPair(value)) return Size{pair->first, pair->second};
    return decodeOther(value, options);
  }
  static Outcome<Size> decodeOther(View value, const DecodeOptions& options);
};

// [[x, y], [width, height]], the stored origin and size (not standardised).
template <>
struct Codec<Rect> {
  static Value encode(const Rect& r, const EncodeOptions& options) {
    return Value::array(
        {Codec<Point>::encode(r.origin, options), Codec<Size>::encode(r.size, options)});
  }
  static bool write(Writer& writer, const Rect& r);
  static Outcome<Rect> decode(View value, const DecodeOptions& options);
};

// The upper-case text form; read in either case.
template <>
struct Codec<Uuid> {
  static Value encode(const Uuid& id, const EncodeOptions&) { return id.string(); }
  static bool write(Writer& writer, const Uuid& id) {
    const std::array<char, 36> text = id.chars();
    writer.plainString(std::string_view(text.data(), text.size()));
    return true;
  }
  static Outcome<Uuid> decode(View value, const DecodeOptions& options);
};

// In the caller's date strategy. A date that cannot be written as ISO 8601
// text (not finite, year outside 1...9999) goes in as NaN and fails write().
template <>
struct Codec<Date> {
  static Value encode(const Date& date, const EncodeOptions& options) {
    return detail::encodeDate(date, options);
  }
  static Outcome<Date> decode(View value, const DecodeOptions& options) {
    return detail::decodeDate(value, options);
  }
};

// Arrays; an element failure names its index ("[2]").
template <class T>
struct Codec<std::vector<T>> {
  static Value encode(const std::vector<T>& values, const EncodeOptions& options) {
    Value::Array array;
    array.reserve(values.size());
    for (const T& v : values) array.push_back(Codec<T>::encode(v, options));
    return Value(std::move(array));
  }
  static bool write(Writer& writer, const std::vector<T>& values) {
    return writer.array(values, [](Writer& w, const T& v) { return writeValue(w, v); });
  }
  static Outcome<std::vector<T>> decode(View value, const DecodeOptions& options) {
    if (!value.isArray()) return detail::typeMismatch("an array", value);
    std::vector<T> out;
    out.reserve(value.size());
    size_t index = 0;
    for (View element : value.elements()) {
      Outcome<T> item = detail::decodeView<T>(element, options);
      if (!item.ok()) {
        return Error{joinPath(indexPath(index), item.error().path), item.error().message};
      }
      out.push_back(std::move(item).value());
      ++index;
    }
    return out;
  }
};

// Objects keyed by text, as for settings and tables keyed by name. Written in
// the map's order (unless keys are sorted); a member failure names its key.
// Keys the comparator finds equal keep the later value, as repeated keys do.
template <class T, class Cmp, class Alloc>
struct Codec<std::map<std::string, T, Cmp, Alloc>> {
  using Map = std::map<std::string, T, Cmp, Alloc>;
  static Value encode(const Map& values, const EncodeOptions& options) {
    Value::Object members;
    members.reserve(values.size());
    for (const auto& [key, v] : values) members.emplace_back(key, Codec<T>::encode(v, options));
    return Value(std::move(members));
  }
  static Outcome<Map> decode(View value, const DecodeOptions& options) {
    if (!value.isObject()) return detail::typeMismatch("an object", value);
    Map out;
    for (const auto& [key, member] : detail::uniqueMembers(value)) {
      Outcome<T> item = detail::decodeView<T>(member, options);
      if (!item.ok()) return Error{joinPath(key, item.error().path), item.error().message};
      out.insert_or_assign(std::string(key), std::move(item).value());
    }
    return out;
  }
};

// An optional inside an array or map: null reads as absent, absent writes null.
template <class T>
struct Codec<std::optional<T>> {
  static Value encode(const std::optional<T>& value, const EncodeOptions& options) {
    return value ? Codec<T>::encode(*value, options) : Value();
  }
  static bool write(Writer& writer, const std::optional<T>& value) {
    if (!value) {
      writer.null();
      return true;
    }
    return writeValue(writer, *value);
  }
  static Outcome<std::optional<T>> decode(View value, const DecodeOptions& options) {
    if (value.isNull()) return std::optional<T>();
    Outcome<T> inner = detail::decodeView<T>(value, options);
    if (!inner.ok()) return inner.error();
    return std::optional<T>(std::move(inner).value());
  }
};

}  // namespace tracemark::Json
