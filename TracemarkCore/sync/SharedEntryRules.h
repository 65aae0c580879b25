// SharedEntryRules in sync/: the merges and edit rights. The shot list's order
// and empty-list texts are in team/SharedEntryRules.h.
//
// The rules for entries that the members of a shared project edit on several
// Macs: three-way merges of a shot's markup items and of the app's JSON
// record lists, who may change which item, taking back the changes a member
// of a restricted project was not allowed to make, and what of a shot's
// capture source may be shared with the team.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "TracemarkCore/capture/ShotSource.h"
#include "TracemarkCore/document/JSONValue.h"
#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/platform/Uuid.h"

namespace tracemark::SharedEntryRules {

// Account texts as a set under canonical equivalence.
using Accounts = std::unordered_set<std::string, Text::CanonicalHash, Text::CanonicalEqual>;

// The identity of one shared record. The kind keeps the two sorts apart, so no
// crafted "id" text can ever name a record that has none.
struct RecordKey {
  enum class Kind {
    id,     // an object whose "id" is a string: `text` is that string
    value,  // any other record: `text` stands for the whole value
  };
  Kind kind = Kind::id;
  // In canonically composed (NFC) form, so equivalent keys are equal bytes.
  std::string text;

  friend bool operator==(const RecordKey&, const RecordKey&) = default;
};

// The identity of `record`: the "id" string of an object that has one; for
// any other record (no "id", an "id" that is not a string, not an object) a
// text form of the whole value, equal for values that JSONValue::equals finds
// equal (objects whatever their key order, 0 and -0 alike).
RecordKey recordKey(const JSONValue& record);

// Three-way merge of a shot's items by id. The result has B's order, then the
// items only A holds in A's order; where both sides changed an item A's
// version wins (B's, when the two versions are equal); a deletion removes an
// item the other side left as in `base` and loses against a change; each id
// occurs once. A list that holds an id
// twice is compared through its first element with that id, while its walk
// still visits every element.
std::vector<Item> mergeItems(const std::vector<Item>& base, const std::vector<Item>& a,
                             const std::vector<Item>& b);

// mergeItems for record lists, by recordKey and JSONValue::equals. A record
// without a string "id" cannot change in place: an edit drops the old value
// (unless the other side edited it too) and adds the new one. Once an identity
// is placed, B's later elements of it are not compared again, so A's first
// record of an identity is compared with base at most once however often B
// repeats it. With JSONValue::equals matching reordered keys in k log k, a
// merge costs in proportion to the size of the three lists, give or take the
// logarithm of that sorting.
std::vector<JSONValue> mergeRecords(const std::vector<JSONValue>& base,
                                    const std::vector<JSONValue>& a,
                                    const std::vector<JSONValue>& b);

// mergeRecords with each absent list read as empty; absent when the merge is
// empty.
std::optional<std::vector<JSONValue>> mergeOptionalRecords(
    const std::optional<std::vector<JSONValue>>& base,
    const std::optional<std::vector<JSONValue>>& a, const std::optional<std::vector<JSONValue>>& b);

// Whether `me` may change `item`: always in a project that is not restricted
// and for the owner; otherwise only when the item's author (`by`, the owner
// when absent) is `me`.
bool canEdit(const Item& item, std::string_view me, bool restricted, std::string_view owner);

// The items to keep after a member's editing, and whether any change was taken
// back.
struct Edits {
  std::vector<Item> items;
  bool changed = false;
};

// `edited` with each new item (id not in `previous`) that has no `by` given
// `by` = me. In a restricted project, for a member other than the owner, every
// change to another author's item (an item without `by` is the owner's) is
// reset to its previous version in place, every such item deleted comes back
// at its previous index (at the end when the list is shorter), and a new item
// carrying another account as `by` is given `by` = me, each with `changed`
// set. Reordering, adding and changing one's own items stand.
Edits applyEdits(const std::vector<Item>& previous, const std::vector<Item>& edited,
                 std::string_view me, bool restricted, std::string_view owner);

// False for a redaction and a filled box, whoever drew them; otherwise whether
// the item's author (`by`, else `defaultAuthor`) is one of `accounts`.
bool isMarkByAnyOf(const Item& item, const Accounts& accounts, std::string_view defaultAuthor);

// The inputs of authorMatch.
struct AuthorCheck {
  bool override = false;
  // Only whether one is present counts; absent or 0 is no restriction.
  std::optional<int64_t> restriction;
  std::optional<std::string> first;
  std::optional<std::string> second;
  bool veto = false;
};

// In this order: false on a veto; true on an override; true without a
// restriction; false when either account is absent; else whether the two
// accounts are canonically equivalent.
bool authorMatch(const AuthorCheck& check);

// The source fit to share: absent unless `include`; otherwise `source` with
// its url cleaned by SharedMerge::cleanURL and, when it is private, without
// window, url, page and about. app, bundle, isPrivate and taken stay.
std::optional<ShotSource> shareableSource(const ShotSource& source, bool include);

}  // namespace tracemark::SharedEntryRules

template <>
struct std::hash<tracemark::SharedEntryRules::RecordKey> {
  size_t operator()(const tracemark::SharedEntryRules::RecordKey& key) const noexcept {
    return static_cast<size_t>(tracemark::KeyedHash::ofBytes(key.text)) ^
           static_cast<size_t>(key.kind);
  }
};
