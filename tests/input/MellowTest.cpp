/*
 * Checks tip amounts, the snooze period, triple-tap detection, the tip link and the choice of
 * where a link opens, all with fixed inputs. The current time and the earlier taps go in as
 * arguments, so nothing here waits or reads a clock. Tap counting is the one place where a result
 * is fed back: the list one countTap call returns is the input of the next. Text that is no URL
 * has a defined result too: tipURL hands the base back unchanged and placeFor answers nowhere.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/input/Mellow.h"

namespace tracemark {
namespace {

using Taps = std::vector<double>;

TEST(MellowTest, AmountTexts) {
  std::vector<std::string> texts;
  for (int64_t amount : Mellow::amounts) texts.push_back(Mellow::amountText(amount));
  EXPECT_EQ(texts, (std::vector<std::string>{"$3", "$5", "$10", "$100"}));
  // Any whole amount can be written, not only those on offer.
  EXPECT_EQ(Mellow::amountText(1000000), "$1000000");  // no separators
}

TEST(MellowTest, Snooze) {
  // 90 days of 86400 seconds.
  EXPECT_EQ(Mellow::snoozeEnd(Date{1000}), Date{7777000});
  const Date now{500};
  EXPECT_FALSE(Mellow::isSnoozed(std::nullopt, now));
  // The snooze is over at its very end: only an end later than now counts, as the half second on
  // either side shows.
  EXPECT_FALSE(Mellow::isSnoozed(now, now));
  EXPECT_TRUE(Mellow::isSnoozed(Date{500.5}, now));
  EXPECT_FALSE(Mellow::isSnoozed(Date{499.5}, now));
}

TEST(MellowTest, TripleTap) {
  // Each run starts from an empty list; times are exact in binary.
  struct Case {
    const char* name;
    Taps times;
    Taps kept;
    bool fired;
  } cases[] = {
      {"three quick taps fire", {0.0, 0.5, 1.25}, {}, true},
      {"a gap over the window starts over", {0.0, 0.5, 1.375}, {1.375}, false},
      {"gaps of 0.75 keep the run", {0.0, 0.75, 1.5}, {}, true},
      {"two taps wait", {0.0, 0.5}, {0.0, 0.5}, false},
      {"after firing a new run starts", {0.0, 0.25, 0.5, 0.75}, {0.75}, false},
  };
  for (const Case& c : cases) {
    Mellow::TapCount count;
    // `fired` speaks of the latest tap alone. In the last case the third tap fires and empties the
    // list, then the fourth overwrites that with false and is kept as the start of a new run.
    for (double t : c.times) count = Mellow::countTap(count.taps, t);
    // The window limits the gap between neighbouring taps, not the whole run: 0, 0.75 and 1.5 fire
    // although they span 1.5. From 0.5 to 1.375 the gap is 0.875, so the older taps are dropped
    // and the late one begins a new run.
    EXPECT_EQ(count.taps, c.kept) << c.name;
    EXPECT_EQ(count.fired, c.fired) << c.name;
  }
  // A gap of exactly the window still counts.
  EXPECT_TRUE(Mellow::countTap({-0.5, 0.0}, Mellow::tapWindow).fired);
}

// The old query is replaced as a whole, the items come in a fixed order, and a fragment stays
// behind them. In the version "&" and "=" must be escaped, or "a&b=c" would read as a further item
// named b; "+", "/" and "?" split nothing and stay as they are.
TEST(MellowTest, TipURL) {
  struct Case {
    const char* name;
    int64_t amount;
    const char* version;
    const char* base;
    std::string expected;
  } cases[] = {
      {"replaces the query", 5, "2.1", "https://mellowcap.com/tip?old=1&x=2",
       "https://mellowcap.com/tip?amount=5&app=1&v=2.1"},
      {"adds a query", 100, "3.0 (41)", "https://mellowcap.com/tip",
       "https://mellowcap.com/tip?amount=100&app=1&v=3.0%20(41)"},
      {"keeps the fragment", 3, "1", "https://mellowcap.com/tip?a=b#jar",
       "https://mellowcap.com/tip?amount=3&app=1&v=1#jar"},
      {"encodes what would split an item", 10, "a&b=c+d/e?", "https://mellowcap.com/t",
       "https://mellowcap.com/t?amount=10&app=1&v=a%26b%3Dc+d/e?"},
      {"unusable base comes back", 5, "2.1", "not a url", "not a url"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Mellow::tipURL(c.amount, c.version, c.base), c.expected) << c.name;
  }
}

// Inside needs https and either mellowcap.com itself or stripe.com with its subdomains, in upper
// or lower case. Other web addresses with a proper host go to the browser; another scheme or a
// missing host leads nowhere.
TEST(MellowTest, PlaceFor) {
  using Mellow::Place;
  struct Case {
    const char* url;
    Place expected;
  } cases[] = {
      {"https://mellowcap.com/about", Place::inside},
      {"HTTPS://MELLOWCAP.COM/About", Place::inside},
      {"https://www.mellowcap.com/", Place::browser},  // subdomains of the host are not inside
      {"http://mellowcap.com/", Place::browser},
      {"http://example.org", Place::browser},
      {"https://example.org", Place::browser},
      {"https://stripe.com/pay", Place::inside},
      {"https://checkout.stripe.com/c/pay", Place::inside},
      {"https://Buy.Stripe.com/x", Place::inside},
      {"https://notstripe.com/", Place::browser},
      {"https://stripe.com.evil.example/", Place::browser},
      // A subdomain's labels as written: escapes that decode to characters no
      // label holds make another host, escapes of label characters do not.
      {"https://x%40.stripe.com/", Place::browser},
      {"https://evil.com%2F.stripe.com/", Place::browser},
      {"https://evil.com%3A443.stripe.com/", Place::browser},
      {"https://a%20b.stripe.com/", Place::browser},
      {"https://.stripe.com/", Place::browser},
      {"https://a..stripe.com/", Place::browser},
      {"https://caf%C3%A9.stripe.com/", Place::browser},
      {"https://%63heckout.stripe.com/", Place::inside},
      {"https://pay-1.eu.stripe.com/", Place::inside},
      {"mailto:hello@mellowcap.com", Place::nowhere},
      {"ftp://mellowcap.com/", Place::nowhere},
      {"https:///path", Place::nowhere},
      {"https:", Place::nowhere},
      {"/relative/path", Place::nowhere},
      {"not a url", Place::nowhere},
      {"", Place::nowhere},
  };
  for (const Case& c : cases) {
    // The dot before stripe.com decides: "notstripe.com" ends in the same letters without it, and
    // "stripe.com.evil.example" has the name at the wrong end. "%63heckout" decodes to "checkout"
    // and stays inside.
    EXPECT_EQ(Mellow::placeFor(c.url), c.expected) << c.url;
  }
}

}  // namespace
}  // namespace tracemark
