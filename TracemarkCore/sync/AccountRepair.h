// The sidebar ("rail") keeps which project each shot is filed in, which shots
// are archived, pinned or locked, and the projects with their icons, addresses,
// routing rules and order, as nine stored lists per signed-in account. When
// several accounts share one Mac their lists get mixed; the plan here names,
// per account and list, the entries that belong to another account. The app
// takes them out with `removing` and stores the lists again.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tracemark::AccountRepair {

// Lists whose entries name a shot (a "rail.filed" entry: shot TAB project).
inline constexpr std::array<std::string_view, 4> shotKeys = {"rail.filed", "rail.archived",
                                                             "rail.pinned", "rail.locked"};
// Lists whose entries begin with a project identifier before the first TAB.
inline constexpr std::array<std::string_view, 3> projectKeys = {"rail.icons", "rail.urls",
                                                                "rail.routes"};
// The nine keys: the shot keys, "rail.projects", the project keys, "rail.order".
inline constexpr std::array<std::string_view, 9> allKeys = {
    shotKeys[0],    shotKeys[1],    shotKeys[2],    shotKeys[3], "rail.projects",
    projectKeys[0], projectKeys[1], projectKeys[2], "rail.order"};

// Stored lists by key; a key that is missing is an empty list.
using Lists = std::map<std::string, std::vector<std::string>, std::less<>>;

// One signed-in account's rail.
struct Account {
  std::string id;
  Lists lists;                // keys other than the nine are ignored
  std::set<std::string> own;  // identifiers of the shots the account owns

  // An account whose owned identifiers are stored upper-cased, the form in
  // which shot identifiers are compared.
  static Account make(std::string id, Lists lists, const std::vector<std::string>& own);
};

// Per key, the entries to take out of one account's list, in stored order and
// as often as they are stored. Only non-empty lists are present.
using Removals = std::map<std::string, std::vector<std::string>, std::less<>>;

// Per account id, its removals; only accounts with something to remove.
using Plan = std::map<std::string, Removals, std::less<>>;

// The text before the first TAB; the whole entry without one.
std::string_view leadingField(std::string_view entry);

// The text after the first TAB; empty without one.
std::string_view trailingField(std::string_view entry);

// The shot of a "rail.filed" entry: its leading field, upper-cased.
std::string filedShotID(std::string_view entry);

// The shot of a "rail.archived", "rail.pinned" or "rail.locked" entry: the
// entry upper-cased.
std::string shotID(std::string_view entry);

// What to take out of each account's lists. A project that another account
// has filed strictly more of its own shots in is dropped from the account,
// with its filings, icons, addresses, rules and place in the order; shots
// owned by another account and not by this one leave its shot lists. Owned
// identifiers are compared upper-cased whatever their stored case. Accounts
// that share an id count as one: their tallies add up and their removals are
// merged (an entry as often as the longer of them holds it). Empty for a
// single account.
Plan plan(const std::vector<Account>& accounts);

// `list` without every entry equal to one of `remove` (all occurrences), the
// rest in order.
std::vector<std::string> removing(const std::vector<std::string>& remove,
                                  const std::vector<std::string>& list);

}  // namespace tracemark::AccountRepair
