// The diagnostics' records read from arbitrary bytes: the first byte picks
// the reader, the rest is its input. Whatever the usage ping, the run record
// and the report readers accept writes back and reads the same again; a
// report always encodes to bytes; a build date and a crash timestamp either
// read or do not, never fault the date readers; a date read with a pattern
// of number fields holds nothing but its numbers' digits and the pattern's
// own characters; a text reads as the same text in ASCII digits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "TracemarkCore/diagnostics/CrashLog.h"
#include "TracemarkCore/diagnostics/Report.h"
#include "TracemarkCore/diagnostics/RunRecord.h"
#include "TracemarkCore/diagnostics/UsageStats.h"
#include "TracemarkCore/diagnostics/VersionLine.h"
#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/platform/DateFormat.h"
#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/platform/TimeZone.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/JsonRoundTrip.h"

namespace {

using namespace tracemark;
using tracemark::fuzz::check;
using tracemark::fuzz::roundTrips;

void usageStats(std::string_view text) {
  roundTrips<UsageStats::Payload>(text, Json::DateStrategy::iso8601);
  const Outcome<UsageStats::Payload> payload = Json::decode<UsageStats::Payload>(text, {});
  if (!payload.ok()) return;
  // Every text the JSON reader gives is valid UTF-8, so the body encodes.
  const std::string body = UsageStats::encode(*payload);
  check(!body.empty());
  const Outcome<UsageStats::Payload> back = Json::decode<UsageStats::Payload>(body, {});
  check(back.ok() && *back == *payload);
}

void runRecord(std::string_view text) {
  roundTrips<RunRecord>(text, Json::DateStrategy::iso8601);
  roundTrips<RunRecord>(text, Json::DateStrategy::referenceSeconds);
}

void report(std::string_view text) {
  roundTrips<Report>(text, Json::DateStrategy::iso8601);
  // Read with dates as plain seconds, any number becomes `created`; the
  // encoder writes every one of them, clamped when the ISO form cannot.
  Json::DecodeOptions seconds;
  seconds.dates = Json::DateStrategy::referenceSeconds;
  const Outcome<Report> read = Json::decode<Report>(text, seconds);
  if (!read.ok()) return;
  for (bool pretty : {false, true}) {
    const Report::Encoding encoding = read->encoded(pretty);
    check(!encoding.bytes.empty());
    Json::DecodeOptions iso;
    iso.dates = Json::DateStrategy::iso8601;
    const Outcome<Report> back = Json::decode<Report>(encoding.bytes, iso);
    check(back.ok());
    // Small inputs are never trimmed: all but the date comes back.
    if (text.size() < 100000) {
      Report expected = *read;
      expected.created = back->created;
      check(*back == expected);
    }
  }
}

void buildDate(std::string_view text) {
  for (bool release : {false, true}) {
    const std::string base = VersionLine::make("1.4.2", std::nullopt, release, "en_US");
    const std::string line = VersionLine::make("1.4.2", text, release, "de_DE");
    check(line.compare(0, base.size(), base) == 0);
    check(Text::isValidUtf8(line));
    // A date that was read stands behind the base text, never the text itself.
    check(line == base || line.size() > base.size() + 3);
  }
}

// True when every letter of `pattern` names a field that is always a number
// and no apostrophe brings in quoted text.
bool onlyNumberFields(std::string_view pattern) {
  constexpr std::string_view numberFields = "yYudDFwWHhKkmsSAg";
  for (char c : pattern) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (c == '\'' || (letter && numberFields.find(c) == std::string_view::npos)) return false;
  }
  return true;
}

bool isDigit(char32_t c) { return Text::generalCategory(c) == "Nd"; }

// `text` with each decimal digit written as the ASCII digit of its value.
// Decimal digits come in runs of ten from zero up, so a digit's value is its
// distance from the start of its run of digits, modulo ten.
std::string asciiDigits(std::string_view text) {
  std::string ascii;
  for (char32_t c : Text::scalars(text)) {
    if (!isDigit(c)) {
      Text::appendScalar(ascii, c);
      continue;
    }
    char32_t first = c;
    while (first > 0 && isDigit(first - 1)) --first;
    ascii += static_cast<char>('0' + (c - first) % 10);
  }
  return ascii;
}

// Reads `text` with `pattern`. A quote left open is no pattern. A text
// reads as the same text in ASCII digits. Text read with number fields
// alone holds only digits (never more than nine in a row), white space and
// the pattern's own characters: no exponent, sign, "NaN" or infinity that
// ICU's number reader would take.
void patternDate(std::string_view text, std::string_view pattern) {
  const std::optional<Date> date = DateFormat::posixDate(text, pattern, TimeZone::utc());
  // Ill-formed bytes might become a different number of replacement
  // characters on the two ways.
  if (Text::isValidUtf8(text)) {
    check(DateFormat::posixDate(asciiDigits(text), pattern, TimeZone::utc()) == date);
  }
  const std::optional<std::string> written =
      DateFormat::posixText(date.value_or(Date{0}), pattern, TimeZone::utc());
  if (std::count(pattern.begin(), pattern.end(), '\'') % 2 != 0) {
    check(!date && !written);
    return;
  }
  if (!date || !onlyNumberFields(pattern)) return;
  const std::u32string own = Text::scalars(pattern);
  int run = 0;
  for (char32_t c : Text::scalars(text)) {
    const bool digit = isDigit(c);
    run = digit ? run + 1 : 0;
    check(run <= 9);
    check(digit || Text::isWhiteSpace(c) || own.find(c) != std::u32string::npos);
  }
}

// A crash timestamp, read by every date reader; a line feed splits off a
// pattern of the input's own, which reads the text after it.
void timestamp(std::string_view text) {
  (void)CrashLog::parseDate(text);
  patternDate(text, "yyyy-MM-dd HH:mm:ss.SS Z");
  patternDate(text, "yyyyMMddHHmmss");
  patternDate(text, "y-M-d H:m:s.S");
  const size_t cut = text.find('\n');
  if (cut != std::string_view::npos) patternDate(text.substr(cut + 1), text.substr(0, cut));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 5) {
    case 0:
      usageStats(text);
      break;
    case 1:
      runRecord(text);
      break;
    case 2:
      report(text);
      break;
    case 3:
      buildDate(text);
      break;
    default:
      timestamp(text);
      break;
  }
  return 0;
}
