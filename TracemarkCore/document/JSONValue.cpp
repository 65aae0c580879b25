#include "TracemarkCore/document/JSONValue.h"

#include <unordered_map>

#include "TracemarkCore/platform/Text.h"

namespace tracemark {
namespace {

// Folds entries whose keys are canonically equivalent into one: the later
// value at the place of the first.
void mergeEquivalentKeys(JSONValue::Object& entries) {
  if (entries.size() < 2) return;
  JSONValue::Object merged;
  merged.reserve(entries.size());  // no reallocation: the views below stay valid
  std::unordered_map<std::string_view, size_t, Text::CanonicalHash, Text::CanonicalEqual> places;
  places.reserve(entries.size());
  for (auto& entry : entries) {
    merged.push_back(std::move(entry));
    auto [place, inserted] = places.emplace(merged.back().first, merged.size() - 1);
    if (!inserted) {
      merged[place->second].second = std::move(merged.back().second);
      merged.pop_back();
    }
  }
  entries = std::move(merged);
}

const JSONValue::Object::value_type* findMember(const JSONValue::Object& entries,
                                                std::string_view key) {
  for (const auto& entry : entries) {
    if (Text::canonicallyEqual(entry.first, key)) return &entry;
  }
  return nullptr;
}

}  // namespace

JSONValue JSONValue::boolean(bool value) {
  JSONValue v;
  v.value_ = value;
  return v;
}

JSONValue JSONValue::number(double value) {
  JSONValue v;
  v.value_ = value;
  return v;
}

JSONValue JSONValue::string(std::string value) {
  JSONValue v;
  v.value_ = std::move(value);
  return v;
}

JSONValue JSONValue::array(Array elements) {
  JSONValue v;
  v.value_ = std::move(elements);
  return v;
}

JSONValue JSONValue::object(Object entries) {
  mergeEquivalentKeys(entries);
  JSONValue v;
  v.value_ = std::move(entries);
  return v;
}

JSONValue::Case JSONValue::kind() const {
  switch (value_.index()) {
    case 1:
      return Case::boolean;
    case 2:
      return Case::number;
    case 3:
      return Case::string;
    case 4:
      return Case::array;
    case 5:
      return Case::object;
    default:
      return Case::null;
  }
}

std::optional<bool> JSONValue::asBool() const {
  if (const bool* b = std::get_if<bool>(&value_)) return *b;
  return std::nullopt;
}

std::optional<double> JSONValue::asNumber() const {
  if (const double* d = std::get_if<double>(&value_)) return *d;
  return std::nullopt;
}

const JSONValue::Array* JSONValue::asArray() const { return std::get_if<Array>(&value_); }

const JSONValue::Object* JSONValue::asObject() const { return std::get_if<Object>(&value_); }

std::optional<std::string> JSONValue::asString() const {
  if (const std::string* s = std::get_if<std::string>(&value_)) return *s;
  return std::nullopt;
}

std::optional<JSONValue> JSONValue::member(std::string_view key) const {
  const Object* entries = asObject();
  if (entries == nullptr) return std::nullopt;
  const auto* entry = findMember(*entries, key);
  if (entry == nullptr) return std::nullopt;
  return entry->second;
}

bool JSONValue::equals(const JSONValue& a, const JSONValue& b) {
  if (a.value_.index() != b.value_.index()) return false;
  switch (a.kind()) {
    case Case::null:
      return true;
    case Case::boolean:
      return std::get<bool>(a.value_) == std::get<bool>(b.value_);
    case Case::number:
      return std::get<double>(a.value_) == std::get<double>(b.value_);
    case Case::string:
      return Text::canonicallyEqual(std::get<std::string>(a.value_),
                                    std::get<std::string>(b.value_));
    case Case::array: {
      const Array& x = std::get<Array>(a.value_);
      const Array& y = std::get<Array>(b.value_);
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        if (!equals(x[i], y[i])) return false;
      }
      return true;
    }
    case Case::object: {
      // Keys are unique under canonical equivalence on both sides, so equal
      // sizes and a match for every key of `a` mean equal key sets.
      const Object& x = std::get<Object>(a.value_);
      const Object& y = std::get<Object>(b.value_);
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        const auto* other = x[i].first == y[i].first ? &y[i] : findMember(y, x[i].first);
        if (other == nullptr || !equals(x[i].second, other->second)) return false;
      }
      return true;
    }
  }
  return false;
}

JSONValue JSONValue::fromTree(Json::View tree) {
  switch (tree.kind()) {
    case Json::Value::Kind::object: {
      // Keys read from text may repeat, and distinct keys may still be
      // canonically equivalent; object() folds both.
      Object entries;
      entries.reserve(tree.size());
      for (const auto& [key, value] : tree.members()) entries.emplace_back(key, fromTree(value));
      return object(std::move(entries));
    }
    case Json::Value::Kind::array: {
      Array elements;
      elements.reserve(tree.size());
      for (Json::View element : tree.elements()) elements.push_back(fromTree(element));
      return array(std::move(elements));
    }
    case Json::Value::Kind::boolean:
      return boolean(*tree.asBool());
    case Json::Value::Kind::integer:
    case Json::Value::Kind::unsignedInteger:
    case Json::Value::Kind::floating:
      return number(*tree.asDouble());
    case Json::Value::Kind::string:
      return string(std::string(*tree.asString()));
    case Json::Value::Kind::null:
      break;
  }
  return null();
}

Json::Value JSONValue::toTree() const {
  switch (kind()) {
    case Case::null:
      return Json::Value();
    case Case::boolean:
      return std::get<bool>(value_);
    case Case::number:
      return std::get<double>(value_);
    case Case::string:
      return std::get<std::string>(value_);
    case Case::array: {
      Json::Value::Array elements;
      elements.reserve(std::get<Array>(value_).size());
      for (const JSONValue& element : std::get<Array>(value_)) elements.push_back(element.toTree());
      return Json::Value(std::move(elements));
    }
    case Case::object: {
      Json::Value::Object members;
      members.reserve(std::get<Object>(value_).size());
      for (const auto& [key, value] : std::get<Object>(value_)) {
        members.emplace_back(key, value.toTree());
      }
      return Json::Value(std::move(members));
    }
  }
  return Json::Value();
}

bool JSONValue::write(Json::Writer& writer) const {
  const auto writeOne = [](Json::Writer& w, const JSONValue& v) { return v.write(w); };
  switch (kind()) {
    case Case::null:
      writer.null();
      return true;
    case Case::boolean:
      writer.boolean(std::get<bool>(value_));
      return true;
    case Case::number:
      return writer.number(std::get<double>(value_));
    case Case::string:
      return writer.string(std::get<std::string>(value_));
    case Case::array:
      return writer.array(std::get<Array>(value_), writeOne);
    case Case::object:
      // Keys are unique byte for byte (they are even under canonical
      // equivalence), as the writer needs them to be.
      return writer.object(std::get<Object>(value_), writeOne);
  }
  return true;
}

}  // namespace tracemark
