// What a screenshot was taken of: the app and its window, the web page when
// the window was a browser's, whether that window was private, a one-line
// description and when it was taken. The app fills it at capture time; the
// library stores it as JSON, merges two records about one shot and derives the
// short texts the interface and the agent bridge show.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/platform/Date.h"

namespace tracemark {

struct ShotSource {
  std::optional<std::string> app;     // name of the app that owned the window
  std::optional<std::string> bundle;  // its bundle identifier
  std::optional<std::string> window;  // title of the captured window
  std::optional<std::string> url;     // address of the page, for a browser window
  std::optional<std::string> page;    // title of that page
  std::optional<bool> isPrivate;      // a private (incognito) browser window
  std::optional<std::string> about;   // one-line description (see cleanAbout)
  Date taken;

  // Longest description cleanAbout accepts, in characters.
  static constexpr size_t maxAboutLength = 120;

  // True when app, window, url, page and about are all absent; bundle,
  // isPrivate and taken do not count (an empty `about` does).
  bool isEmpty() const;

  // The page title when a page is present (even an empty one), else the
  // window title, without a trailing " - App" style suffix. Without an app the
  // title is returned untrimmed. Absent when there is no title, when it ends
  // up empty, or when it is only the app's name (case-insensitively).
  [[nodiscard]] std::optional<std::string> displayTitle() const;

  // `title` trimmed of white space and line breaks, without one trailing
  // separator (" - ", " – ", " — " or " | ", tried in that order) followed by
  // `app`, matched case-insensitively, and trimmed again. Nothing is removed
  // unless the title is longer than the suffix.
  static std::string stripAppSuffix(std::string_view title, std::string_view app);

  // The trimmed address without "https://" or "http://", a leading "www."
  // (all matched in any letter case) and a trailing "/" that is its only
  // slash. Absent when url is absent or only white space; "https://" alone
  // gives "".
  [[nodiscard]] std::optional<std::string> displayURL() const;

  // app, window, page, url and about, those present, one per line in that
  // order (empty texts keep their line); "" when none is present.
  std::string summary() const;

  // `a` completed from `b`: app, bundle and about taken from b where a lacks
  // them; window, url and page too unless either record is private, in which
  // case the result is private and keeps a's window, url and page as they
  // are. taken is the earlier of the two, a's on a tie.
  static ShotSource merged(const ShotSource& a, const ShotSource& b);

  // The description worth storing from a proposed text: its first non-empty
  // line, trimmed of white space, straight and curly double quotes, straight
  // apostrophes and asterisks, and of one final full stop. Absent when that is
  // empty, longer than maxAboutLength characters, or begins (in any letter
  // case) with a refusal such as "sorry" or "as an ai".
  [[nodiscard]] static std::optional<std::string> cleanAbout(std::string_view text);

  // All eight fields: texts under canonical equivalence, taken as an instant.
  static bool equals(const ShotSource& a, const ShotSource& b);
  friend bool operator==(const ShotSource& a, const ShotSource& b) { return equals(a, b); }
};

// Keys "app", "bundle", "window", "url", "page", "isPrivate", "about", "taken";
// absent fields are not written and null reads as absent. "taken" is required
// and travels in the caller's date strategy; a wrong type under any key fails.
template <>
struct Json::Codec<ShotSource> : Json::RecordCodec<ShotSource> {
  template <class Io, class Source>
  static void fields(Io& io, Source& source) {
    io.optional("app", source.app);
    io.optional("bundle", source.bundle);
    io.optional("window", source.window);
    io.optional("url", source.url);
    io.optional("page", source.page);
    io.optional("isPrivate", source.isPrivate);
    io.optional("about", source.about);
    io.required("taken", source.taken);
  }
};

}  // namespace tracemark
