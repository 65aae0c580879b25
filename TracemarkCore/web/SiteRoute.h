// Where a shot of a web page belongs. The page's host and site (the
// registrable domain under which routing rules and answers are kept), the
// rules the app stores as lines under "rail.routes", the short-lived memory of
// the user's answers, and the decision to file the shot at once, offer a move
// or leave it. Pure functions of the lists, memory and time the app passes in.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/platform/Date.h"
#include "TracemarkCore/platform/KeyedHash.h"

namespace tracemark::SiteRoute {

// ---- Hosts and sites -------------------------------------------------------

// A project as routing sees it.
struct Place {
  std::string id;
  std::optional<std::string> url;  // the web address stored for the project
  bool canAdd = false;             // whether the user may add shots to it
  std::optional<std::string> name;

  friend bool operator==(const Place&, const Place&) = default;
};

// The 95 two-label public suffixes ("co.uk", "github.io", ...) under which a
// site takes three labels, lower case, built once on first use.
const KeyedHash::TextSet<std::string_view>& multiLabelSuffixes();

// The lower-cased host of an "http" or "https" address, "https://" assumed
// when the trimmed text holds no "://" at all; one trailing "." removed (so
// "." gives ""). Absent for an empty text, white space inside, another scheme,
// no scheme, an unreadable address or an empty host.
[[nodiscard]] std::optional<std::string> host(std::string_view address);

// The site of a host: its last two labels, or three when the last two are a
// multi-label suffix ("news.example.co.uk" is "example.co.uk"). Lower-cased
// first; absent when the host is not plausible (one label, an IP address, an
// empty label).
[[nodiscard]] std::optional<std::string> site(std::string_view host);

// site(host(address)); absent when either gives nothing.
[[nodiscard]] std::optional<std::string> siteOfURL(std::string_view address);

// The ASCII letters and digits of `text`, in order.
std::string alphanumericKey(std::string_view text);

// True when `place` has no address with a site of its own and its name, as
// alphanumericKey of its lower case (3 characters at least), equals the
// site's stem (its labels before the suffix, joined) or the whole site
// without dots: "Example" and "example.com" both match "example.com".
bool matches(const Place& place, std::string_view site);

// ---- Routing rules -----------------------------------------------------------

// The stored list that holds the rule lines.
inline constexpr std::string_view key = "rail.routes";

// Shots of `domain` (a site) go to `project`.
struct Rule {
  std::string project;
  std::string domain;

  // project TAB domain: the stored line.
  std::string line() const;

  friend bool operator==(const Rule&, const Rule&) = default;

  // For tables of rules: the process's keyed hash of both fields.
  struct Hash {
    size_t operator()(const Rule& rule) const;
  };
};

// The rule of one stored line: leading TABs skipped, the project up to the
// next TAB taken as it stands, the rest read as a site. Absent without a TAB
// after the project, with nothing after it, or when the rest has no site
// ("p1\t\texample.com" and "p1\tlocalhost" are no rules).
[[nodiscard]] std::optional<Rule> parseRule(std::string_view line);

// The rules of the lines that parse, in order.
std::vector<Rule> parseRules(const std::vector<std::string>& lines);

// `lines` without every rule line for `domain` (whatever its project), then
// project TAB domain at the end; lines that are no rules stay in place.
// `domain` is compared and stored as given: pass a site.
std::vector<std::string> addRule(std::string_view project, std::string_view domain,
                                 const std::vector<std::string>& lines);

// `lines` without the rule lines of exactly this domain and project.
std::vector<std::string> removeRule(std::string_view domain, std::string_view project,
                                    const std::vector<std::string>& lines);

// The domains routed to `project`, each once, in code point order.
std::vector<std::string> rulesOfProject(std::string_view project,
                                        const std::vector<std::string>& lines);

// ---- Memory of answers ---------------------------------------------------------

// How long a remembered answer lasts, in seconds.
inline constexpr double answerLife = 600;

// The user's recent answers, by site. An answer counts while its date is
// strictly later than the current time; expired ones stay until replaced.
struct Memory {
  struct Move {
    std::string project;
    Date until;

    friend bool operator==(const Move&, const Move&) = default;
  };

  std::map<std::string, Date, std::less<>> kept;   // shots of the site stay where they are
  std::map<std::string, Move, std::less<>> moved;  // shots of the site go to the project

  // Keep shots of `site` where they are until now + answerLife; forgets a move.
  void keepHere(std::string_view site, Date now);
  // File shots of `site` into `project` until now + answerLife; forgets a keep.
  void moveTo(std::string_view site, std::string_view project, Date now);
  // Forgets both answers about `site`.
  void forget(std::string_view site);

  friend bool operator==(const Memory&, const Memory&) = default;
};

// ---- Decision ----------------------------------------------------------------

// Why a shot is filed without a question.
enum class Why { rule, answered };

struct Decision {
  enum class Kind { ask, file, none };

  Kind kind = Kind::none;
  std::string project;  // ask, file: the project
  std::string domain;   // ask, file: the page's site
  Why why = Why::rule;  // file only

  static Decision ask(std::string project, std::string domain);
  static Decision file(std::string project, std::string domain, Why why);
  static Decision none() { return Decision{}; }

  // Same kind and the values that kind carries.
  friend bool operator==(const Decision& a, const Decision& b);
};

// The shot being routed.
struct Shot {
  std::optional<std::string> url;      // the address of the page in the shot
  bool isPrivate = false;              // taken in a private browser window
  std::optional<std::string> current;  // the project it is in now, if any
};

// Whether some place with this id can take shots.
bool isAddable(std::string_view project, const std::vector<Place>& places);

// Where the shot goes, first answer that applies: nothing for a private
// window or a page without a site; a rule for the site naming an addable
// place (first in `places` order) files it; an unexpired move answer to an
// addable project files it; an unexpired keep answer leaves it; otherwise a
// move to a place whose address is on the site (an exact host match, ignoring
// one leading "www.", before the first such place that can take shots), else
// to one named after the site, is offered. Nothing when the shot already sits
// in the project that would be chosen, or in any place of the site.
Decision decide(const Shot& shot, const std::vector<Place>& places,
                const std::vector<std::string>& rules, const Memory& memory, Date now);

// ---- Texts -------------------------------------------------------------------

// "This is from <site>. Put it in <project>?"
std::string questionText(std::string_view site, std::string_view projectName);
// "Move to <project>"
std::string moveLabel(std::string_view projectName);
// "Keep in <project>", "Keep in All shots" without a name.
std::string keepLabel(const std::optional<std::string>& projectName);
// "Always put <site> shots in <project>"
std::string alwaysLabel(std::string_view site, std::string_view projectName);
// "Saved to <project>"
std::string savedText(std::string_view projectName);

}  // namespace tracemark::SiteRoute
