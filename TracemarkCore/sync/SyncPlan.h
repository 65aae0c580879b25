// How one device's items sync with the sharing service: the step for each item
// from its local record and its state on the service, the small predicates
// around it, the three-way merge of tab-keyed line lists, which local copies a
// device keeps, and the labels of the user's Macs. The app performs every
// step; these functions only decide, over the values it passes in.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/platform/Date.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::SyncPlan {

// Texts as a set under canonical equivalence (device names, item ids).
using TextSet = std::unordered_set<std::string, Text::CanonicalHash, Text::CanonicalEqual>;

// An item's files, name to content; names are unique under canonical
// equivalence.
using Files = std::map<std::string, std::string, Text::CanonicalLess>;

// True when both maps hold the same names with canonically equivalent contents.
bool sameFiles(const Files& a, const Files& b);

// The local sync record of one item, stored by the app as JSON.
struct Local {
  int64_t rev = 0;                     // carried, read by no rule here
  Files files;                         // compared as a whole with the remote's
  std::string at;                      // last local change, ordered as text
  bool dirty = false;                  // changes not yet pushed
  bool deleted = false;                // deleted on this device
  std::optional<std::string> origin;   // the device the item came from
  bool absent = false;                 // carried, read by no rule here
  std::optional<std::string> content;  // carried; see originOrContentDiffers

  // Field by field, texts and file maps under canonical equivalence.
  static bool equals(const Local& a, const Local& b);
  friend bool operator==(const Local& a, const Local& b) { return equals(a, b); }
};

// The item's state on the service.
struct Remote {
  std::string id;
  int64_t rev = 0;
  std::string at;   // time of the remote change, ordered as text
  std::string mac;  // the device that made it; carried
  bool deleted = false;
  Files files;

  static bool equals(const Remote& a, const Remote& b);
  friend bool operator==(const Remote& a, const Remote& b) { return equals(a, b); }
};

// What to do with one item.
enum class Step {
  note,                    // nothing to transfer: the files agree, or both sides deleted it
  download,                // fetch the remote files
  trashLocalThenDownload,  // move the local copy to the trash, then fetch
  trashLocal,              // move the local copy to the trash
  push,                    // send the local change
  skip,                    // do nothing
};

// The step for one item. A dirty local record pushes unless its `at` orders
// before the remote `at` (canonically different and smaller as text); an older
// dirty record yields to the remote side (trashLocalThenDownload, download,
// trashLocal, or note when both deleted it). A clean record used by the caller
// gives trashLocal for a remote deletion, note when the files agree and
// download otherwise. Without a used record (absent, or clean with `useLocal`
// false) a remote deletion gives skip, a live remote download when `fetchNew`
// and skip otherwise.
Step chooseStep(const std::optional<Local>& local, bool useLocal, const Remote& remote,
                bool fetchNew);

// True when `other` is absent or orders before `at` as text; false when the
// two are canonically equivalent.
bool isAfter(std::string_view at, const std::optional<std::string>& other);

// Whether the origin (this device when absent) is this device, for an empty
// `devices`, or is one of `devices` otherwise.
bool originMatches(const std::optional<std::string>& origin, const TextSet& devices,
                   std::string_view thisDevice);

// True when the origin is present and is not `device`, or when both contents
// are present and differ; an absent content never counts as a difference.
bool originOrContentDiffers(const std::optional<std::string>& origin, std::string_view device,
                            const std::optional<std::string>& content,
                            const std::optional<std::string>& otherContent);

// ---- Line lists, kept copies and device labels ------------------------------

// Three-way merge of line lists keyed by the text before each line's first TAB
// (the whole line when it has none; keys and lines compare canonically). Only
// the first line of a key counts in each list. Keys come in the order of their
// first line in `mine`, then in `theirs`; a key takes theirs' line when theirs
// added or changed it, mine's line (or none) when theirs left it as in `base`,
// no line when theirs deleted it, and mine's line when only mine has it. An
// absent base counts as empty, so every key of either list survives.
std::vector<std::string> mergeLines(const std::optional<std::vector<std::string>>& base,
                                    const std::vector<std::string>& theirs,
                                    const std::vector<std::string>& mine);

// What changed from one list to another, each in its own list's order and with
// its repeats.
struct Changes {
  std::vector<std::string> added;    // elements of the new list the old one lacks
  std::vector<std::string> removed;  // elements of the old list the new one lacks
};

// Membership is tested canonically against the other list as a set.
Changes changes(const std::vector<std::string>& old, const std::vector<std::string>& updated);

// One local copy of an item.
struct Kept {
  std::string id;
  Date taken;                         // newer copies are preferred
  std::optional<std::string> origin;  // copies are ranked within each origin
  bool held = false;                  // kept whatever its rank

  // Texts canonically, the date exactly.
  static bool equals(const Kept& a, const Kept& b);
  friend bool operator==(const Kept& a, const Kept& b) { return equals(a, b); }
};

// The ids to keep: within each origin (absent and "" are one origin), the
// `count` newest copies (equal dates: the id that orders later as text ranks
// first; a date that is not a number ranks below every other), plus every held
// copy. A count of 0 or less keeps only the held copies.
TextSet keptIds(const std::vector<Kept>& copies, int64_t count);

// The family of a Mac model identifier by its lower-cased prefix
// ("MacBookPro18,3" -> "MacBook Pro", "iMac21,1" -> "iMac"); "" when no family
// matches ("Mac14,2").
std::string modelFamily(std::string_view model);

// `name` without one trailing copy number: white space, then a parenthesised
// run of decimal digits, at the very end of the text ("Studio (2)" ->
// "Studio", "A (1) (2)" -> "A (1)"). A line break after the number keeps it.
std::string stripCopyNumber(std::string_view name);

// One of the user's Macs.
struct Device {
  std::string id;
  std::string name;
  std::string model;  // model identifier, e.g. "MacBookPro18,3"
};

// Each device's label: its family when no other device has that family, else
// its name without a copy number, else "Mac". Labels need not be distinct.
// When an id is listed twice, its last device's label stands.
std::map<std::string, std::string> deviceLabels(const std::vector<Device>& devices);

}  // namespace tracemark::SyncPlan

namespace tracemark {

// Keys "rev", "files", "at", "dirty", "deleted", "origin", "absent",
// "content". "origin" and "content" are optional (missing or null reads as
// absent; written only when present); the other keys are required. Unknown
// keys are ignored; a wrong type under any key fails the record.
template <>
struct Json::Codec<SyncPlan::Local> : Json::RecordCodec<SyncPlan::Local> {
  template <class Io, class Record>
  static void fields(Io& io, Record& local) {
    io.required("rev", local.rev);
    io.required("files", local.files);
    io.required("at", local.at);
    io.required("dirty", local.dirty);
    io.required("deleted", local.deleted);
    io.optional("origin", local.origin);
    io.required("absent", local.absent);
    io.optional("content", local.content);
  }
};

}  // namespace tracemark
