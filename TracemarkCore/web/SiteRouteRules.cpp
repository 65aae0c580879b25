// The routing rules, the memory of answers and the decision of SiteRoute.h.
#include <algorithm>
#include <functional>

#include "TracemarkCore/platform/Concat.h"
#include "TracemarkCore/platform/KeyedHash.h"
#include "TracemarkCore/web/SiteRoute.h"

namespace tracemark::SiteRoute {

namespace {

// The expiry of an answer given at `now`. An answer given at second 1000 gets 1600, and as
// `decide` asks for `until > now`, it no longer counts at 1600 itself.
Date later(Date now) { return Date{now.secondsSinceReference + answerLife}; }

// The ids of the places that can take shots.
KeyedHash::TextSet<std::string_view> addableIds(const std::vector<Place>& places) {
  // The set holds views of the ids inside `places`, so it must not outlive that vector.
  KeyedHash::TextSet<std::string_view> ids;
  for (const Place& place : places) {
    if (place.canAdd) ids.insert(place.id);
  }
  return ids;
}

// A shot without a project matches no id, not even an empty one.
bool isCurrent(const Shot& shot, std::string_view project) {
  return shot.current && *shot.current == project;
}

std::string_view withoutWww(std::string_view host) {
  return host.rfind("www.", 0) == 0 ? host.substr(4) : host;
}

// `lines` without those whose rule `drop` picks; lines that are no rule stay.
template <class Drop>
std::vector<std::string> withoutRules(const std::vector<std::string>& lines, Drop drop) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    // The parsed rule is compared, not the text of the line, so "p1\tWWW.Example.com" is dropped
    // as a rule for "example.com".
    const std::optional<Rule> rule = parseRule(line);
    if (!rule || !drop(*rule)) out.push_back(line);
  }
  return out;
}

// Removes the entry under `site`, if any (std::map gains a heterogeneous
// erase only in C++23).
template <class Map>
void forgetIn(Map& map, std::string_view site) {
  if (const auto it = map.find(site); it != map.end()) map.erase(it);
}

// A place whose own address is on the page's site, with that address's host.
struct OnSite {
  // Borrowed from the `places` given to `decide`.
  const Place* place;
  std::string host;
};

}  // namespace

// ---- Rules

std::string Rule::line() const { return Text::concat({project, "\t", domain}); }

size_t Rule::Hash::operator()(const Rule& rule) const {
  // Each field hashed apart, then the pair, so that no split of one text
  // between the two fields can pass for another.
  return static_cast<size_t>(
      KeyedHash::of(KeyedHash::ofBytes(rule.project), KeyedHash::ofBytes(rule.domain)));
}

std::optional<Rule> parseRule(std::string_view line) {
  const size_t start = line.find_first_not_of('\t');
  // An empty line, or one of TABs alone, ends here.
  if (start == std::string_view::npos) return std::nullopt;
  const size_t tab = line.find('\t', start);
  if (tab == std::string_view::npos || tab + 1 == line.size()) return std::nullopt;
  // Reducing the stored text to its site lets it be compared directly with a page's site:
  // "p1\tnews.example.co.uk" becomes a rule for "example.co.uk".
  std::optional<std::string> domain = site(line.substr(tab + 1));
  if (!domain) return std::nullopt;
  // `start` is not a TAB and `tab` lies after it, so the project has at least one character.
  return Rule{.project = std::string(line.substr(start, tab - start)),
              .domain = std::move(*domain)};
}

std::vector<Rule> parseRules(const std::vector<std::string>& lines) {
  std::vector<Rule> rules;
  for (const std::string& line : lines) {
    if (std::optional<Rule> rule = parseRule(line)) rules.push_back(std::move(*rule));
  }
  return rules;
}

std::vector<std::string> addRule(std::string_view project, std::string_view domain,
                                 const std::vector<std::string>& lines) {
  // Dropping the old rules first leaves a site with one project. Adding p3 for "example.com" to p1
  // "example.com", p2 "example.org" gives p2 "example.org", p3 "example.com".
  std::vector<std::string> out =
      withoutRules(lines, [&](const Rule& rule) { return rule.domain == domain; });
  out.push_back(Text::concat({project, "\t", domain}));
  return out;
}

std::vector<std::string> removeRule(std::string_view domain, std::string_view project,
                                    const std::vector<std::string>& lines) {
  return withoutRules(
      lines, [&](const Rule& rule) { return rule.domain == domain && rule.project == project; });
}

std::vector<std::string> rulesOfProject(std::string_view project,
                                        const std::vector<std::string>& lines) {
  std::vector<std::string> domains;
  // The parsed rules are a temporary that lives until the loop ends, so their domains can be moved
  // out.
  for (Rule& rule : parseRules(lines)) {
    if (rule.project == project) domains.push_back(std::move(rule.domain));
  }
  // Byte order of UTF-8 is code point order.
  std::sort(domains.begin(), domains.end());
  // `unique` drops only neighbouring duplicates, so the sort has to come first.
  domains.erase(std::unique(domains.begin(), domains.end()), domains.end());
  return domains;
}

// ---- Memory

void Memory::keepHere(std::string_view site, Date now) {
  kept.insert_or_assign(std::string(site), later(now));
  // `decide` looks at moves before keeps, so an older move left here would win over this newer
  // answer.
  forgetIn(moved, site);
}

void Memory::moveTo(std::string_view site, std::string_view project, Date now) {
  moved.insert_or_assign(std::string(site),
                         Move{.project = std::string(project), .until = later(now)});
  // An older keep left here could still suppress the offer if the project of this move stops
  // taking shots.
  forgetIn(kept, site);
}

void Memory::forget(std::string_view site) {
  forgetIn(kept, site);
  forgetIn(moved, site);
}

// ---- Decision

Decision Decision::ask(std::string project, std::string domain) {
  // `why` keeps its default, which the comparison ignores for this kind.
  return Decision{.kind = Kind::ask, .project = std::move(project), .domain = std::move(domain)};
}

Decision Decision::file(std::string project, std::string domain, Why why) {
  return Decision{
      .kind = Kind::file, .project = std::move(project), .domain = std::move(domain), .why = why};
}

bool operator==(const Decision& a, const Decision& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Decision::Kind::none:
      return true;
    case Decision::Kind::ask:
      return a.project == b.project && a.domain == b.domain;
    case Decision::Kind::file:
      return a.project == b.project && a.domain == b.domain && a.why == b.why;
  }
  // Reached only by a value outside the three kinds.
  return false;
}

bool isAddable(std::string_view project, const std::vector<Place>& places) {
  return std::any_of(places.begin(), places.end(),
                     [&](const Place& place) { return place.canAdd && place.id == project; });
}

Decision decide(const Shot& shot, const std::vector<Place>& places,
                const std::vector<std::string>& rules, const Memory& memory, Date now) {
  if (shot.isPrivate || !shot.url) return Decision::none();
  // The full host is kept beside the site: rules and answers go by site, but the choice among
  // several places further down needs the host.
  const std::optional<std::string> pageHost = host(*shot.url);
  if (!pageHost) return Decision::none();
  const std::optional<std::string> pageSite = site(*pageHost);
  if (!pageSite) return Decision::none();
  const std::string& s = *pageSite;

  // A rule for the site, the order of `places` deciding among its projects.
  KeyedHash::TextSet<std::string_view> ruled;
  // `ruled` holds views into these rules, so they need a name that lasts as long as the set.
  const std::vector<Rule> parsed = parseRules(rules);
  for (const Rule& rule : parsed) {
    if (rule.domain == s) ruled.insert(rule.project);
  }
  // When none of the ruled projects can take shots, control falls through to the answers and
  // offers below.
  if (!ruled.empty()) {
    const KeyedHash::TextSet<std::string_view> addable = addableIds(places);
    for (const Place& place : places) {
      if (ruled.count(place.id) == 0 || addable.count(place.id) == 0) continue;
      if (isCurrent(shot, place.id)) return Decision::none();
      return Decision::file(place.id, s, Why::rule);
    }
  }

  // Remembered answers.
  if (const auto move = memory.moved.find(s); move != memory.moved.end() &&
                                              move->second.until > now &&
                                              isAddable(move->second.project, places)) {
    if (isCurrent(shot, move->second.project)) return Decision::none();
    return Decision::file(move->second.project, s, Why::answered);
  }
  // Tested after the rules and moves, so a keep holds back only the offers, never a rule.
  if (const auto keep = memory.kept.find(s); keep != memory.kept.end() && keep->second > now) {
    return Decision::none();
  }

  // Places of the site: by their own address (A), else by their name (B).
  std::vector<OnSite> byAddress;
  std::vector<const Place*> byName;
  for (const Place& place : places) {
    std::optional<std::string> placeHost = place.url ? host(*place.url) : std::nullopt;
    const std::optional<std::string> placeSite = placeHost ? site(*placeHost) : std::nullopt;
    if (placeSite) {
      // `placeSite` is a string of its own, so the host can be moved away here.
      if (*placeSite == s) byAddress.push_back(OnSite{&place, std::move(*placeHost)});
    } else if (matches(place, s)) {
      byName.push_back(&place);
    }
  }
  // Every place of the site is checked before any offer, even those that can't take shots.
  // Otherwise a shot already in the second place would be offered a move to the first.
  for (const OnSite& on : byAddress) {
    if (isCurrent(shot, on.place->id)) return Decision::none();
  }
  for (const Place* place : byName) {
    if (isCurrent(shot, place->id)) return Decision::none();
  }

  const OnSite* firstAddable = nullptr;
  for (const OnSite& on : byAddress) {
    if (!on.place->canAdd) continue;
    if (withoutWww(on.host) == withoutWww(*pageHost)) return Decision::ask(on.place->id, s);
    // `byAddress` no longer grows, so the pointer stays valid.
    if (firstAddable == nullptr) firstAddable = &on;
  }
  if (firstAddable != nullptr) return Decision::ask(firstAddable->place->id, s);
  // Names count only when no place with an address on the site can take shots.
  for (const Place* place : byName) {
    if (place->canAdd) return Decision::ask(place->id, s);
  }
  return Decision::none();
}

// ---- Texts

std::string questionText(std::string_view site, std::string_view projectName) {
  return Text::concat({"This is from ", site, ". Put it in ", projectName, "?"});
}

std::string moveLabel(std::string_view projectName) {
  return Text::concat({"Move to ", projectName});
}

std::string keepLabel(const std::optional<std::string>& projectName) {
  // Only an absent name becomes "All shots"; an empty one is used as it is.
  return Text::concat({"Keep in ", projectName ? std::string_view(*projectName) : "All shots"});
}

std::string alwaysLabel(std::string_view site, std::string_view projectName) {
  return Text::concat({"Always put ", site, " shots in ", projectName});
}

std::string savedText(std::string_view projectName) {
  return Text::concat({"Saved to ", projectName});
}

}  // namespace tracemark::SiteRoute
