#include "TracemarkCore/bridge/Consent.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TracemarkCore/platform/OptionalText.h"
#include "TracemarkCore/platform/Url.h"

namespace tracemark::Bridge {
namespace {

// Calls `each` with the components of `path` in order, as pathParts gives
// them, until it returns false.
template <class Each>
void forEachPart(std::string_view path, Each each) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view piece = path.substr(start, end - start);
    if (!piece.empty() && piece != "." && !each(piece)) return;
    start = end + 1;
  }
}

// The text with case and diacritics folded away: decomposed, nonspacing marks
// dropped, case-folded, composed again.
std::string searchKey(std::string_view text) {
  std::u32string kept;
  for (char32_t c : Text::scalars(Text::nfd(text))) {
    if (Text::generalCategory(c) != "Mn") kept.push_back(c);
  }
  return Text::nfc(Text::caseFold(Text::fromScalars(kept)));
}

bool listed(const Projects& projects, std::string_view id) {
  return std::any_of(projects.begin(), projects.end(),
                     [&](const auto& p) { return Text::canonicallyEqual(p.first, id); });
}

// Newest first, then larger id first. NaN dates sort after every other date,
// so the order stays strict and weak whatever the app passes.
bool shownBefore(const ShotRef& a, const ShotRef& b) {
  const bool aNaN = std::isnan(a.created.secondsSinceReference);
  const bool bNaN = std::isnan(b.created.secondsSinceReference);
  if (aNaN != bNaN) return bNaN;
  if (!aNaN && a.created != b.created) return a.created > b.created;
  return Text::canonicalCompare(a.id, b.id) > 0;
}

}  // namespace

bool operator==(const ShotRef& a, const ShotRef& b) {
  return Text::canonicallyEqual(a.id, b.id) &&
         Text::canonicallyEqualOptional(a.firstShot, b.firstShot) && a.created == b.created &&
         a.servable == b.servable;
}

bool Scope::allows(const std::optional<std::string>& firstShot, const ProjectMap& projects) const {
  switch (kind) {
    case Kind::all:
      return true;
    case Kind::none:
      return false;
    case Kind::project: {
      if (!firstShot) return false;
      const auto it = projects.find(*firstShot);
      return it != projects.end() && Text::canonicallyEqual(it->second, project);
    }
  }
  return false;
}

bool operator==(const Scope& a, const Scope& b) {
  return a.kind == b.kind &&
         (a.kind != Scope::Kind::project || Text::canonicallyEqual(a.project, b.project));
}

std::vector<std::string> pathParts(std::string_view path) {
  std::vector<std::string> parts;
  forEachPart(path, [&](std::string_view piece) {
    parts.emplace_back(piece);
    return true;
  });
  return parts;
}

std::vector<std::string> pathKey(std::string_view path) {
  std::vector<std::string> key = pathParts(path);
  for (std::string& component : key) component = Text::fileNameKey(component);
  return key;
}

std::optional<std::pair<std::string, Folder>> folderRule(std::string_view path,
                                                         const FolderRules& rules) {
  const std::vector<std::string> target = pathKey(path);
  const FolderRules::value_type* kept = nullptr;
  size_t keptDepth = 0;
  // The map iterates in canonical key order, so the first match of a depth
  // is the smallest key; only a strictly deeper match replaces it.
  for (const auto& entry : rules) {
    size_t depth = 0;
    forEachPart(entry.first, [&](std::string_view) { return ++depth <= target.size(); });
    if (depth > target.size() || (kept != nullptr && depth <= keptDepth)) continue;
    size_t matched = 0;
    forEachPart(entry.first, [&](std::string_view piece) {
      if (!Text::hasFileNameKey(piece, target[matched])) return false;
      ++matched;
      return true;
    });
    if (matched != depth) continue;
    kept = &entry;
    keptDepth = depth;
  }
  if (kept == nullptr) return std::nullopt;
  return std::make_pair(kept->first, kept->second);
}

FolderRuleIndex::FolderRuleIndex(const FolderRules& rules) : entries_{nullptr} {
  size_t steps = 0;
  for (const auto& entry : rules) {
    forEachPart(entry.first, [&](std::string_view) {
      ++steps;
      return true;
    });
  }
  children_.reserve(steps);
  std::string edge;
  for (const auto& entry : rules) {
    uint32_t node = 0;
    forEachPart(entry.first, [&](std::string_view piece) {
      setEdge(edge, node, piece);
      const auto [child, added] =
          children_.try_emplace(edge, static_cast<uint32_t>(entries_.size()));
      if (added) entries_.push_back(nullptr);
      node = child->second;
      return true;
    });
    // The map iterates in canonical key order, so the first entry of a form
    // is the smallest key, which is the one that wins a tie of depth.
    if (entries_[node] == nullptr) entries_[node] = &entry;
  }
}

void FolderRuleIndex::setEdge(std::string& edge, uint32_t node, std::string_view component) {
  edge = std::to_string(node);
  edge += ':';
  edge += Text::fileNameKey(component);
}

const FolderRules::value_type* FolderRuleIndex::find(std::string_view path) const {
  // A rule matches at depth d exactly when its form is the path's first d
  // components, so the deepest rule lies on the path's own walk down the
  // tree, which ends at the first component no rule continues with.
  uint32_t node = 0;
  const FolderRules::value_type* deepest = entries_[0];
  std::string edge;
  forEachPart(path, [&](std::string_view piece) {
    setEdge(edge, node, piece);
    const auto child = children_.find(edge);
    if (child == children_.end()) return false;
    node = child->second;
    if (entries_[node] != nullptr) deepest = entries_[node];
    return true;
  });
  return deepest;
}

Scope scopeFor(const std::optional<Folder>& rule) {
  if (!rule) return Scope::none();
  switch (rule->kind) {
    case Folder::Kind::project:
      return rule->project ? Scope::ofProject(*rule->project) : Scope::none();
    case Folder::Kind::all:
      return Scope::all();
    case Folder::Kind::notNow:
      return Scope::none();
  }
  return Scope::none();
}

std::vector<ShotRef> visibleShots(const std::vector<ShotRef>& shots, const Scope& scope,
                                  const ProjectMap& projects, const HiddenShots& hidden) {
  std::vector<ShotRef> visible;
  if (scope.kind == Scope::Kind::none) return visible;
  for (const ShotRef& shot : shots) {
    // The scope goes before the hidden set: under a project scope it turns
    // most entries away, and the three tests must all hold anyway.
    if (!shot.servable || !scope.allows(shot.firstShot, projects)) continue;
    if (shot.firstShot && hidden.count(*shot.firstShot) != 0) continue;
    visible.push_back(shot);
  }
  std::stable_sort(visible.begin(), visible.end(), shownBefore);
  return visible;
}

std::optional<std::string> projectFor(std::string_view folder, const Projects& projects,
                                      const std::optional<Folder>& rule,
                                      const std::optional<std::string>& fallback) {
  const std::vector<std::string> parts = pathParts(folder);
  const std::string last = searchKey(parts.empty() ? std::string() : parts.back());
  for (const auto& [id, name] : projects) {
    if (searchKey(name) == last) return id;
  }
  if (rule && rule->kind == Folder::Kind::all) return std::nullopt;
  if (rule && rule->kind == Folder::Kind::project && rule->project &&
      listed(projects, *rule->project)) {
    return rule->project;
  }
  if (fallback && listed(projects, *fallback)) return fallback;
  if (projects.empty()) return std::nullopt;
  return projects.front().first;
}

std::string workingFolder(const std::vector<std::string>& roots, std::string_view fallback) {
  for (const std::string& root : roots) {
    const std::optional<Url> url = Url::parse(root);
    if (url && url->isFileUrl() && !url->path.empty()) return url->path;
  }
  return std::string(fallback);
}

}  // namespace tracemark::Bridge
