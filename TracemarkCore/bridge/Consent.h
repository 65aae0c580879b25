// Which of the user's shots an agent may see. An agent works in a folder; the
// deepest folder rule on its path decides a scope, and the scope filters the
// shots the app could serve. Every rule fails closed: no rule, a project rule
// without a project, or an unreadable configuration grants nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "TracemarkCore/bridge/BridgeConfig.h"
#include "TracemarkCore/platform/Date.h"
#include "TracemarkCore/platform/KeyedHash.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::Bridge {

// One stored entry the app could serve to an agent.
struct ShotRef {
  std::string id;
  std::optional<std::string> firstShot;  // projects and hiding are keyed by it
  Date created;
  bool servable = false;  // whether the app can serve the entry at all

  friend bool operator==(const ShotRef& a, const ShotRef& b);
};

// The project of each shot (shot id to project id) and the hidden shots, keyed
// by text under canonical equivalence.
using ProjectMap =
    std::unordered_map<std::string, std::string, Text::CanonicalHash, Text::CanonicalEqual>;
using HiddenShots = std::unordered_set<std::string, Text::CanonicalHash, Text::CanonicalEqual>;

// The app's projects as (identifier, name) pairs, in the app's order.
using Projects = std::vector<std::pair<std::string, std::string>>;

// What a folder rule grants.
struct Scope {
  enum class Kind { project, all, none };

  Kind kind = Kind::none;
  std::string project;  // the granted project; meaningful for Kind::project only

  static Scope ofProject(std::string project) { return Scope{Kind::project, std::move(project)}; }
  static Scope all() { return Scope{Kind::all, {}}; }
  static Scope none() { return Scope{Kind::none, {}}; }

  // `all` allows every shot and `none` none; a project scope allows a shot
  // only when its first shot is present and mapped to exactly that project.
  bool allows(const std::optional<std::string>& firstShot, const ProjectMap& projects) const;

  // Equal kinds; project scopes also need canonically equal projects.
  friend bool operator==(const Scope& a, const Scope& b);
};

// The components of a path: split at "/", empty and "." pieces dropped, ".."
// kept as it is. "/" and "" have none.
std::vector<std::string> pathParts(std::string_view path);

// pathParts, each brought to NFC and then case-folded: the form in which
// folder rules match, as a case-insensitive file system would.
std::vector<std::string> pathKey(std::string_view path);

// The governing rule of `path` with its stored key: the deepest rule whose
// key's components begin the path's, compared by pathKey. A key with no
// components ("/") matches every path at depth 0. Among rules of equal depth
// the smallest key (canonical scalar order) wins. Absent when nothing
// matches.
[[nodiscard]] std::optional<std::pair<std::string, Folder>> folderRule(std::string_view path,
                                                                       const FolderRules& rules);

// The folder rules brought into pathKey form once, for callers that look up
// many paths under the same rules (one scan of every rule per path is what
// makes folderRule costly). A look-up reads each component of the path once,
// and stops at the first one that no rule goes on with, however deep the
// path. Holds pointers into `rules`, which must outlive the index unchanged.
class FolderRuleIndex {
 public:
  explicit FolderRuleIndex(const FolderRules& rules);

  // The entry of `rules` that folderRule(path, rules) names; null when
  // nothing matches.
  const FolderRules::value_type* find(std::string_view path) const;

 private:
  // `edge` set to the key of the step from `node` by `component`: the node's
  // number, ":" and the component's pathKey form.
  static void setEdge(std::string& edge, uint32_t node, std::string_view component);

  // The rules' keys as a tree of components: node 0 is the root, which "/"
  // names, and each step down is stored under its edge key.
  KeyedHash::TextMap<uint32_t> children_;
  // By node, the first entry (the smallest key) whose components lead there;
  // null where no rule ends.
  std::vector<const FolderRules::value_type*> entries_;
};

// The scope of a rule: none without a rule, for `notNow` and for a `project`
// rule without a project; all for `all`; else the rule's project, even an
// empty one.
Scope scopeFor(const std::optional<Folder>& rule);

// The entries an agent may see under `scope`: servable, first shot not
// hidden (an entry without one is visible only under `all`), allowed by the
// scope. Newest first; equal dates by id, larger first; a date that is NaN
// counts as oldest. The result is always a subset of `shots`.
std::vector<ShotRef> visibleShots(const std::vector<ShotRef>& shots, const Scope& scope,
                                  const ProjectMap& projects, const HiddenShots& hidden);

// The project a folder files into: the first project named like the folder's
// last component (ignoring case and diacritics) wins; else none under an
// `all` rule; else the rule's project or the fallback when listed; else the
// first project. Absent when the list is empty.
[[nodiscard]] std::optional<std::string> projectFor(std::string_view folder,
                                                    const Projects& projects,
                                                    const std::optional<Folder>& rule,
                                                    const std::optional<std::string>& fallback);

// The path of the first root that is a file URL with a path (percent-escapes
// decoded, no trailing "/"); `fallback` unchanged when no root is.
std::string workingFolder(const std::vector<std::string>& roots, std::string_view fallback);

}  // namespace tracemark::Bridge
