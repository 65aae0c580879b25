// The list rules of SyncPlan: tab-keyed line merges, list changes, kept copies
// and device labels.
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "TracemarkCore/platform/IdTable.h"
#include "TracemarkCore/platform/Immortal.h"
#include "TracemarkCore/platform/KeyedHash.h"
#include "TracemarkCore/platform/OptionalText.h"
#include "TracemarkCore/sync/SyncPlan.h"

namespace tracemark::SyncPlan {
namespace {

// Texts mapped to small numbers under canonical equivalence. The views point
// into the caller's lists, which outlive the table.
using TextSlots =
    std::unordered_map<std::string_view, ListPosition, Text::CanonicalHash, Text::CanonicalEqual>;

// The number of `text`, handing out the next one on first sight.
ListPosition slotOf(TextSlots& slots, std::string_view text) {
  return slots.try_emplace(text, static_cast<ListPosition>(slots.size())).first->second;
}

// \d of ICU regular expressions: a decimal digit of any script.
bool isRegexDigit(char32_t c) { return Text::generalCategory(c) == "Nd"; }

std::string_view lineKey(std::string_view line) { return line.substr(0, line.find('\t')); }

// Where a key's first line stands in each list.
struct KeyLines {
  ListPosition base = kNoPosition;
  ListPosition theirs = kNoPosition;
  ListPosition mine = kNoPosition;
};

}  // namespace

std::vector<std::string> mergeLines(const std::optional<std::vector<std::string>>& base,
                                    const std::vector<std::string>& theirs,
                                    const std::vector<std::string>& mine) {
  static const Immortal<std::vector<std::string>> none;
  const std::vector<std::string>& baseLines = base ? *base : *none;
  TextSlots slots;
  slots.reserve(mine.size() + theirs.size());
  std::vector<KeyLines> keys;
  // Numbers each line's key into `numbers` and notes the first line of each
  // key under `field`. Lists synced from one another stay mostly aligned, so a
  // line whose key is byte for byte that of the `reference` line facing it
  // (give or take a shift that follows the last look-up) takes its number
  // without a look-up.
  const auto index = [&](const std::vector<std::string>& lines, ListPosition KeyLines::*field,
                         std::vector<ListPosition>& numbers,
                         const std::vector<std::string>* reference,
                         const std::vector<ListPosition>* known, ListPosition KeyLines::*refField) {
    numbers.resize(lines.size());
    ptrdiff_t shift = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string_view key = lineKey(lines[i]);
      const size_t j = i + static_cast<size_t>(shift);  // wraps past the end when negative
      ListPosition slot;
      if (reference && j < reference->size() && lineKey((*reference)[j]) == key) {
        slot = (*known)[j];
      } else {
        slot = slotOf(slots, key);
        if (slot == keys.size()) keys.emplace_back();
        if (reference && keys[slot].*refField != kNoPosition) {
          shift = static_cast<ptrdiff_t>(keys[slot].*refField) - static_cast<ptrdiff_t>(i);
        }
      }
      numbers[i] = slot;
      ListPosition& at = keys[slot].*field;
      if (at == kNoPosition) at = static_cast<ListPosition>(i);
    }
  };
  // Numbers go out in order of first sight, so the keys of mine and then
  // theirs are numbered in the order of the result.
  std::vector<ListPosition> mineNumbers, theirsNumbers, baseNumbers;
  index(mine, &KeyLines::mine, mineNumbers, nullptr, nullptr, nullptr);
  index(theirs, &KeyLines::theirs, theirsNumbers, &mine, &mineNumbers, &KeyLines::mine);
  const size_t resultKeys = keys.size();
  index(baseLines, &KeyLines::base, baseNumbers, &theirs, &theirsNumbers, &KeyLines::theirs);

  std::vector<std::string> merged;
  merged.reserve(resultKeys);
  for (size_t k = 0; k < resultKeys; ++k) {
    const KeyLines& key = keys[k];
    const std::string* picked = nullptr;
    if (key.theirs != kNoPosition) {
      const std::string& their = theirs[key.theirs];
      const bool theirsKeptBase =
          key.base != kNoPosition && Text::canonicallyEqual(baseLines[key.base], their);
      if (!theirsKeptBase) {
        picked = &their;
      } else if (key.mine != kNoPosition) {
        picked = &mine[key.mine];
      }
    } else if (key.base == kNoPosition) {
      picked = &mine[key.mine];
    }
    if (picked) merged.push_back(*picked);
  }
  return merged;
}

Changes changes(const std::vector<std::string>& old, const std::vector<std::string>& updated) {
  using Set = std::unordered_set<std::string_view, Text::CanonicalHash, Text::CanonicalEqual>;
  const Set oldSet(old.begin(), old.end());
  const Set newSet(updated.begin(), updated.end());
  Changes out;
  for (const std::string& s : updated) {
    if (!oldSet.count(s)) out.added.push_back(s);
  }
  for (const std::string& s : old) {
    if (!newSet.count(s)) out.removed.push_back(s);
  }
  return out;
}

bool Kept::equals(const Kept& a, const Kept& b) {
  return Text::canonicallyEqual(a.id, b.id) && a.taken == b.taken &&
         Text::canonicallyEqualOptional(a.origin, b.origin) && a.held == b.held;
}

TextSet keptIds(const std::vector<Kept>& copies, int64_t count) {
  TextSlots origins;
  std::vector<std::vector<const Kept*>> groups;
  for (const Kept& copy : copies) {
    const ListPosition group = slotOf(origins, copy.origin ? std::string_view(*copy.origin) : "");
    if (group == groups.size()) groups.emplace_back();
    groups[group].push_back(&copy);
  }
  // Newest first, then the later id first. A date that is not a number would
  // break the strict order the sort needs, so it ranks below every date.
  const auto before = [](const Kept* a, const Kept* b) {
    const double x = a->taken.secondsSinceReference;
    const double y = b->taken.secondsSinceReference;
    if (std::isnan(x) != std::isnan(y)) return std::isnan(y);
    if (x != y && !std::isnan(x)) return x > y;
    return Text::canonicalCompare(a->id, b->id) > 0;
  };
  TextSet kept;
  for (std::vector<const Kept*>& group : groups) {
    std::stable_sort(group.begin(), group.end(), before);
    for (size_t rank = 0; rank < group.size(); ++rank) {
      // Ranks are below the list's size, so a count that large keeps them all.
      const bool inQuota = count > 0 && rank < static_cast<uint64_t>(count);
      if (inQuota || group[rank]->held) kept.insert(group[rank]->id);
    }
  }
  return kept;
}

std::string modelFamily(std::string_view model) {
  struct Family {
    std::string_view prefix;
    std::string_view name;
  };
  // "macbook" after its longer relatives, since the first match wins.
  static constexpr std::array<Family, 7> families = {{
      {"macbookair", "MacBook Air"},
      {"macbookpro", "MacBook Pro"},
      {"macbook", "MacBook"},
      {"imac", "iMac"},
      {"macmini", "Mac mini"},
      {"macstudio", "Mac Studio"},
      {"macpro", "Mac Pro"},
  }};
  const std::string lowered = Text::lower(model);
  for (const Family& family : families) {
    if (Text::hasPrefix(lowered, family.prefix)) return std::string(family.name);
  }
  return "";
}

std::string stripCopyNumber(std::string_view name) {
  // Read from the end, as the pattern \s*\(\d+\)\z would match it (\s is
  // the White_Space property there, \d a decimal digit of any script): the
  // pattern itself backtracks through every run of white space, which takes
  // quadratic time on a name of many spaces, and its "$" form would also
  // match before a final line break.
  const std::u32string scalars = Text::scalars(name);
  size_t at = scalars.size();
  size_t bytes = 0;  // UTF-8 length of what the match covers
  const auto take = [&](char32_t c) {
    --at;
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  };
  if (at == 0 || scalars[at - 1] != U')') return std::string(name);
  take(U')');
  const size_t digitsEnd = at;
  while (at > 0 && isRegexDigit(scalars[at - 1])) take(scalars[at - 1]);
  if (at == digitsEnd || at == 0 || scalars[at - 1] != U'(') return std::string(name);
  take(U'(');
  while (at > 0 && Text::isWhiteSpace(scalars[at - 1])) take(scalars[at - 1]);
  // The match holds only well-formed characters, so its bytes end `name`.
  return std::string(name.substr(0, name.size() - bytes));
}

std::map<std::string, std::string> deviceLabels(const std::vector<Device>& devices) {
  std::vector<std::string> families;
  families.reserve(devices.size());
  KeyedHash::TextMap<size_t> familyCount;
  for (const Device& device : devices) {
    families.push_back(modelFamily(device.model));
    if (!families.back().empty()) ++familyCount[families.back()];
  }
  std::map<std::string, std::string> labels;
  for (size_t i = 0; i < devices.size(); ++i) {
    std::string label;
    if (!families[i].empty() && familyCount[families[i]] == 1) {
      label = families[i];
    } else {
      label = stripCopyNumber(devices[i].name);
      if (label.empty()) label = "Mac";
    }
    labels.insert_or_assign(devices[i].id, std::move(label));
  }
  return labels;
}

}  // namespace tracemark::SyncPlan
