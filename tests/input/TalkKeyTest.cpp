/*
 * Pins the fixed facts of each talk key and the text form it is stored in, both through the raw
 * value lookup and through JSON.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/input/TalkKey.h"

namespace tracemark {
namespace {

// Rows must stand in the order of TalkKeys::all, since the loop pairs them by index. The size
// check is an assertion so that a differing count stops the test before anything is indexed.
// Control has two key codes and two mask bits (0x2000 and 0x1); the others have one of each.
TEST(TalkKeyTest, Facts) {
  struct Case {
    TalkKey key;
    std::string raw, title, symbol;
    std::vector<uint16_t> codes;
    uint64_t mask;
  } cases[] = {
      {TalkKey::control, "control", "Control", "\u2303", {59, 62}, 0x2001},
      {TalkKey::rightOption, "rightOption", "Right Option", "right \u2325", {61}, 0x40},
      {TalkKey::rightCommand, "rightCommand", "Right Command", "right \u2318", {54}, 0x10},
  };
  ASSERT_EQ(TalkKeys::all.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(TalkKeys::all[i], c.key);
    EXPECT_EQ(TalkKeys::rawValue(c.key), c.raw);
    EXPECT_EQ(TalkKeys::fromRawValue(c.raw), c.key);
    EXPECT_EQ(TalkKeys::title(c.key), c.title);
    EXPECT_EQ(TalkKeys::symbol(c.key), c.symbol);
    const auto codes = TalkKeys::keyCodes(c.key);
    EXPECT_EQ(std::vector<uint16_t>(codes.begin(), codes.end()), c.codes);
    EXPECT_EQ(TalkKeys::deviceMask(c.key), c.mask);
  }
}

// Matching is exact: a different case or an added space gives no key.
TEST(TalkKeyTest, StoredForm) {
  struct Case {
    const char* text;
    std::optional<TalkKey> key;
  } cases[] = {
      {"rightCommand", TalkKey::rightCommand},
      {"RightCommand", std::nullopt},
      {"right command", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TalkKeys::fromRawValue(c.text), c.key) << c.text;
  }

  const Outcome<std::string> json = Json::encode(TalkKey::rightOption, {});
  // Stops here on failure, as the next line dereferences the result.
  ASSERT_TRUE(json.ok());
  EXPECT_EQ(*json, R"("rightOption")");
  EXPECT_EQ(Json::decode<TalkKey>(R"("control")", {}).optional(), TalkKey::control);
  EXPECT_FALSE(Json::decode<TalkKey>(R"("Control")", {}).ok());
  // A number is refused, not taken as a position in the list of keys.
  EXPECT_FALSE(Json::decode<TalkKey>("1", {}).ok());
}

}  // namespace
}  // namespace tracemark
