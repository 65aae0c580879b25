#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TracemarkCore/web/ProjectIcon.h"
#include "TracemarkCore/web/SafeName.h"

namespace tracemark {
namespace {

using ProjectIcon::Shown;
using Icon = std::optional<std::string>;

TEST(ProjectIconTest, Shown) {
  const Shown server{.kind = Shown::Kind::server, .icon = "icons/p1.png"};
  const Shown pending{.kind = Shown::Kind::pending, .icon = ""};
  const Shown letters{.kind = Shown::Kind::letters, .icon = ""};
  EXPECT_EQ(ProjectIcon::shown("icons/p1.png", true), server);
  EXPECT_EQ(ProjectIcon::shown("icons/p1.png", false), server);
  EXPECT_EQ(ProjectIcon::shown("", true), pending);
  EXPECT_EQ(ProjectIcon::shown(std::nullopt, false), letters);
  EXPECT_EQ(ProjectIcon::shown("", false), letters);
  // Server values compare their texts canonically.
  EXPECT_EQ(ProjectIcon::shown("caf\u00e9", false), ProjectIcon::shown("cafe\u0301", false));
  EXPECT_NE(ProjectIcon::shown("a", false), ProjectIcon::shown("b", false));
}

TEST(ProjectIconTest, NeedsIconAndIsSettled) {
  struct Case {
    Icon icon;
    bool first, second;
    bool needs;
    bool settled;  // isSettled(icon, first)
  } cases[] = {
      {std::nullopt, true, true, true, false},
      {"", true, true, true, false},
      {"x", true, true, false, true},
      {std::nullopt, false, true, false, true},
      {std::nullopt, true, false, false, false},
      {"x", false, false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProjectIcon::needsIcon(c.icon, c.first, c.second), c.needs);
    EXPECT_EQ(ProjectIcon::isSettled(c.icon, c.first), c.settled);
    // Settled exactly when the avatar is not waiting.
    EXPECT_EQ(ProjectIcon::isSettled(c.icon, c.first),
              ProjectIcon::shown(c.icon, c.first).kind != Shown::Kind::pending);
  }
}

TEST(SafeNameTest, Check) {
  struct Case {
    std::string name;
    bool isShortSafe;
    bool isLongSafe;
  } cases[] = {
      {std::string(64, 'a'), true, true},
      {std::string(65, 'a'), false, true},
      {std::string(80, 'a'), false, true},
      {std::string(81, 'a'), false, false},
      {"a.b-c_d", true, true},
      {"9lives", true, true},
      {"a-", true, true},
      {".hidden", false, false},
      {"-a", false, false},
      {"_a", false, false},
      {"...", false, false},
      {".", false, false},
      {"..", false, false},
      {"", false, false},
      {"a b", false, false},
      {"a/b", false, false},
      {"caf\u00e9", false, false},
      {"\u0661", false, false},  // a digit outside ASCII
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeName::checkShort(c.name), c.isShortSafe) << c.name;
    EXPECT_EQ(SafeName::checkLong(c.name), c.isLongSafe) << c.name;
  }
  EXPECT_TRUE(SafeName::check("abc", 3));
  EXPECT_FALSE(SafeName::check("abc", 2));
  EXPECT_FALSE(SafeName::check("a", -1));
}

}  // namespace
}  // namespace tracemark
