// The helper's start-up steps, run inside the test process.
#include <gtest/gtest.h>

#ifdef TRACEMARK_HELPER

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "helper/Startup.h"

namespace tracemark {
namespace {

namespace fs = std::filesystem;

// Argument 0 counts only while the executable's path is unknown. Then it must contain a folder,
// and nullopt means that no folder may be assumed.
TEST(HelperStartupTest, FolderComesFromTheExecutableElseFromAnArgumentThatIsAPath) {
  // The relative case is built on this folder. "no-such-dir" need not exist, so the function has
  // to give an answer for paths that cannot be fully resolved on disk.
  const std::string cwd = fs::current_path().string();
  struct Case {
    const char* name;
    std::optional<std::string> mainExecutable;
    std::string argument0;
    std::optional<std::string> expected;
  } cases[] = {
      {"the executable wins over argument 0", "/opt/app/Contents/MacOS/mellowcap-mcp",
       "/elsewhere/mellowcap-mcp", "/opt/app/Contents/MacOS"},
      {"a bare argument 0 is fine while the executable is known", "/opt/bin/mellowcap-mcp",
       "mellowcap-mcp", "/opt/bin"},
      {"absolute argument 0", std::nullopt, "/opt/bin/mellowcap-mcp", "/opt/bin"},
      {"relative argument 0 against the current folder", std::nullopt, "no-such-dir/mellowcap-mcp",
       cwd + "/no-such-dir"},
      {"a helper at the root", std::nullopt, "/mellowcap-mcp", "/"},
      // Resolving a bare or empty name against the current folder would start
      // whatever Mellowcap an untrusted project folder holds.
      {"bare name", std::nullopt, "mellowcap-mcp", std::nullopt},
      {"empty argument 0", std::nullopt, "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HelperStartup::helperFolder(c.mainExecutable, c.argument0), c.expected) << c.name;
  }
}

TEST(HelperStartupTest, SymbolicLinksInArgument0AreResolved) {
  char pattern[] = "/tmp/mellowcap-startup-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path root = fs::canonical(pattern);
  fs::create_directories(root / "real");
  fs::create_directories(root / "links");
  {
    // An empty file will do: its path is only resolved here and it is never run.
    std::FILE* f = std::fopen((root / "real" / "mellowcap-mcp").c_str(), "w");
    std::fclose(f);
  }
  fs::create_symlink(root / "real" / "mellowcap-mcp", root / "links" / "mellowcap-mcp");
  // The first link stands for the file, this one for the folder above it. Resolving only the last
  // part of the path would miss this case.
  fs::create_directory_symlink(root / "real", root / "dirlink");

  EXPECT_EQ(HelperStartup::helperFolder(std::nullopt, (root / "links" / "mellowcap-mcp").string()),
            (root / "real").string());
  EXPECT_EQ(
      HelperStartup::helperFolder(std::nullopt, (root / "dirlink" / "mellowcap-mcp").string()),
      (root / "real").string());
  // The executable's path is resolved just as argument 0 is, and an empty argument 0 does no harm
  // beside it.
  EXPECT_EQ(HelperStartup::helperFolder((root / "links" / "mellowcap-mcp").string(), ""),
            (root / "real").string());
  fs::remove_all(root);
}

// A run of bytes that could still have begun a valid character is replaced as one; a byte that
// cannot continue it starts anew. E2 82 only lacks its third byte and gives one U+FFFD. After ED
// only 80 to 9F may follow, so in ED A0 80 the lead stands alone and each later byte gets its own:
// three.
TEST(HelperStartupTest, IllFormedUtf8BecomesOneReplacementPerMaximalSubpart) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e \xF0\x9F\x99\x82",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xF0\x9F\x99\x82"},
      {"\xFF", "\uFFFD"},
      {"a\x80\x80z", "a\uFFFD\uFFFDz"},
      {"\xE2\x82", "\uFFFD"},  // truncated three-byte sequence: one replacement
      {"\xE2\x82z", "\uFFFDz"},
      {"\xC0\xAF", "\uFFFD\uFFFD"},  // overlong lead byte
      {"\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xF0\x9F\x99", "\uFFFD"},
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF itself
  };
  for (const Case& c : cases) EXPECT_EQ(HelperStartup::repairUtf8(c.in), c.out);
}

TEST(HelperStartupTest, TextsAndAppPath) {
  EXPECT_EQ(HelperStartup::appPath("/a/b"), "/a/b/Mellowcap");
  // The root already ends in a slash, and a second one must not be added.
  EXPECT_EQ(HelperStartup::appPath("/"), "/Mellowcap");
  EXPECT_EQ(HelperStartup::notBesideText("/x y/ü"),
            "mellowcap-mcp: Mellowcap is not beside this helper (/x y/ü). Run it from "
            "Mellowcap.app/Contents/MacOS.\n");
  // The text in brackets is the system's message for the error number, so this expects English
  // messages.
  EXPECT_EQ(HelperStartup::couldNotStartText(ENOENT),
            "mellowcap-mcp: could not start Mellowcap (No such file or directory)\n");
  const char* argv[] = {"/bin/mellowcap-mcp", "--mcp", "a"};
  // The helper's own path is dropped, then the app's path and "--mcp" go in front. An "--mcp" from
  // the caller is passed on and not merged, hence two of them. This array has no closing null, so
  // the count has to bound the reading.
  EXPECT_EQ(HelperStartup::appArguments("/bin/Mellowcap", 3, argv),
            (std::vector<std::string>{"/bin/Mellowcap", "--mcp", "--mcp", "a"}));
}

// With no argument list at all nothing says where the helper lies, so nothing
// is started, whatever /proc says.
TEST(HelperStartupDeathTest, AnEmptyArgumentListStartsNothing) {
  char* empty[] = {nullptr};
  // run() ends the process, so the check is made in a child of the test. The pattern is matched
  // against standard error, which is why the brackets are escaped; "Invalid argument" is the
  // message for EINVAL.
  EXPECT_EXIT(HelperStartup::run(0, empty), ::testing::ExitedWithCode(1),
              "^mellowcap-mcp: could not start Mellowcap \\(Invalid argument\\)\n$");
}

}  // namespace
}  // namespace tracemark

#endif
