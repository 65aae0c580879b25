/*
 * Orders shots by date and words the empty list, keeping no state between calls. Dates are first
 * reduced to optional seconds, so the comparison never meets a NaN; the text returns at its first
 * fitting case.
 */
#include "TracemarkCore/team/SharedEntryRules.h"

#include <cmath>

namespace tracemark::SharedEntryRules {
namespace {

// The date a shot sorts by: none for an absent or NaN date.
std::optional<double> sortSeconds(std::optional<Date> date) {
  // NaN compares false with every number, so it would seem equivalent to dates that differ from
  // one another.
  if (!date || std::isnan(date->secondsSinceReference)) return std::nullopt;
  return date->secondsSinceReference;
}

// "1 shot in P is" or "N shots in P are".
std::string countedShots(int64_t count, std::string_view project) {
  std::string out = count == 1 ? "1 shot in " : std::to_string(count) + " shots in ";
  out += project;
  out += count == 1 ? " is" : " are";
  return out;
}

}  // namespace

bool newestFirst(std::optional<Date> a, std::optional<Date> b) {
  const std::optional<double> x = sortSeconds(a);
  const std::optional<double> y = sortSeconds(b);
  // Testing `a` first makes two undated shots give false both ways round.
  if (!x) return false;
  if (!y) return true;
  return *x > *y;
}

std::string emptyText(std::string_view project, bool suggestCapture, int64_t archived,
                      int64_t hidden) {
  if (archived > 0) {
    const std::string_view them = archived == 1 ? "it" : "them";
    std::string out = countedShots(archived, project);
    out += " in your Archive. The others in the project still see ";
    out += them;
    out += "; open the Archive to bring ";
    out += them;
    out += " back here.";
    return out;
  }
  // With 2 archived and 3 hidden the branch above has already returned, so the 3 go unmentioned.
  if (hidden > 0) return countedShots(hidden, project) + " hidden by the filter above.";
  std::string out = "Nothing in ";
  out += project;
  out += suggestCapture
             ? " yet. Take a screenshot while it\u2019s open and everyone in it will see it."
             : " yet. Shots its members add will appear here.";
  return out;
}

}  // namespace tracemark::SharedEntryRules
