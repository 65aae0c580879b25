// Any JSON value, carried intact so that data this version does not
// understand (items of unknown kinds, shared records of newer peers) is
// written back as it was read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "TracemarkCore/json/Json.h"

namespace tracemark {

class JSONValue {
 public:
  enum class Case { boolean, number, string, array, object, null };

  using Array = std::vector<JSONValue>;
  // Keys are unique under canonical equivalence; entries keep the order in
  // which they were read or inserted, though no order is promised.
  using Object = std::vector<std::pair<std::string, JSONValue>>;

  JSONValue() = default;  // null
  static JSONValue null() { return JSONValue(); }
  static JSONValue boolean(bool value);
  static JSONValue number(double value);
  static JSONValue string(std::string value);
  static JSONValue array(Array elements);
  // Later entries replace earlier ones whose keys are canonically equivalent.
  static JSONValue object(Object entries);

  Case kind() const;
  bool isNull() const { return kind() == Case::null; }

  // Payload accessors; absent (nullptr) for the other cases.
  std::optional<bool> asBool() const;
  std::optional<double> asNumber() const;
  const Array* asArray() const;
  const Object* asObject() const;

  // The text of a `string`; absent for every other case.
  std::optional<std::string> asString() const;

  // For an `object`, the value under `key` (canonical key equality); absent
  // for a missing key and for every other case. {"a": null} gives null, not
  // absent. `key` is composed once, so the cost is that of the keys passed.
  std::optional<JSONValue> member(std::string_view key) const;

  // Same case and equal payloads: numbers as doubles (NaN equals nothing),
  // strings and keys under canonical equivalence, arrays position by
  // position, objects by key set. true never equals 1; null equals null.
  // Keys are matched in place while both objects hold them in one order and
  // through each side's keys composed once and sorted after that, so two
  // objects of k keys in different orders cost k log k key comparisons, at
  // every depth.
  static bool equals(const JSONValue& a, const JSONValue& b);
  friend bool operator==(const JSONValue& a, const JSONValue& b) { return equals(a, b); }

  // Conversions from a parsed value (held or viewed) and to a Json::Value.
  // Every number becomes a double (integers beyond 2^53 lose precision); a
  // key met twice keeps the later value.
  static JSONValue fromTree(Json::View tree);
  Json::Value toTree() const;
  // Writes the value as Json::write writes toTree(), without the tree.
  bool write(Json::Writer& writer) const;

 private:
  std::variant<std::monostate, bool, double, std::string, Array, Object> value_;
};

template <>
struct Json::Codec<JSONValue> {
  static Value encode(const JSONValue& value, const EncodeOptions&) { return value.toTree(); }
  static bool write(Writer& writer, const JSONValue& value) { return value.write(writer); }
  static Outcome<JSONValue> decode(View value, const DecodeOptions&) {
    return JSONValue::fromTree(value);
  }
};

}  // namespace tracemark
