#include "TracemarkCore/diagnostics/CrashLog.h"

#include <charconv>
#include <cmath>

#include "TracemarkCore/diagnostics/Scrub.h"
#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/platform/DateFormat.h"
#include "TracemarkCore/platform/Immortal.h"
#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/platform/TimeZone.h"

namespace tracemark {
namespace {

// The label of an own frame without a symbol, before its offset.
constexpr std::string_view offsetLabel = "Mellowcap + ";
constexpr std::string_view defaultReason = "Crash";

// The readings of a report's members: a member of another JSON type than
// the one asked for counts as missing.

const std::string* textOf(const Json::Value* value) {
  return value != nullptr ? value->asString() : nullptr;
}

// An array of objects only; null for anything else, an array holding any
// other element included.
const Json::Value::Array* objectsOf(const Json::Value* value) {
  const Json::Value::Array* array = value != nullptr ? value->asArray() : nullptr;
  if (array == nullptr) return nullptr;
  for (const Json::Value& element : *array) {
    if (!element.isObject()) return nullptr;
  }
  return array;
}

// Fraction digits a timestamp may carry; the system writes two or four, and
// ICU reads up to nine to the millisecond (it wraps longer runs, and divides
// by zero on 35 or more).
constexpr size_t kMaxFractionDigits = 9;

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// True when `text` matches `shape`, where '9' stands for an ASCII digit and
// every other byte for itself.
bool fits(std::string_view text, std::string_view shape) {
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == '9' ? !isAsciiDigit(text[i]) : text[i] != shape[i]) return false;
  }
  return true;
}

// The longest zone text passed on: ICU reads "+0100", "+01:00", "Z", "GMT"
// and "GMT+01:00:00" as offsets.
constexpr size_t kMaxZoneBytes = 12;
constexpr size_t kMaxZoneDigitRun = 4;

// True when `text` has the layout of a timestamp the system writes:
// "yyyy-MM-dd HH:mm:ss", a fraction of 1 to kMaxFractionDigits digits or
// none, a space and a zone of printable ASCII without long digit runs. Only
// such text goes on to ICU, which then judges the values and the zone.
bool looksLikeTimestamp(std::string_view text) {
  constexpr std::string_view dateTime = "9999-99-99 99:99:99";
  if (text.size() <= dateTime.size() || !fits(text.substr(0, dateTime.size()), dateTime)) {
    return false;
  }
  std::string_view rest = text.substr(dateTime.size());
  if (rest.front() == '.') {
    size_t digits = 1;
    while (digits < rest.size() && isAsciiDigit(rest[digits])) ++digits;
    if (digits == 1 || digits - 1 > kMaxFractionDigits) return false;
    rest.remove_prefix(digits);
  }
  if (rest.size() < 2 || rest.front() != ' ' || rest.size() - 1 > kMaxZoneBytes) return false;
  size_t run = 0;
  for (char c : rest.substr(1)) {
    if (c <= ' ' || c > '~') return false;
    run = isAsciiDigit(c) ? run + 1 : 0;
    if (run > kMaxZoneDigitRun) return false;
  }
  return true;
}

// A whole number usable as an index; absent for negatives and non-numbers.
std::optional<uint64_t> indexOf(const Json::Value* value) {
  return value != nullptr ? value->asUInt64() : std::nullopt;
}

// The decimal text of a whole number of any size; absent for fractions,
// non-finite numbers and non-numbers.
std::optional<std::string> wholeNumberText(const Json::Value* value) {
  if (value == nullptr) return std::nullopt;
  if (const std::optional<int64_t> n = value->asInt64()) return std::to_string(*n);
  if (const std::optional<uint64_t> n = value->asUInt64()) return std::to_string(*n);
  if (const std::optional<std::string_view> digits = value->bigIntegerText()) {
    return std::string(*digits);
  }
  const std::optional<double> d = value->asDouble();
  if (!d || !std::isfinite(*d) || std::trunc(*d) != *d) return std::nullopt;
  char buffer[400];  // the largest double has 309 digits
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, *d, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

std::string reasonOf(const Json::Value& body) {
  const Json::Value* exception = body.find("exception");
  if (exception != nullptr && !exception->isObject()) exception = nullptr;
  const std::string* type = exception ? textOf(exception->find("type")) : nullptr;
  const std::string* signal = exception ? textOf(exception->find("signal")) : nullptr;
  std::string reason = type ? *type : std::string(defaultReason);
  if (signal) reason += " (" + *signal + ")";
  return reason;
}

// The thread that crashed: the one "faultingThread" names when in range,
// else the first that says it was triggered.
const Json::Value* crashedThread(const Json::Value& body, const Json::Value::Array& threads) {
  if (const std::optional<uint64_t> i = indexOf(body.find("faultingThread"));
      i && *i < threads.size()) {
    return &threads[*i];
  }
  for (const Json::Value& thread : threads) {
    const Json::Value* triggered = thread.find("triggered");
    if (triggered != nullptr && triggered->asBool() == true) return &thread;
  }
  return nullptr;
}

bool isCompilerGenerated(const std::string* sourceFile) {
  static const Immortal<Text::CanonicalFinder> marker("compiler-generated");
  return sourceFile != nullptr && marker->find(*sourceFile).has_value();
}

// The label of the first own frame that is neither a trap nor generated
// code, else of the first own frame, else empty.
std::string placeIn(const Json::Value::Array& frames, const Json::Value::Array& images,
                    std::string_view appName) {
  std::string fallback;
  for (const Json::Value& frame : frames) {
    if (frame.size() == 0) continue;
    const std::optional<uint64_t> image = indexOf(frame.find("imageIndex"));
    if (!image || *image >= images.size() || images[*image].size() == 0) continue;
    const std::string* name = textOf(images[*image].find("name"));
    if (name == nullptr || !Text::canonicallyEqual(*name, appName)) continue;
    const std::string* symbol = textOf(frame.find("symbol"));
    std::string label =
        symbol ? *symbol
               : std::string(offsetLabel) +
                     wholeNumberText(frame.find("imageOffset")).value_or(std::string("0"));
    if (fallback.empty()) fallback = label;
    if (Text::hasPrefix(label, CrashLog::trapPrefix)) continue;
    if (isCompilerGenerated(textOf(frame.find("sourceFile")))) continue;
    return label;
  }
  return fallback;
}

std::string placeOf(const Json::Value& header, const Json::Value& body) {
  const std::string* appName = textOf(header.find("app_name"));
  if (appName == nullptr) appName = textOf(header.find("name"));
  const Json::Value::Array* threads = objectsOf(body.find("threads"));
  if (threads == nullptr) return {};
  const Json::Value* thread = crashedThread(body, *threads);
  const Json::Value::Array* frames = thread ? objectsOf(thread->find("frames")) : nullptr;
  if (frames == nullptr) return {};
  static const Immortal<Json::Value::Array> noImages;
  const Json::Value::Array* images = objectsOf(body.find("usedImages"));
  return placeIn(*frames, images ? *images : *noImages, appName ? *appName : std::string_view());
}

std::string headerText(const Json::Value& header, std::string_view key) {
  const std::string* value = textOf(header.find(key));
  return value ? *value : std::string();
}

// The first line feed that is a character of its own (not the end of a CR LF).
size_t splitAt(std::string_view text) {
  size_t at = text.find('\n');
  while (at != std::string_view::npos && at > 0 && text[at - 1] == '\r') {
    at = text.find('\n', at + 1);
  }
  return at;
}

std::optional<Json::Value> objectOf(std::string_view json) {
  Outcome<Json::Value> value = Json::parse(json);
  if (!value.ok() || !value->isObject()) return std::nullopt;
  return std::move(value).value();
}

}  // namespace

std::optional<CrashLog> CrashLog::parse(std::string_view text, std::string_view home,
                                        std::string_view user) {
  const size_t split = splitAt(text);
  if (split == std::string_view::npos) return std::nullopt;
  // Before either part is parsed, so that a hostile body costs no parse and
  // no copy.
  if (Json::detail::tooDeepAt(text.substr(split + 1), maxBodyDepth)) return std::nullopt;
  std::optional<Json::Value> header = objectOf(text.substr(0, split));
  if (!header) return std::nullopt;
  std::optional<Json::Value> body = objectOf(text.substr(split + 1));
  if (!body) return std::nullopt;

  CrashLog log;
  const std::string* bundleID = textOf(header->find("bundleID"));
  if (bundleID == nullptr) {
    const Json::Value* info = body->find("bundleInfo");
    bundleID = info ? textOf(info->find("CFBundleIdentifier")) : nullptr;
  }
  log.bundleID = bundleID ? *bundleID : std::string();
  log.version = headerText(*header, "app_version");
  log.build = headerText(*header, "build_version");
  log.incident = headerText(*header, "incident_id");
  if (const std::string* timestamp = textOf(header->find("timestamp"))) {
    log.date = parseDate(*timestamp);
  }
  log.reason = reasonOf(*body);
  log.place = placeOf(*header, *body);

  // The facts are read; only the kept copy loses the private keys.
  header->erase(droppedHeaderKey);
  for (std::string_view key : droppedKeys) body->erase(key);
  // Both parts written into one text, in the form the scrubbing's escaped
  // patterns expect.
  Json::EncodeOptions compact;
  compact.sortedKeys = true;
  compact.escapeSlashes = true;
  Json::EncodeOptions pretty = compact;
  pretty.pretty = true;
  std::string kept;
  kept.reserve(text.size() + text.size() / 2);
  if (!Json::Writer(kept, compact).tree(*header)) return std::nullopt;
  kept.push_back('\n');
  if (!Json::Writer(kept, pretty).tree(*body)) return std::nullopt;
  log.scrubbed = Scrub::text(kept, home, user);
  return log;
}

std::string CrashLog::headline() const { return place.empty() ? reason : reason + " in " + place; }

std::optional<Date> CrashLog::parseDate(std::string_view text) {
  if (!looksLikeTimestamp(text)) return std::nullopt;
  static constexpr std::string_view patterns[] = {
      "yyyy-MM-dd HH:mm:ss.SS Z", "yyyy-MM-dd HH:mm:ss.SSSS Z", "yyyy-MM-dd HH:mm:ss Z"};
  for (std::string_view pattern : patterns) {
    // Every pattern ends in a zone offset, so the zone given here only
    // keeps the reading independent of the process's zone.
    if (std::optional<Date> date = DateFormat::posixDate(text, pattern, TimeZone::utc())) {
      return date;
    }
  }
  return std::nullopt;
}

bool CrashLog::equals(const CrashLog& a, const CrashLog& b) {
  const auto same = [](std::string_view x, std::string_view y) {
    return Text::canonicallyEqual(x, y);
  };
  return same(a.bundleID, b.bundleID) && same(a.version, b.version) && same(a.build, b.build) &&
         same(a.incident, b.incident) && a.date == b.date && same(a.reason, b.reason) &&
         same(a.place, b.place) && same(a.scrubbed, b.scrubbed);
}

}  // namespace tracemark
