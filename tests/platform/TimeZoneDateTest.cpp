#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "TracemarkCore/platform/DateFormat.h"
#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/platform/TimeZone.h"
#include "platform/DateTestSupport.h"

namespace tracemark {
namespace {

using testing::utc;

TEST(TimeZoneDateTest, ReadsDatesStrictlyAndWhole) {
  struct Case {
    const char* name;
    const char* text;
    const char* pattern;
    const char* zone;
    std::optional<Date> date;
  } cases[] = {
      {"a day at midnight UTC", "2025-03-07", "yyyy-MM-dd", "UTC", utc(2025, 3, 7, 0, 0)},
      {"a day in Tokyo", "2025-03-07", "yyyy-MM-dd", "Asia/Tokyo", utc(2025, 3, 6, 15, 0)},
      {"the text's offset wins", "2024-03-05 14:07:09 +0100", "yyyy-MM-dd HH:mm:ss Z", "Asia/Tokyo",
       utc(2024, 3, 5, 13, 7, 9)},
      // ICU alone would read the prefix and stop.
      {"text left over", "2025-03-07x", "yyyy-MM-dd", "UTC", std::nullopt},
      {"a time after the day", "2025-03-07T10:00:00Z", "yyyy-MM-dd", "UTC", std::nullopt},
      {"an impossible day", "2025-02-30", "yyyy-MM-dd", "UTC", std::nullopt},
      {"month thirteen", "2025-13-01", "yyyy-MM-dd", "UTC", std::nullopt},
      {"other separators", "2025/03/07", "yyyy-MM-dd", "UTC", std::nullopt},
      {"empty", "", "yyyy-MM-dd", "UTC", std::nullopt},
      {"unknown zone", "2025-03-07", "yyyy-MM-dd", "Mars/Olympus", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateFormat::posixDate(c.text, c.pattern, TimeZone{c.zone}), c.date) << c.name;
  }
}

// ICU holds every numeric field in 32 bits: longer runs wrap to wrong dates,
// and a long seconds fraction makes it divide by zero, so they never reach it.
TEST(TimeZoneDateTest, RefusesLongDigitRunsInEveryField) {
  const std::string many(40, '1');
  constexpr const char* pattern = "yyyy-MM-dd HH:mm:ss.SS Z";
  struct Case {
    const char* name;
    std::string text;
    std::optional<Date> date;
  } cases[] = {
      // Nine digits still fit: ICU keeps the first three as milliseconds.
      {"a nine-digit fraction", "2024-03-05 14:07:09.123456789 +0100",
       Date{utc(2024, 3, 5, 13, 7, 9).secondsSinceReference + 0.123}},
      {"a ten-digit fraction", "2024-03-05 14:07:09.1234567890 +0100", std::nullopt},
      {"a 100-digit fraction", "2024-03-05 14:07:09.12" + std::string(100, '3') + " +0100",
       std::nullopt},
      {"a long year", many + "-03-05 14:07:09.12 +0100", std::nullopt},
      {"a long month", "2024-" + many + "-05 14:07:09.12 +0100", std::nullopt},
      {"a long day", "2024-03-" + many + " 14:07:09.12 +0100", std::nullopt},
      {"a long hour", "2024-03-05 " + many + ":07:09.12 +0100", std::nullopt},
      {"a long minute", "2024-03-05 14:" + many + ":09.12 +0100", std::nullopt},
      {"a long second", "2024-03-05 14:07:" + many + ".12 +0100", std::nullopt},
      {"a long offset", "2024-03-05 14:07:09.12 +" + many, std::nullopt},
      {"zeros before the day", "2024-03-0000000000005 14:07:09.12 +0100", std::nullopt},
      // ICU reads every script's digits; U+0663 is ARABIC-INDIC DIGIT THREE.
      {"a long fraction in Arabic-Indic digits",
       "2024-03-05 14:07:09.12" +
           [] {
             std::string digits;
             for (int i = 0; i < 40; ++i) digits += "\u0663";
             return digits;
           }() +
           " +0100",
       std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<Date> date = DateFormat::posixDate(c.text, pattern, TimeZone::utc());
    ASSERT_EQ(date.has_value(), c.date.has_value()) << c.name;
    if (date) {
      EXPECT_NEAR(date->secondsSinceReference, c.date->secondsSinceReference, 1e-6) << c.name;
    }
  }
}

// ICU's number reader takes more than digits: exponents (which also wrap
// past 32 bits), "NaN" and "INF" as zero, and signs. A date's numbers are
// plain digits.
TEST(TimeZoneDateTest, ReadsNumbersOnlyAsDigits) {
  struct Case {
    const char* name;
    const char* text;
    const char* pattern;
    std::optional<Date> date;
  } cases[] = {
      // 4294967300 seconds wrap to 4 in 32 bits, 4294969310 years to 2014.
      {"an exponent wrapping the seconds", "429496730E1", "s", std::nullopt},
      {"an exponent wrapping the year", "429496931E1", "yyyy", std::nullopt},
      {"an exponent beyond a double", "1E400", "s", std::nullopt},
      {"an exponent", "1E1", "s", std::nullopt},
      {"a lower-case exponent", "1e1", "s", std::nullopt},
      {"an exponent with a plus sign", "1E+1", "s", std::nullopt},
      {"a zero exponent", "5E0", "s", std::nullopt},
      {"a negative exponent", "50E-1", "s", std::nullopt},
      // ICU reads "12E1" as 120 milliseconds, three digits long.
      {"an exponent in a seconds fraction", "2024-03-05 14:07:09.12E1 +0100",
       "yyyy-MM-dd HH:mm:ss.SS Z", std::nullopt},
      {"not a number for the hour", "NaN:30", "HH:mm", std::nullopt},
      {"infinity for the seconds", "INF", "ss", std::nullopt},
      {"the infinity sign for the seconds", "\u221E", "s", std::nullopt},
      {"digits followed by the infinity sign", "49\u221E", "ss", std::nullopt},
      {"a minus sign before zero", "-0", "ss", std::nullopt},
      {"a negative extended year", "-2008", "uuuu", std::nullopt},
      // ICU's reader would take "7E1" as 70 for the day.
      {"a literal E between numbers", "7E1", "d'E'H", utc(1970, 1, 7, 1, 0)},
      // U+0665 is ARABIC-INDIC DIGIT FIVE.
      {"digits of another script", "\u0665", "s", utc(1970, 1, 1, 0, 0, 5)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateFormat::posixDate(c.text, c.pattern, TimeZone::utc()), c.date) << c.name;
  }
}

// A digit is one character whatever its script. ICU would count numbers that
// abut without a separator in UTF-16 units, in which digits beyond the BMP
// (mathematical, Adlam, Osmanya) take two, and would read a zone offset or a
// quarter name only in ASCII digits. A text's length counts digits the same
// way.
TEST(TimeZoneDateTest, ReadsDigitsOfEveryScriptAsTheirAsciiForm) {
  // Each script's zero; its other digits follow it in order.
  const char32_t zeros[] = {
      U'0',
      0x0660,   // ARABIC-INDIC DIGIT ZERO
      0xFF10,   // FULLWIDTH DIGIT ZERO
      0x1D7CE,  // MATHEMATICAL BOLD DIGIT ZERO
      0x1E950,  // ADLAM DIGIT ZERO
      0x104A0,  // OSMANYA DIGIT ZERO
  };
  const auto written = [](std::string_view ascii, char32_t zero) {
    std::string text;
    for (char c : ascii) {
      if (c >= '0' && c <= '9') {
        Text::appendScalar(text, zero + static_cast<char32_t>(c - '0'));
      } else {
        text += c;
      }
    }
    return text;
  };
  // 2999 characters; the same text in other scripts' digits takes two to four
  // times the bytes of UTF-8 and still reads.
  std::string manySeconds = "05";
  std::string manySecondFields = "ss";
  for (int i = 1; i < 1000; ++i) {
    manySeconds += ":05";
    manySecondFields += ":ss";
  }
  struct Case {
    const char* name;
    std::string text;  // in ASCII digits
    std::string pattern;
    std::optional<Date> date;
  } cases[] = {
      // Abutting numbers: each field but the first takes exactly its width.
      {"too few digits for month and day", "2024", "yyyyMMdd", std::nullopt},
      {"too few digits for the seconds", "59", "mmss", std::nullopt},
      {"too few digits for three fields", "123", "HHmmss", std::nullopt},
      {"a day", "20241231", "yyyyMMdd", utc(2024, 12, 31, 0, 0)},
      {"a time", "0930", "HHmm", utc(1970, 1, 1, 9, 30)},
      {"the last day of a leap year", "2024366", "yyyyDDD", utc(2024, 12, 31, 0, 0)},
      // A two-digit year lies within 80 years before and 20 after today.
      {"a two-digit year", "240305", "yyMMdd", utc(2024, 3, 5, 0, 0)},
      // Separated numbers.
      {"a crash timestamp", "2024-03-05 14:07:09.50 +0100", "yyyy-MM-dd HH:mm:ss.SS Z",
       Date{utc(2024, 3, 5, 13, 7, 9).secondsSinceReference + 0.5}},
      {"an offset with a colon", "2024-03-05 14:07 -05:30", "yyyy-MM-dd HH:mm xxx",
       utc(2024, 3, 5, 19, 37)},
      // A digit in a name or a pattern's literal matches the same digit in
      // any script. U+0663 is ARABIC-INDIC DIGIT THREE.
      {"a quarter name", "Q3 2024", "QQQ yyyy", utc(2024, 7, 1, 0, 0)},
      {"a digit of another script in the pattern", "3 Mar 2024", "'\u0663' MMM yyyy",
       utc(2024, 3, 1, 0, 0)},
      {"a long text", manySeconds, manySecondFields, utc(1970, 1, 1, 0, 0, 5)},
  };
  for (const Case& c : cases) {
    for (char32_t zero : zeros) {
      const std::string text = written(c.text, zero);
      EXPECT_EQ(DateFormat::posixDate(text, c.pattern, TimeZone::utc()), c.date)
          << c.name << ", digits from U+" << std::hex << static_cast<uint32_t>(zero);
    }
  }
}

// An apostrophe opens or closes quoted text and two stand for one; ICU
// quietly ends quoted text that the pattern leaves open.
TEST(TimeZoneDateTest, RefusesPatternsThatLeaveAQuoteOpen) {
  const Date newYear = utc(2025, 1, 1, 0, 0);
  struct Case {
    const char* name;
    const char* pattern;
    const char* text;
    std::optional<Date> date;
    std::optional<std::string> written;
  } cases[] = {
      {"a quote opened at the end", "yyyy'", "2025", std::nullopt, std::nullopt},
      {"an open quote holding text", "yyyy'x", "2025x", std::nullopt, std::nullopt},
      {"a quote opened after a literal apostrophe", "yyyy'''", "2025'", std::nullopt, std::nullopt},
      {"a literal apostrophe", "yyyy''", "2025'", newYear, "2025'"},
      {"a literal apostrophe inside quotes", "'it''s' yyyy", "it's 2025", newYear, "it's 2025"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateFormat::posixDate(c.text, c.pattern, TimeZone::utc()), c.date) << c.name;
    EXPECT_EQ(DateFormat::posixText(newYear, c.pattern, TimeZone::utc()), c.written) << c.name;
  }
}

TEST(TimeZoneDateTest, WritesLongDatesInTheLocale) {
  const Date day = utc(2025, 3, 7, 0, 0);
  struct Case {
    const char* name;
    Date date;
    const char* locale;
    const char* zone;
    std::optional<std::string> text;
  } cases[] = {
      {"en_US", day, "en_US", "UTC", "March 7, 2025"},
      {"en_GB", day, "en_GB", "UTC", "7 March 2025"},
      {"de_DE", day, "de_DE", "UTC", "7. M\u00E4rz 2025"},
      {"a region without data of its own", day, "de_XX", "UTC", "7. M\u00E4rz 2025"},
      {"the zone's wall clock", day, "en_US", "America/Los_Angeles", "March 6, 2025"},
      {"an unknown language", day, "xx", "UTC", "March 7, 2025"},
      {"no locale", day, "", "UTC", "March 7, 2025"},
      {"unknown zone", day, "en_US", "Mars/Olympus", std::nullopt},
      {"not a number", Date{std::nan("")}, "en_US", "UTC", std::nullopt},
      // Gregorian days before 1582 too: ICU's calendar alone would show both
      // as Julian days, ten days earlier (September 25, 1582).
      {"the first day ICU's calendar skips", utc(1582, 10, 5, 0, 0), "en_US", "UTC",
       "October 5, 1582"},
      {"a day in 1500", utc(1500, 3, 1, 0, 0), "en_US", "UTC", "March 1, 1500"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateFormat::longDate(c.date, c.locale, TimeZone{c.zone}), c.text) << c.name;
  }
}

}  // namespace
}  // namespace tracemark
