/*
 * Works out which stored rail entries sit in the wrong account's lists, and filters lists by such
 * entries. The plan runs in two passes over the accounts: the first tallies, per account id and
 * project, the filings of shots the account itself owns, and the second weighs each account
 * against those with other ids. The second pass needs the complete tally, since a project stays or
 * goes by comparing counts. Shots are compared upper-cased, projects exactly as spelled. Nothing
 * here changes a stored list: the plan only names entries, and removing returns a filtered copy.
 */
#include "TracemarkCore/sync/AccountRepair.h"

#include <utility>

#include "TracemarkCore/platform/Immortal.h"
#include "TracemarkCore/platform/KeyedHash.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::AccountRepair {

namespace {

using Strings = std::vector<std::string>;

// Ids, projects and list entries come from every signed-in account's synced
// lists, so their tables are placed by the keyed hash.
using Texts = KeyedHash::TextSet<>;

// The result refers into the account, or to one shared empty list when the key is missing, so the
// account must outlive its use.
const Strings& listOf(const Account& account, std::string_view key) {
  static const Immortal<Strings> empty;
  const auto it = account.lists.find(key);
  return it == account.lists.end() ? *empty : it->second;
}

Texts upperCased(const std::set<std::string>& ids) {
  Texts out;
  for (const std::string& id : ids) out.insert(Text::upper(id));
  return out;
}

// Own shots filed per project, by account id.
using Tally = KeyedHash::TextMap<KeyedHash::TextMap<long>>;

long countOf(const Tally& tally, const std::string& account, const std::string& project) {
  // Looks up with find, so asking about an unknown account or project yields 0 and adds no row to
  // the tally.
  const auto byAccount = tally.find(account);
  if (byAccount == tally.end()) return 0;
  const auto n = byAccount->second.find(project);
  return n == byAccount->second.end() ? 0 : n->second;
}

// The entries of `list` that `remove` picks, in order.
template <class Pick>
Strings picked(const Strings& list, Pick remove) {
  Strings out;
  for (const std::string& entry : list) {
    if (remove(entry)) out.push_back(entry);
  }
  return out;
}

void put(Removals& removals, std::string_view key, Strings entries) {
  // Empty lists are never stored, which lets plan tell from removals.empty() that an account has
  // nothing to take out.
  if (!entries.empty()) removals.insert_or_assign(std::string(key), std::move(entries));
}

// Adds to `into` the entries of `more` it lacks, counting repeats: each entry
// ends up as often as the longer of the two holds it.
void mergeEntries(Strings& into, const Strings& more) {
  // Counts the copies in `into` not yet matched by one in `more`. With x once in `into` and twice
  // in `more`, the first x uses up the count and the second is appended, giving two.
  KeyedHash::TextMap<size_t> held;
  for (const std::string& entry : into) ++held[entry];
  for (const std::string& entry : more) {
    size_t& n = held[entry];
    if (n > 0) {
      --n;
    } else {
      into.push_back(entry);
    }
  }
}

}  // namespace

Account Account::make(std::string id, Lists lists, const std::vector<std::string>& own) {
  Account account{.id = std::move(id), .lists = std::move(lists), .own = {}};
  for (const std::string& shot : own) account.own.insert(Text::upper(shot));
  return account;
}

std::string_view leadingField(std::string_view entry) { return entry.substr(0, entry.find('\t')); }

std::string_view trailingField(std::string_view entry) {
  const size_t tab = entry.find('\t');
  // Only the first TAB splits, so a later one stays in the result: "s TAB p TAB q" gives "p TAB
  // q".
  return tab == std::string_view::npos ? std::string_view() : entry.substr(tab + 1);
}

std::string filedShotID(std::string_view entry) { return Text::upper(leadingField(entry)); }

std::string shotID(std::string_view entry) { return Text::upper(entry); }

Plan plan(const std::vector<Account>& accounts) {
  std::vector<Texts> owned;
  owned.reserve(accounts.size());
  // Upper-cased again because an Account filled in without make may hold any case. owned[i]
  // belongs to accounts[i].
  for (const Account& account : accounts) owned.push_back(upperCased(account.own));

  Tally tally;
  for (size_t x = 0; x < accounts.size(); ++x) {
    for (const std::string& entry : listOf(accounts[x], "rail.filed")) {
      // A filing of a shot the account doesn't own is no evidence for the project, so mixed-in
      // entries cannot raise its count.
      if (owned[x].count(filedShotID(entry)) != 0) {
        ++tally[accounts[x].id][std::string(trailingField(entry))];
      }
    }
  }

  Plan result;
  for (size_t a = 0; a < accounts.size(); ++a) {
    const Account& account = accounts[a];
    Texts foreign;
    std::set<std::string> otherIds;
    for (size_t o = 0; o < accounts.size(); ++o) {
      if (accounts[o].id == account.id) continue;
      otherIds.insert(accounts[o].id);
      for (const std::string& shot : owned[o]) {
        // A shot owned by both accounts is foreign to neither and stays in both.
        if (owned[a].count(shot) == 0) foreign.insert(shot);
      }
    }

    Texts dropped;
    Strings droppedEntries;
    for (const std::string& entry : listOf(account, "rail.projects")) {
      const std::string project(leadingField(entry));
      const long mine = countOf(tally, account.id, project);
      for (const std::string& other : otherIds) {
        // Strictly more, so a tie leaves the project with both accounts. With 2 filings here and 3
        // there, it is dropped here, and the other account keeps it because 2 > 3 fails.
        if (countOf(tally, other, project) > mine) {
          dropped.insert(project);
          droppedEntries.push_back(entry);
          // One account with more is enough; going on could list the same stored entry twice.
          break;
        }
      }
    }

    Removals removals;
    put(removals, "rail.projects", std::move(droppedEntries));
    put(removals, "rail.filed", picked(listOf(account, "rail.filed"), [&](const std::string& e) {
          return foreign.count(filedShotID(e)) != 0 ||
                 dropped.count(trailingField(e)) != 0;
        }));
    // Starts at 1 because "rail.filed" is handled above: its entries also carry a project, so the
    // whole entry is not a shot identifier.
    for (size_t k = 1; k < shotKeys.size(); ++k) {
      put(removals, shotKeys[k], picked(listOf(account, shotKeys[k]), [&](const std::string& e) {
            return foreign.count(shotID(e)) != 0;
          }));
    }
    for (std::string_view key : projectKeys) {
      put(removals, key, picked(listOf(account, key), [&](const std::string& e) {
            return dropped.count(leadingField(e)) != 0;
          }));
    }
    // Order entries are compared whole, as bare project identifiers.
    put(removals, "rail.order", picked(listOf(account, "rail.order"), [&](const std::string& e) {
          return dropped.count(e) != 0;
        }));
    if (removals.empty()) continue;

    // A second account under the same id adds its removals to the first's
    // instead of replacing them, so that no removal is lost.
    const auto [at, inserted] = result.try_emplace(account.id, removals);
    if (inserted) continue;
    // A key the first account had no removals for starts as an empty list here and takes over all
    // the entries.
    for (auto& [key, entries] : removals) mergeEntries(at->second[key], entries);
  }
  return result;
}

std::vector<std::string> removing(const std::vector<std::string>& remove,
                                  const std::vector<std::string>& list) {
  // The set holds views into `remove` rather than copies, which works because it is gone before
  // the call returns.
  const KeyedHash::TextSet<std::string_view> gone(remove.begin(), remove.end());
  return picked(list, [&](const std::string& e) { return gone.count(e) == 0; });
}

}  // namespace tracemark::AccountRepair
