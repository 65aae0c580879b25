// The reader against the oracle: the same bytes through Json::parse and
// through the old nlohmann-based reader (tests/json/JsonOracle.h) must
// give the same value, kind for kind and bit for bit, or the same error,
// word for word. The one difference allowed is the oracle's known fault,
// named below. Typed reading must also answer the same straight from the
// parsed text as from the parsed value.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/json/Json.h"
#include "tests/json/JsonOracle.h"

namespace {

namespace Json = tracemark::Json;
using tracemark::Error;
using tracemark::Outcome;

// The same value in every respect the reader promises: kind (nlohmann's
// unsigned integers that fit 64 signed bits are integers here), number bits
// (so -0.0 differs from 0.0), text bytes, and members in the same order.
bool identical(const Json::Value& a, const Json::Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Json::Value::Kind::null:
      return true;
    case Json::Value::Kind::boolean:
      return *a.asBool() == *b.asBool();
    case Json::Value::Kind::integer:
      return *a.asInt64() == *b.asInt64();
    case Json::Value::Kind::unsignedInteger:
      return *a.asUInt64() == *b.asUInt64();
    case Json::Value::Kind::floating: {
      const double x = *a.asDouble(), y = *b.asDouble();
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case Json::Value::Kind::string:
      return *a.asString() == *b.asString();
    case Json::Value::Kind::array: {
      const auto& x = *a.asArray();
      const auto& y = *b.asArray();
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        if (!identical(x[i], y[i])) return false;
      }
      return true;
    }
    case Json::Value::Kind::object: {
      const auto& x = *a.asObject();
      const auto& y = *b.asObject();
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        if (x[i].first != y[i].first || !identical(x[i].second, y[i].second)) return false;
      }
      return true;
    }
  }
  return false;
}

bool sameError(const Error& a, const Error& b) {
  return a.path == b.path && a.message == b.message;
}

// The oracle's known fault: it takes a NUL byte where a token would start as
// the end of the text, and accepts whatever follows. The reader refuses that
// NUL as malformed (or names invalid UTF-8 anywhere first), and reads the
// text before it as the oracle read the whole.
bool oracleStoppedAtNul(std::string_view bytes, const Json::Value& oracleValue, const Error& ours) {
  const size_t nul = bytes.find('\0');
  if (nul == std::string_view::npos) return false;
  const Error expected = Json::detail::firstInvalidUtf8(bytes)
                             ? Error{"", "invalid UTF-8 at byte " +
                                             std::to_string(*Json::detail::firstInvalidUtf8(bytes))}
                             : Error{"", "malformed JSON at byte " + std::to_string(nul)};
  if (!sameError(ours, expected)) return false;
  const Outcome<Json::Value> prefix = Json::parse(bytes.substr(0, nul));
  return prefix.ok() && identical(*prefix, oracleValue);
}

// A markup document read straight from the text and from its parsed value
// must give the same answer. Old single-shot documents get a fresh shot id
// each time; those are set equal before comparing.
void sameMarkup(std::string_view bytes, const Json::Value& parsed) {
  const Outcome<tracemark::Markup> direct = tracemark::Markup::decodeDocument(bytes, {});
  const Outcome<tracemark::Markup> viaValue = tracemark::Markup::decodeDocument(parsed, {});
  if (direct.ok() != viaValue.ok()) std::abort();
  if (!direct.ok()) {
    if (!sameError(direct.error(), viaValue.error())) std::abort();
    return;
  }
  tracemark::Markup a = *direct;
  tracemark::Markup b = *viaValue;
  if (a.shots.size() != b.shots.size()) std::abort();
  for (size_t i = 0; i < a.shots.size(); ++i) b.shots[i].id = a.shots[i].id;
  const Outcome<std::string> x = tracemark::Markup::encodeDocument(a, {});
  const Outcome<std::string> y = tracemark::Markup::encodeDocument(b, {});
  if (x.ok() != y.ok() || (x.ok() && *x != *y)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Outcome<Json::Value> ours = Json::parse(bytes);
  const Outcome<tracemark::JsonOracle::Tree> oracle = tracemark::JsonOracle::parse(bytes);

  if (oracle.ok()) {
    const Json::Value expected = tracemark::JsonOracle::toValue(*oracle);
    if (ours.ok()) {
      if (!identical(*ours, expected)) std::abort();
    } else if (!oracleStoppedAtNul(bytes, expected, ours.error())) {
      std::abort();
    }
  } else if (ours.ok() || !sameError(ours.error(), oracle.error())) {
    std::abort();
  }

  // Typed reading: straight from the text as from the value.
  const Outcome<Json::Value> typed = Json::decode<Json::Value>(bytes, {});
  if (typed.ok() != ours.ok()) std::abort();
  if (ours.ok()) {
    if (!identical(*typed, *ours)) std::abort();
    sameMarkup(bytes, *ours);
  } else if (!sameError(typed.error(), ours.error())) {
    std::abort();
  }
  return 0;
}
