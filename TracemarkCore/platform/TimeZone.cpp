#include "TracemarkCore/platform/TimeZone.h"

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "TracemarkCore/platform/DateFormat.h"

namespace tracemark {

namespace {

// ICU's calendar covers about ±5.8 million years around 1970; dates past it
// would format as nonsense.
constexpr double kMaxMillis = 183882168921600000.0;

// No zone identifier or date pattern comes near this; ICU measures in int32_t.
constexpr size_t kMaxText = 4096;

// ICU reads each numeric field into a 32-bit integer and scales a seconds
// fraction by a power of ten it computes in one: nine digits always fit,
// longer runs wrap, and a fraction of 35 digits or more divides by zero.
constexpr int32_t kMaxDigitRun = 9;

// `text` with every decimal digit (category Nd, any script) replaced by the
// ASCII digit of the same value. ICU cuts numbers that abut without a
// separator after a count of UTF-16 units, where a digit beyond the BMP
// (U+1D7CE MATHEMATICAL BOLD DIGIT ZERO) takes two, and reads zone offsets
// and names such as "Q3" in ASCII digits alone; in ASCII every digit is one
// unit and every reader of ICU's takes it.
icu::UnicodeString withAsciiDigits(const icu::UnicodeString& text) {
  icu::UnicodeString ascii;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    const UChar32 c = text.char32At(i);
    const int32_t digit = u_charType(c) == U_DECIMAL_DIGIT_NUMBER ? u_charDigitValue(c) : -1;
    ascii.append(digit >= 0 ? static_cast<UChar32>(u'0' + digit) : c);
  }
  return ascii;
}

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// True when `text` (digits in ASCII) holds more than kMaxDigitRun digits in a
// row.
bool hasLongDigitRun(const icu::UnicodeString& text) {
  int32_t run = 0;
  for (int32_t i = 0; i < text.length(); ++i) {
    run = isAsciiDigit(text[i]) ? run + 1 : 0;
    if (run > kMaxDigitRun) return true;
  }
  return false;
}

// ICU reads a date's numeric fields with its general number reader, which
// also takes an exponent ("1E1" as ten, "429496730E1" wrapped to four), a
// sign, and "NaN", "INF" or the infinity sign as zero; its switches turn off
// the exponent alone. Dates write their numbers as plain digits, so this
// reader takes exactly a run of ASCII digits (posixDate gives it no others)
// and fails on anything else. Runs longer than kMaxDigitRun never get here;
// the value saturates rather than wraps all the same. posixDate only reads
// with it, so it writes nothing.
class DigitRunReader final : public icu::NumberFormat {
 public:
  DigitRunReader* clone() const override { return new DigitRunReader(*this); }

  using icu::NumberFormat::format;
  icu::UnicodeString& format(double, icu::UnicodeString& appendTo,
                             icu::FieldPosition&) const override {
    return appendTo;
  }
  icu::UnicodeString& format(int32_t, icu::UnicodeString& appendTo,
                             icu::FieldPosition&) const override {
    return appendTo;
  }

  using icu::NumberFormat::parse;
  void parse(const icu::UnicodeString& text, icu::Formattable& result,
             icu::ParsePosition& position) const override {
    const int32_t start = position.getIndex();
    int32_t end = start;
    int64_t value = 0;
    for (; end < text.length() && isAsciiDigit(text[end]); ++end) {
      value =
          std::min<int64_t>(value * 10 + (text[end] - u'0'), std::numeric_limits<int32_t>::max());
    }
    if (end <= start) {
      position.setErrorIndex(start);
      return;
    }
    result.setLong(static_cast<int32_t>(value));
    position.setIndex(end);
  }

  UClassID getDynamicClassID() const override {
    static char id = 0;
    return &id;
  }
};

// True when `pattern` leaves a quote open: ICU would quietly read the rest
// as literal text. A doubled apostrophe is one literal apostrophe inside
// quotes or out, and every other one opens or closes a quote, so a quote is
// left open exactly when the pattern holds an odd number of apostrophes.
bool hasOpenQuote(std::string_view pattern) {
  return std::count(pattern.begin(), pattern.end(), '\'') % 2 != 0;
}

// The ICU zone of `identifier`, or null when ICU does not know it (ICU would
// otherwise quietly give its "Etc/Unknown" zone, which runs on GMT).
std::unique_ptr<icu::TimeZone> icuZone(std::string_view identifier) {
  if (identifier.size() > kMaxText) return nullptr;
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
      icu::StringPiece(identifier.data(), static_cast<int32_t>(identifier.size())))));
  if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
  return zone;
}

icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// `pattern` in "en_US_POSIX" on the Gregorian calendar and the wall clock of
// `zone`, or null when the zone is unknown or the pattern malformed.
std::unique_ptr<icu::SimpleDateFormat> posixFormat(std::string_view pattern, const TimeZone& zone) {
  std::unique_ptr<icu::TimeZone> icuTz = icuZone(zone.identifier);
  if (!icuTz || pattern.size() > kMaxText || hasOpenQuote(pattern)) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  auto format =
      std::make_unique<icu::SimpleDateFormat>(unicode(pattern), icu::Locale("en_US_POSIX"), status);
  if (U_FAILURE(status)) return nullptr;
  format->adoptTimeZone(icuTz.release());
  return format;
}

// The milliseconds ICU counts for `date`, or absent when they lie beyond its
// calendar.
std::optional<UDate> icuMillis(Date date) {
  const double millis = date.unixSeconds() * 1000.0;
  if (!std::isfinite(millis) || std::fabs(millis) > kMaxMillis) return std::nullopt;
  return static_cast<UDate>(millis);
}

std::optional<std::string> formatted(const icu::DateFormat& format, UDate millis) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString text;
  icu::FieldPosition position;
  format.format(millis, text, position, status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The ICU locale for `identifier` when ICU has date data in its language,
// else the fallback. ICU itself would fill a gap from the process's default
// locale before its root data, so the check compares the language of the
// data it found with the one asked for.
icu::Locale dataLocale(std::string_view identifier) {
  const icu::Locale fallback(std::string(DateFormat::fallbackLocale).c_str());
  if (identifier.empty() || identifier.size() > kMaxText ||
      identifier.find('\0') != std::string_view::npos) {
    return fallback;
  }
  const icu::Locale asked = icu::Locale::createCanonical(std::string(identifier).c_str());
  if (asked.isBogus() || *asked.getLanguage() == '\0') return fallback;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateFormat> probe(
      icu::DateFormat::createDateInstance(icu::DateFormat::kLong, asked));
  if (!probe) return fallback;
  const icu::Locale found = probe->getLocale(ULOC_VALID_LOCALE, status);
  if (U_FAILURE(status) || std::strcmp(found.getLanguage(), asked.getLanguage()) != 0) {
    return fallback;
  }
  return asked;
}

}  // namespace

bool TimeZone::isKnown() const { return icuZone(identifier) != nullptr; }

namespace DateFormat {

std::optional<std::string> posixText(Date date, std::string_view pattern, const TimeZone& zone) {
  const std::optional<UDate> millis = icuMillis(date);
  if (!millis) return std::nullopt;
  const std::unique_ptr<icu::SimpleDateFormat> format = posixFormat(pattern, zone);
  if (!format) return std::nullopt;
  return formatted(*format, *millis);
}

std::optional<Date> posixDate(std::string_view text, std::string_view pattern,
                              const TimeZone& zone) {
  // The limit holds for the text with ASCII digits, so that a text and its
  // ASCII form fail alike: a character takes at most four bytes of UTF-8 for
  // each UTF-16 unit it becomes, so a longer text never fits.
  if (text.empty() || text.size() > 4 * kMaxText) return std::nullopt;
  const icu::UnicodeString subject = withAsciiDigits(unicode(text));
  if (subject.length() > static_cast<int32_t>(kMaxText) || hasLongDigitRun(subject)) {
    return std::nullopt;
  }
  const std::unique_ptr<icu::SimpleDateFormat> format = posixFormat(pattern, zone);
  if (!format) return std::nullopt;
  // The pattern's digits are literals; read in ASCII like the text's, a
  // literal digit of another script still matches the one posixText writes.
  format->applyPattern(withAsciiDigits(unicode(pattern)));
  // Also turns off ICU's own parse leniencies (skipped white space, partial
  // literals, numeric fields for text ones).
  format->setLenient(false);
  format->adoptNumberFormat(new DigitRunReader);
  icu::ParsePosition position(0);
  const UDate millis = format->parse(subject, position);
  if (position.getErrorIndex() >= 0 || position.getIndex() != subject.length()) {
    return std::nullopt;
  }
  return Date::fromUnixSeconds(millis / 1000.0);
}

std::optional<std::string> longDate(Date date, std::string_view locale, const TimeZone& zone) {
  const std::optional<UDate> millis = icuMillis(date);
  if (!millis) return std::nullopt;
  std::unique_ptr<icu::TimeZone> icuTz = icuZone(zone.identifier);
  if (!icuTz) return std::nullopt;
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateInstance(icu::DateFormat::kLong, dataLocale(locale)));
  if (!format) return std::nullopt;
  // ICU's Gregorian calendars switch to Julian days before 1582-10-15; dates
  // here count proleptic Gregorian days, as the ISO form does, so the day
  // shown is the day that was written.
  std::unique_ptr<icu::Calendar> calendar(format->getCalendar()->clone());
  if (auto* gregorian = dynamic_cast<icu::GregorianCalendar*>(calendar.get())) {
    UErrorCode status = U_ZERO_ERROR;
    gregorian->setGregorianChange(-std::numeric_limits<double>::max(), status);
    if (U_FAILURE(status)) return std::nullopt;
  }
  format->adoptCalendar(calendar.release());
  format->adoptTimeZone(icuTz.release());
  return formatted(*format, *millis);
}

}  // namespace DateFormat
}  // namespace tracemark
