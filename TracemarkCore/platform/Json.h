// The JSON layer under every record: a parser with a nesting cap that refuses
// invalid UTF-8, a writer whose bytes follow the platform encoder's rules
// (compact or pretty, keys in given order or sorted, "\/" or "/", numbers in
// shortest round-trip form), and typed codecs that read with the platform
// decoder's strictness and report the first failing key.
//
// Records plug in by specialising `Json::Codec<T>` with
//   static Tree encode(const T&, const EncodeOptions&);
//   static Outcome<T> decode(const Tree&, const DecodeOptions&);
// and usually build on ObjectReader / ObjectWriter below. A codec written
// often may also have
//   static bool write(Writer&, const T&);
// which puts the same text straight into the output, without a tree; encode()
// of whole texts then takes that way.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "TracemarkCore/platform/Date.h"
#include "TracemarkCore/platform/Geometry.h"
#include "TracemarkCore/platform/Outcome.h"
#include "TracemarkCore/platform/Uuid.h"

namespace tracemark::Json {

// A parsed document: keeps integers, unsigned integers and doubles apart,
// booleans apart from numbers, and object keys in the order read (a repeated
// key keeps the later value at the place of the first).
using Tree = nlohmann::ordered_json;

// Deepest nesting of arrays and objects that parse() accepts.
inline constexpr int maxDepth = 512;

// How dates travel. `referenceSeconds` is the platform's default: a number of
// seconds since 2001-01-01T00:00:00Z. `iso8601` is internet date-time in UTC
// with "Z" and whole seconds.
enum class DateStrategy { referenceSeconds, iso8601, secondsSince1970, millisecondsSince1970 };

// Strings that stand in for non-finite numbers, when the caller admits them.
struct NonFiniteStrings {
  std::string positiveInfinity;
  std::string negativeInfinity;
  std::string nan;
};

// The caller's encoder settings. The defaults are the platform encoder's:
// compact, keys in the order given, "/" escaped, dates as reference seconds,
// non-finite numbers refused.
struct EncodeOptions {
  bool pretty = false;
  bool sortedKeys = false;    // by UTF-8 bytes, at every level
  bool escapeSlashes = true;  // "/" written as "\/"
  DateStrategy dates = DateStrategy::referenceSeconds;
  std::optional<NonFiniteStrings> nonFinite;  // absent: a non-finite number fails encoding
};

// The caller's decoder settings.
struct DecodeOptions {
  DateStrategy dates = DateStrategy::referenceSeconds;
  std::optional<NonFiniteStrings> nonFinite;  // these strings read as numbers in number fields
};

// Parses UTF-8 JSON text (one value, surrounding white space allowed). Fails
// with an error, never an exception or a crash, on malformed text, invalid
// UTF-8 anywhere in it, an unpaired surrogate escape ("\ud800"), a number
// beyond the double range, or nesting deeper than maxDepth. Strings in the
// tree are therefore always valid UTF-8.
Outcome<Tree> parse(std::string_view bytes);

// Writes a tree. Fails, naming the path of the value, on a non-finite number
// (unless `options.nonFinite` substitutes a string), on a string or key that
// is not valid UTF-8, and on nesting deeper than maxDepth. Integers print as
// integers; doubles in shortest round-trip form without a trailing ".0",
// in decimal from 1e-4 up to 2^54 and exponential outside (1.0 -> "1",
// 100000.0 -> "100000", 1e-05 -> "1e-05", 1e20 -> "1e+20", -0.0 -> "-0").
// Strings escape '"', '\\', the controls ("\n" or "\u001f") and, when asked,
// "/"; everything else, non-ASCII included, is copied as it is. Pretty output
// indents by two spaces with " : " after keys; empty containers print as "[]"
// and "{}".
Outcome<std::string> write(const Tree& tree, const EncodeOptions& options);

// Writes JSON text piece by piece into a string, with exactly the bytes that
// write() gives for the same values as a tree: write() itself runs on it, and
// codecs use it to go straight to text. A call that can fail returns false
// with error() saying why; the output is then partial and only fit to drop.
// Containers go open, then element() or key() before each entry, then close.
class Writer {
 public:
  Writer(std::string& out, const EncodeOptions& options) : out_(out), options_(options) {}

  const EncodeOptions& options() const { return options_; }

  void null() { out_.append("null"); }
  void boolean(bool v) { out_.append(v ? "true" : "false"); }
  void integer(int64_t v);
  void integer(uint64_t v);
  // Fails on a non-finite number unless the options substitute a string.
  bool number(double v);
  // Fails on text that is not valid UTF-8 ("invalid UTF-8 in string").
  bool string(std::string_view text);
  // Text known to need no escaping and to be valid UTF-8 (hex digits,
  // names), quoted as it is.
  void plainString(std::string_view text) {
    out_.push_back('"');
    out_.append(text);
    out_.push_back('"');
  }
  // A whole tree; fails as write() does, with the path inside `value`.
  bool tree(const Tree& value);

  // Fails when the container would nest deeper than maxDepth.
  bool openArray() { return open('['); }
  void element() {
    if (!first_) out_.push_back(',');
    first_ = false;
    if (options_.pretty) newline(depth_);
  }
  void closeArray() { close(']'); }
  // A whole array: each of `elements` put out by write(*this, element); a
  // failure names the element's index in its path.
  template <class Elements, class Write>
  bool array(const Elements& elements, Write write);

  bool openObject() { return open('{'); }
  // The separator, the quoted key and the colon; fails on a key that is not
  // valid UTF-8 ("invalid UTF-8 in key").
  bool key(std::string_view key);
  void closeObject() { close('}'); }
  // A whole object from `members`, pairs of a key and a value with no key
  // twice: in the byte order of the keys when the options sort them, else as
  // given; each value put out by write(*this, value).
  template <class Members, class Write>
  bool object(const Members& members, Write write);

  // Records a failure here and returns false.
  bool fail(std::string message);
  // Prefixes the path of the failure just recorded with the place of the
  // member or element it happened in ("tail", "[2]"); returns false.
  bool failInside(std::string_view segment);
  Error takeError() { return std::move(error_); }

 private:
  bool open(char bracket);
  void close(char bracket);
  void newline(int depth);
  bool quoted(std::string_view text);

  std::string& out_;
  const EncodeOptions& options_;
  Error error_;
  int depth_ = 0;
  // No entry yet in the innermost open container. Closing a container makes
  // it an entry of the one around it, so no stack of these is needed.
  bool first_ = true;
};

// The JSON type name of a value ("object", "array", "string", "number",
// "boolean", "null"), for error messages.
const char* typeName(const Tree& value);

// The error path of a member or element nested under `parent`:
// join("items", "[3].tail") == "items[3].tail", join("", "x") == "x".
std::string joinPath(std::string_view parent, std::string_view child);

// "[index]".
std::string indexPath(size_t index);

template <class Elements, class Write>
bool Writer::array(const Elements& elements, Write write) {
  if (!openArray()) return false;
  for (size_t i = 0; i < elements.size(); ++i) {
    element();
    if (!write(*this, elements[i])) return failInside(indexPath(i));
  }
  closeArray();
  return true;
}

template <class Members, class Write>
bool Writer::object(const Members& members, Write write) {
  if (!openObject()) return false;
  const auto member = [&](const auto& m) {
    return key(m.first) && (write(*this, m.second) || failInside(m.first));
  };
  if (!options_.sortedKeys) {
    for (const auto& m : members) {
      if (!member(m)) return false;
    }
  } else {
    std::vector<const typename Members::value_type*> order;
    order.reserve(members.size());
    for (const auto& m : members) order.push_back(&m);
    // std::string compares its chars as unsigned bytes, so this is UTF-8 order.
    std::sort(order.begin(), order.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    for (const auto* m : order) {
      if (!member(*m)) return false;
    }
  }
  closeObject();
  return true;
}

// Specialised per type; see the file comment.
template <class T, class Enable = void>
struct Codec;

// ---- Encoding and decoding whole texts --------------------------------------

template <class T>
Tree toTree(const T& value, const EncodeOptions& options) {
  return Codec<T>::encode(value, options);
}

template <class T>
Outcome<T> fromTree(const Tree& tree, const DecodeOptions& options) {
  return Codec<T>::decode(tree, options);
}

namespace detail {
// An empty output string sized for what the last document written needed.
std::string outputBuffer();
// Notes the size of a finished document for the next outputBuffer().
void noteOutputSize(size_t size);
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

// The text of write(toTree(value, options), options), or its error.
template <class T>
Outcome<std::string> encode(const T& value, const EncodeOptions& options) {
  std::string out = detail::outputBuffer();
  Writer writer(out, options);
  if (!writeValue(writer, value)) return writer.takeError();
  detail::noteOutputSize(out.size());
  return out;
}

template <class T>
Outcome<T> decode(std::string_view bytes, const DecodeOptions& options) {
  Outcome<Tree> tree = parse(bytes);
  if (!tree.ok()) return tree.error();
  return Codec<T>::decode(*tree, options);
}

// ---- Reading objects ------------------------------------------------------------

// Reads the members of one object in the caller's order, stopping at the first
// failure: after one failure every further read is skipped and error() names
// that first key. Construct it on a value that may not be an object; the
// first read then fails with "expected an object".
class ObjectReader {
 public:
  ObjectReader(const Tree& value, const DecodeOptions& options) : value_(value), options_(options) {
    if (!value.is_object()) {
      error_ = Error{"", std::string("expected an object, found ") + typeName(value)};
    }
  }

  // The member under `key` when present (null included); nullptr otherwise.
  const Tree* find(std::string_view key) const {
    if (!value_.is_object()) return nullptr;
    auto it = value_.find(key);
    return it == value_.end() ? nullptr : &*it;
  }

  // True when `key` is present and not null.
  bool has(std::string_view key) const {
    const Tree* member = find(key);
    return member != nullptr && !member->is_null();
  }

  // Reads a required member: missing or null fails ("missing key").
  template <class T>
  void required(std::string_view key, T& out) {
    if (error_) return;
    const Tree* member = find(key);
    if (member == nullptr || member->is_null()) {
      fail(key, "missing key");
      return;
    }
    read(key, *member, out);
  }

  // Reads an optional member: missing or null reads as absent.
  template <class T>
  void optional(std::string_view key, std::optional<T>& out) {
    if (error_) return;
    const Tree* member = find(key);
    if (member == nullptr || member->is_null()) {
      out.reset();
      return;
    }
    T value{};
    if (read(key, *member, value)) out = std::move(value);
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
  template <class T>
  bool read(std::string_view key, const Tree& member, T& out) {
    Outcome<T> result = Codec<T>::decode(member, options_);
    if (!result.ok()) {
      fail(key, result.error().message, result.error().path);
      return false;
    }
    out = std::move(result).value();
    return true;
  }

  const Tree& value_;
  const DecodeOptions& options_;
  std::optional<Error> error_;
};

// ---- Writing objects --------------------------------------------------------

// Builds one object with its keys in the order handed in. Keys are appended
// without a lookup, so a record hands each key once.
class ObjectWriter {
 public:
  explicit ObjectWriter(const EncodeOptions& options) : options_(options), tree_(Tree::object()) {}

  // Writes a member whatever its value.
  template <class T>
  void required(std::string_view key, const T& value) {
    tree_.get_ref<Tree::object_t&>().emplace_back(std::string(key),
                                                  Codec<T>::encode(value, options_));
  }

  // Writes a member only when present; an absent value leaves no key.
  template <class T>
  void optional(std::string_view key, const std::optional<T>& value) {
    if (value) required(key, *value);
  }

  void raw(std::string_view key, Tree value) { tree_[std::string(key)] = std::move(value); }

  const EncodeOptions& options() const { return options_; }
  Tree take() { return std::move(tree_); }

 private:
  const EncodeOptions& options_;
  Tree tree_;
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

// Collects a record's members in the order its fields function names them,
// absent optionals included, so that the list is the same on every call.
// Records have a few dozen keys at most; more spill to the heap.
class MemberList {
 public:
  template <class T>
  void required(std::string_view key, const T& value) {
    add(Member{key, &value, &writeErased<T>});
  }
  template <class T>
  void optional(std::string_view key, const std::optional<T>& value) {
    add(Member{key, value ? &*value : nullptr, &writeErased<T>});
  }
  // Only the address of a value is kept until the record is written, so a
  // temporary would be gone by then.
  template <class T>
  void required(std::string_view key, const T&& value) = delete;
  template <class T>
  void optional(std::string_view key, const std::optional<T>&& value) = delete;

  size_t size() const { return count_; }
  const Member& operator[](size_t i) const {
    return i < kInline ? inline_[i] : spill_[i - kInline];
  }

 private:
  static constexpr size_t kInline = 32;

  void add(const Member& member) {
    if (count_ < kInline) {
      inline_[count_] = member;
    } else {
      spill_.push_back(member);
    }
    ++count_;
  }

  std::array<Member, kInline> inline_;
  std::vector<Member> spill_;
  size_t count_ = 0;
};

// The positions of `members` in key order (by UTF-8 bytes, as write() sorts).
std::vector<uint32_t> keyOrder(const MemberList& members);

// Writes the collected members as one object, in `order` when given.
bool writeMembers(Writer& writer, const MemberList& members, const std::vector<uint32_t>* order);

}  // namespace detail

// Writes a record straight to text, with the bytes of the tree that an
// ObjectWriter would build from the same calls. `fields(io)` calls
// io.required(key, value) and io.optional(key, value) as it would on an
// ObjectWriter, with values that outlive the call (the record's fields), and
// names the same keys in the same order every time, present or not: with
// sorted keys the order is worked out once per `Record` type and reused.
template <class Record, class Fields>
bool writeRecord(Writer& writer, Fields&& fields) {
  detail::MemberList members;
  fields(members);
  if (!writer.options().sortedKeys) return detail::writeMembers(writer, members, nullptr);
  static const std::vector<uint32_t> order = detail::keyOrder(members);
  // A record that broke the rule above still comes out whole and sorted.
  if (order.size() != members.size()) {
    const std::vector<uint32_t> own = detail::keyOrder(members);
    return detail::writeMembers(writer, members, &own);
  }
  return detail::writeMembers(writer, members, &order);
}

// ---- Codecs of the base types -------------------------------------------------

namespace detail {
Outcome<double> decodeDouble(const Tree& value, const DecodeOptions& options);
Outcome<int64_t> decodeInt64(const Tree& value);
Outcome<uint64_t> decodeUInt64(const Tree& value);
Outcome<Date> decodeDate(const Tree& value, const DecodeOptions& options);
Tree encodeDate(Date date, const EncodeOptions& options);
Error typeMismatch(const char* expected, const Tree& found);
// [a, b], as the geometry codecs write it.
bool writePair(Writer& writer, double a, double b);

}  // namespace detail

template <>
struct Codec<bool> {
  static Tree encode(bool value, const EncodeOptions&) { return value; }
  static bool write(Writer& writer, bool value) {
    writer.boolean(value);
    return true;
  }
  // Only true and false: numbers never read as booleans.
  static Outcome<bool> decode(const Tree& value, const DecodeOptions&) {
    if (!value.is_boolean()) return detail::typeMismatch("a boolean", value);
    return value.get<bool>();
  }
};

// Whole numbers: an integer in range, or a double with no fractional part that
// fits (2.0 reads as 2; 1.5 and 2^63 fail).
template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static Tree encode(T value, const EncodeOptions&) { return value; }
  static bool write(Writer& writer, T value) {
    if constexpr (std::is_unsigned_v<T>) {
      writer.integer(static_cast<uint64_t>(value));
    } else {
      writer.integer(static_cast<int64_t>(value));
    }
    return true;
  }
  static Outcome<T> decode(const Tree& value, const DecodeOptions&) {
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
  static Tree encode(double value, const EncodeOptions&) { return value; }
  static bool write(Writer& writer, double value) { return writer.number(value); }
  static Outcome<double> decode(const Tree& value, const DecodeOptions& options) {
    return detail::decodeDouble(value, options);
  }
};

template <>
struct Codec<std::string> {
  static Tree encode(const std::string& value, const EncodeOptions&) { return value; }
  static bool write(Writer& writer, const std::string& value) { return writer.string(value); }
  static Outcome<std::string> decode(const Tree& value, const DecodeOptions&) {
    if (!value.is_string()) return detail::typeMismatch("a string", value);
    return value.get<std::string>();
  }
};

template <>
struct Codec<Tree> {
  static Tree encode(const Tree& value, const EncodeOptions&) { return value; }
  static bool write(Writer& writer, const Tree& value) { return writer.tree(value); }
  static Outcome<Tree> decode(const Tree& value, const DecodeOptions&) { return value; }
};

// [x, y]; further elements are ignored, fewer fail.
template <>
struct Codec<Point> {
  static Tree encode(const Point& p, const EncodeOptions&) { return Tree::array({p.x, p.y}); }
  static bool write(Writer& writer, const Point& p) { return detail::writePair(writer, p.x, p.y); }
  static Outcome<Point> decode(const Tree& value, const DecodeOptions& options);
};

// [width, height].
template <>
struct Codec<Size> {
  static Tree encode(const Size& s, const EncodeOptions&) {
    return Tree::array({s.width, s.height});
  }
  static bool write(Writer& writer, const Size& s) {
    return detail::writePair(writer, s.width, s.height);
  }
  static Outcome<Size> decode(const Tree& value, const DecodeOptions& options);
};

// [[x, y], [width, height]], the stored origin and size (not standardised).
template <>
struct Codec<Rect> {
  static Tree encode(const Rect& r, const EncodeOptions& options) {
    return Tree::array(
        {Codec<Point>::encode(r.origin, options), Codec<Size>::encode(r.size, options)});
  }
  static bool write(Writer& writer, const Rect& r);
  static Outcome<Rect> decode(const Tree& value, const DecodeOptions& options);
};

// The upper-case text form; read in either case.
template <>
struct Codec<Uuid> {
  static Tree encode(const Uuid& id, const EncodeOptions&) { return id.string(); }
  static bool write(Writer& writer, const Uuid& id) {
    const std::array<char, 36> text = id.chars();
    writer.plainString(std::string_view(text.data(), text.size()));
    return true;
  }
  static Outcome<Uuid> decode(const Tree& value, const DecodeOptions& options);
};

// In the caller's date strategy. A date that cannot be written as ISO 8601
// text (not finite, year outside 1...9999) goes in as NaN and fails write().
template <>
struct Codec<Date> {
  static Tree encode(const Date& date, const EncodeOptions& options) {
    return detail::encodeDate(date, options);
  }
  static Outcome<Date> decode(const Tree& value, const DecodeOptions& options) {
    return detail::decodeDate(value, options);
  }
};

// Arrays; an element failure names its index ("[2]").
template <class T>
struct Codec<std::vector<T>> {
  static Tree encode(const std::vector<T>& values, const EncodeOptions& options) {
    Tree array = Tree::array();
    for (const T& v : values) array.push_back(Codec<T>::encode(v, options));
    return array;
  }
  static bool write(Writer& writer, const std::vector<T>& values) {
    return writer.array(values, [](Writer& w, const T& v) { return writeValue(w, v); });
  }
  static Outcome<std::vector<T>> decode(const Tree& value, const DecodeOptions& options) {
    if (!value.is_array()) return detail::typeMismatch("an array", value);
    std::vector<T> out;
    out.reserve(value.size());
    size_t index = 0;
    for (const Tree& element : value) {
      Outcome<T> item = Codec<T>::decode(element, options);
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
  static Tree encode(const Map& values, const EncodeOptions& options) {
    Tree object = Tree::object();
    for (const auto& [key, v] : values) object[key] = Codec<T>::encode(v, options);
    return object;
  }
  static Outcome<Map> decode(const Tree& value, const DecodeOptions& options) {
    if (!value.is_object()) return detail::typeMismatch("an object", value);
    Map out;
    for (const auto& [key, member] : value.template get_ref<const Tree::object_t&>()) {
      Outcome<T> item = Codec<T>::decode(member, options);
      if (!item.ok()) return Error{joinPath(key, item.error().path), item.error().message};
      out.insert_or_assign(key, std::move(item).value());
    }
    return out;
  }
};

// An optional inside an array or map: null reads as absent, absent writes null.
template <class T>
struct Codec<std::optional<T>> {
  static Tree encode(const std::optional<T>& value, const EncodeOptions& options) {
    return value ? Codec<T>::encode(*value, options) : Tree(nullptr);
  }
  static bool write(Writer& writer, const std::optional<T>& value) {
    if (!value) {
      writer.null();
      return true;
    }
    return writeValue(writer, *value);
  }
  static Outcome<std::optional<T>> decode(const Tree& value, const DecodeOptions& options) {
    if (value.is_null()) return std::optional<T>();
    Outcome<T> inner = Codec<T>::decode(value, options);
    if (!inner.ok()) return inner.error();
    return std::optional<T>(std::move(inner).value());
  }
};

}  // namespace tracemark::Json
