/*
 * Converts between a count of seconds and ISO 8601 text using integer calendar arithmetic, with no
 * time library or locale. Writing floors to whole seconds, splits them into a day number and a
 * second of the day, and turns the day number into year, month and day. Parsing checks layout and
 * field ranges first, then runs the inverse day calculation and subtracts the zone offset.
 * Clamping shares the writer's limits, so a clamped date can be written.
 */
#include "TracemarkCore/platform/Date.h"

#include <cmath>
#include <cstdint>

#include "TracemarkCore/platform/DateFormat.h"
#include "TracemarkCore/platform/Numbers.h"

namespace tracemark::DateFormat {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Unix seconds of 0001-01-01T00:00:00Z and of 9999-12-31T23:59:59Z, the span
// the four-digit text form covers.
constexpr double kFirstWritable = -62135596800.0;
constexpr double kLastWritable = 253402300799.0;

struct Civil {
  int64_t year;
  int month;  // 1...12
  int day;    // 1...31
};

// Days since 1970-01-01 of a proleptic Gregorian date (eras of 400 years keep
// every division non-negative).
int64_t daysFromCivil(int64_t year, int month, int day) {
  // Years here start in March, which puts the leap day last, so month lengths before it never
  // vary. 1970-01-01 becomes year 1969, day 306, and the final subtraction brings it to 0.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

Civil civilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  // Takes out the leap days before dividing by 365. On the last day of an era, 146096 - 100 + 4 -
  // 1 = 145999 gives year 399; without the last term it would give 400.
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Inverts the month formula of daysFromCivil: day 306 gives (1530 + 2) / 153 = 10, which is
  // January, day 1.
  const int64_t shifted = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
  const int month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
  return Civil{yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool isLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int64_t year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must already be 1 to 12, since it indexes the table.
  return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

void appendDigits(std::string& out, int64_t value, int width) {
  // Room for four digits, the widest field; values must be non-negative.
  char digits[4];
  for (int i = width - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(digits, static_cast<size_t>(width));
}

// The ASCII decimal number in text[at, at + width), or -1.
int readDigits(std::string_view text, size_t at, size_t width) {
  int value = 0;
  for (size_t i = at; i < at + width; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<std::string> iso8601(Date date) {
  // Floors before adding: -1e-10 must fall in the previous second, but the sum would round to
  // exactly 978307200.
  const double unix = std::floor(date.secondsSinceReference) + Date::referenceFrom1970;
  if (!(unix >= kFirstWritable && unix <= kLastWritable)) return std::nullopt;  // NaN too
  const int64_t seconds = *Numbers::toInt64(unix);
  // Rounds down for negative seconds too: -1 gives day -1 and second 86399, so 23:59:59 on
  // 1969-12-31.
  const int64_t days = (seconds >= 0 ? seconds : seconds - (kSecondsPerDay - 1)) / kSecondsPerDay;
  const int64_t ofDay = seconds - days * kSecondsPerDay;
  const Civil civil = civilFromDays(days);
  std::string out;
  out.reserve(20);
  appendDigits(out, civil.year, 4);
  out.push_back('-');
  appendDigits(out, civil.month, 2);
  out.push_back('-');
  appendDigits(out, civil.day, 2);
  out.push_back('T');
  appendDigits(out, ofDay / 3600, 2);
  out.push_back(':');
  appendDigits(out, ofDay / 60 % 60, 2);
  out.push_back(':');
  appendDigits(out, ofDay % 60, 2);
  out.push_back('Z');
  return out;
}

Date clampedForIso8601(Date date) {
  // NaN fails both comparisons below and would come back unchanged.
  if (std::isnan(date.secondsSinceReference)) return Date{};
  // iso8601() floors, so everything before the second after the last one
  // still writes as itself.
  if (date.unixSeconds() < kFirstWritable) return Date::fromUnixSeconds(kFirstWritable);
  if (date.unixSeconds() >= kLastWritable + 1) return Date::fromUnixSeconds(kLastWritable);
  return date;
}

std::optional<Date> parseIso8601(std::string_view text) {
  // yyyy-MM-ddTHH:mm:ss, then "Z" (20 bytes in all), "+hhmm" (24) or "+hh:mm" (25).
  if (text.size() != 20 && text.size() != 24 && text.size() != 25) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  const int year = readDigits(text, 0, 4);
  const int month = readDigits(text, 5, 2);
  const int day = readDigits(text, 8, 2);
  const int hour = readDigits(text, 11, 2);
  const int minute = readDigits(text, 14, 2);
  const int second = readDigits(text, 17, 2);
  // The month is tested before daysInMonth uses it, and the -1 from a non-digit fails each range.
  // Second 60 is refused.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  int offset = 0;  // seconds east of UTC
  const char zone = text[19];
  if (zone == 'Z') {
    if (text.size() != 20) return std::nullopt;
  } else if (zone == '+' || zone == '-') {
    if (text.size() == 20) return std::nullopt;
    const bool colon = text.size() == 25;
    if (colon && text[22] != ':') return std::nullopt;
    const int zoneHour = readDigits(text, 20, 2);
    const int zoneMinute = readDigits(text, colon ? 23 : 22, 2);
    if (zoneHour < 0 || zoneHour > 23 || zoneMinute < 0 || zoneMinute > 59) return std::nullopt;
    offset = (zoneHour * 3600 + zoneMinute * 60) * (zone == '-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  // East is positive, so the offset is subtracted: 01:00:00+02:00 is 23:00:00Z the day before.
  const int64_t unix = daysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 +
                       minute * 60 + second - offset;
  return Date::fromUnixSeconds(static_cast<double>(unix));
}

}  // namespace tracemark::DateFormat
