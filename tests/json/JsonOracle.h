// The JSON reader the library had before it read with simdjson: nlohmann's
// ordered parser behind the same depth scan and error wording. It stays here,
// outside the library, as the oracle that tests, the differential fuzz target
// and the baseline benchmarks hold the library's reader against, with
// conversions between its trees and Json::Value.
//
// Its one known fault: nlohmann takes a NUL byte where a token would start as
// the end of the text, so "[1]" followed by a NUL and anything at all reads
// as [1]. The library refuses such text.
#pragma once

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "TracemarkCore/json/Json.h"

namespace tracemark::JsonOracle {

using Tree = nlohmann::ordered_json;

// The old reader's answer for `bytes`: the tree, or the error it gave.
inline Outcome<Tree> parse(std::string_view bytes) {
  // The depth scan and the UTF-8 check are the library's still: the same code
  // the old reader ran before nlohmann's parser and after its refusals.
  if (const auto at = Json::detail::tooDeepAt(bytes)) {
    return Error{"", "nesting deeper than " + std::to_string(Json::maxDepth) + " levels at byte " +
                         std::to_string(*at)};
  }
  try {
    return Tree::parse(bytes.begin(), bytes.end());
  } catch (const nlohmann::json::parse_error& e) {
    if (const auto bad = Json::detail::firstInvalidUtf8(bytes)) {
      return Error{"", "invalid UTF-8 at byte " + std::to_string(*bad)};
    }
    const size_t at = e.byte > 0 ? e.byte - 1 : 0;
    return Error{"", "malformed JSON at byte " + std::to_string(at)};
  } catch (const nlohmann::json::exception&) {
    return Error{"", "number out of range"};
  }
}

// The same value as a Json::Value (nlohmann's unsigned kind becomes an
// integer where it fits, as the library reads it).
inline Json::Value toValue(const Tree& tree) {
  switch (tree.type()) {
    case Tree::value_t::object: {
      Json::Value::Object members;
      for (const auto& [key, value] : tree.items()) members.emplace_back(key, toValue(value));
      return Json::Value(std::move(members));
    }
    case Tree::value_t::array: {
      Json::Value::Array elements;
      for (const Tree& element : tree) elements.push_back(toValue(element));
      return Json::Value(std::move(elements));
    }
    case Tree::value_t::boolean:
      return tree.get<bool>();
    case Tree::value_t::number_integer:
      return tree.get<int64_t>();
    case Tree::value_t::number_unsigned: {
      const uint64_t v = tree.get<uint64_t>();
      if (v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return static_cast<int64_t>(v);
      }
      return v;
    }
    case Tree::value_t::number_float:
      return tree.get<double>();
    case Tree::value_t::string:
      return tree.get<std::string>();
    default:
      return Json::Value();
  }
}

// The same value as an nlohmann tree.
inline Tree fromValue(const Json::Value& value) {
  switch (value.kind()) {
    case Json::Value::Kind::object: {
      Tree out = Tree::object();
      for (const auto& [key, member] : *value.asObject()) out[key] = fromValue(member);
      return out;
    }
    case Json::Value::Kind::array: {
      Tree out = Tree::array();
      for (const Json::Value& element : *value.asArray()) out.push_back(fromValue(element));
      return out;
    }
    case Json::Value::Kind::boolean:
      return *value.asBool();
    case Json::Value::Kind::integer:
      return *value.asInt64();
    case Json::Value::Kind::unsignedInteger:
      return *value.asUInt64();
    case Json::Value::Kind::floating:
      return *value.asDouble();
    case Json::Value::Kind::string:
      return *value.asString();
    case Json::Value::Kind::null:
      break;
  }
  return nullptr;
}

}  // namespace tracemark::JsonOracle
