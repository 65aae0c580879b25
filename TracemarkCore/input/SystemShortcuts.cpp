/*
 * Combines a property-list dictionary of hot keys with a fixed table of named defaults, and keeps
 * no state between calls. Both entries and binding decode an entry through boundKey and fall back
 * on defaultBinding, but only entries looks at "enabled". The list that entries builds has the
 * form conflict searches. A change goes through setting, which edits its own copy of the
 * dictionary and returns it, so the caller must keep the result.
 */
#include "TracemarkCore/input/SystemShortcuts.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "TracemarkCore/input/Keys.h"
#include "TracemarkCore/platform/Concat.h"
#include "TracemarkCore/platform/Numbers.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::SystemShortcuts {
namespace {

constexpr int64_t kSaveScreen = Keys::EventFlag::shift | Keys::EventFlag::command;
constexpr int64_t kCopyScreen = Keys::EventFlag::control | kSaveScreen;

// Rows are grouped by purpose, not sorted by id, and known() exposes them in this order. The
// `mentioned` flags in entries run parallel to the rows.
constexpr Known kKnown[] = {
    {28, "Save picture of screen as a file", Keys::digit3, kSaveScreen},
    {29, "Copy picture of screen to the clipboard", Keys::digit3, kCopyScreen},
    {30, "Save picture of selected area as a file", Keys::digit4, kSaveScreen},
    {31, "Copy picture of selected area to the clipboard", Keys::digit4, kCopyScreen},
    {184, "Screenshot and recording options", Keys::digit5, kSaveScreen},
    {64, "Show Spotlight search", Keys::space, Keys::EventFlag::command},
    {65, "Show Finder search window", Keys::space,
     Keys::EventFlag::option | Keys::EventFlag::command},
    {60, "Select the previous input source", Keys::space, Keys::EventFlag::control},
    {61, "Select next source in Input menu", Keys::space,
     Keys::EventFlag::control | Keys::EventFlag::option},
};

// Goes through the same flag conversion as boundKey, so default and stored bindings compare alike
// in conflict.
Shortcut::Combination defaultBinding(const Known& k) {
  return {.keyCode = k.keyCode, .modifiers = Shortcut::modifiersFromEventFlags(k.eventFlags)};
}

// The key an entry binds: "value" › "parameters" holding at least three
// elements whose second and third read as integers, the key code not 65535.
std::optional<Shortcut::Combination> boundKey(const PropertyList& entry) {
  // A missing level passes null on to the next step, so the one check on `elements` covers every
  // way the path can break off.
  const PropertyList* value = entry.find("value");
  const PropertyList* parameters = value == nullptr ? nullptr : value->find("parameters");
  const PropertyList::Array* elements = parameters == nullptr ? nullptr : parameters->array();
  if (elements == nullptr || elements->size() < 3) return std::nullopt;
  // Element 0, the character code, is not read: the key code comes from index 1 and the flags from
  // index 2.
  const std::optional<int64_t> keyCode = (*elements)[1].integerValue();
  const std::optional<int64_t> flags = (*elements)[2].integerValue();
  if (!keyCode || !flags || *keyCode == Keys::none) return std::nullopt;
  return Shortcut::Combination{.keyCode = *keyCode,
                               .modifiers = Shortcut::modifiersFromEventFlags(*flags)};
}

// "enabled" is the boolean true, or a number whose integer value is not 0.
bool isEnabled(const PropertyList& entry) {
  const PropertyList* enabled = entry.find("enabled");
  if (enabled == nullptr) return false;
  // Tests whether a boolean is present, not its value: a stored false returns here and never
  // reaches the integer reading.
  if (const std::optional<bool> b = enabled->boolean()) return *b;
  const std::optional<int64_t> n = enabled->integerValue();
  return n.has_value() && *n != 0;
}

std::string nameFor(int64_t id) {
  if (const Known* k = knownHotKey(id)) return std::string(k->name);
  return Text::concat({"macOS shortcut ", std::to_string(id)});
}

}  // namespace

bool operator==(const Entry& a, const Entry& b) {
  return a.id == b.id && Text::canonicallyEqual(a.name, b.name) && a.keyCode == b.keyCode &&
         a.modifiers == b.modifiers;
}

std::span<const Known> known() { return kKnown; }

// The result points into the static table, so it stays valid, and entries can subtract kKnown from
// it to get a row index.
const Known* knownHotKey(int64_t id) {
  for (const Known& k : kKnown) {
    if (k.id == id) return &k;
  }
  return nullptr;
}

std::vector<Entry> entries(const PropertyList::Dictionary& dictionary) {
  std::vector<Entry> out;
  // Only whether a known id is mentioned matters, so no table holds the ids
  // the dictionary names: the standard hash of an integer is the integer
  // itself, and ids chosen to share a bucket would make every insert slow.
  std::vector<bool> mentioned(std::size(kKnown), false);
  // The map walks its keys in byte order, so entries of one id keep that order
  // through the stable sort below.
  for (const auto& [key, entry] : dictionary) {
    const std::optional<int64_t> id = Numbers::parseInteger(key);
    if (!id || entry.dictionary() == nullptr) continue;
    // Marked before the checks below, so a hot key that is switched off or has no readable key
    // does not come back with its default. The pointer difference is the row: id 64 marks index 5.
    if (const Known* k = knownHotKey(*id)) mentioned[static_cast<size_t>(k - kKnown)] = true;
    if (!isEnabled(entry)) continue;
    const std::optional<Shortcut::Combination> bound = boundKey(entry);
    if (!bound) continue;
    out.push_back(Entry{
        .id = *id, .name = nameFor(*id), .keyCode = bound->keyCode, .modifiers = bound->modifiers});
  }
  // Adds defaults in table order, 184 before 64, which leaves the ordering to the sort.
  for (size_t i = 0; i < std::size(kKnown); ++i) {
    const Known& k = kKnown[i];
    if (mentioned[i]) continue;
    const Shortcut::Combination d = defaultBinding(k);
    out.push_back(Entry{
        .id = k.id, .name = std::string(k.name), .keyCode = d.keyCode, .modifiers = d.modifiers});
  }
  // Compares ids alone, so equal ids keep the order they were added in: "028" stays ahead of "28".
  std::stable_sort(out.begin(), out.end(),
                   [](const Entry& a, const Entry& b) { return a.id < b.id; });
  return out;
}

std::optional<Shortcut::Combination> binding(int64_t id,
                                             const PropertyList::Dictionary& dictionary) {
  const auto it = dictionary.find(std::to_string(id));
  if (it != dictionary.end() && it->second.dictionary() != nullptr) {
    // An entry without a readable key falls through to the known default instead of ending the
    // search.
    if (std::optional<Shortcut::Combination> bound = boundKey(it->second)) return bound;
  }
  if (const Known* k = knownHotKey(id)) return defaultBinding(*k);
  return std::nullopt;
}

std::optional<Entry> conflict(const Shortcut& shortcut, std::span<const Entry> entries) {
  for (const Entry& e : entries) {
    // Modifiers must match exactly: a shortcut with one modifier more than the entry is no
    // conflict.
    if (e.keyCode == shortcut.keyCode && e.modifiers == shortcut.modifiers) return e;
  }
  return std::nullopt;
}

PropertyList::Dictionary setting(int64_t id, bool on, PropertyList::Dictionary dictionary) {
  const std::string key = std::to_string(id);
  const auto it = dictionary.find(key);
  if (it != dictionary.end()) {
    // Changes only "enabled" in place, so a binding the user has customised survives being
    // switched off and on again.
    if (PropertyList::Dictionary* entry = it->second.dictionary()) {
      (*entry)["enabled"] = PropertyList{on};
      return dictionary;
    }
  }
  // Without a table row there is no key to write, so an unknown id returns the dictionary as it
  // came, even when a value that is not a dictionary sits under its key.
  const Known* k = knownHotKey(id);
  if (k == nullptr) return dictionary;
  // The order must match what boundKey reads, key code second and flags third, so that binding
  // gives the same default for the new entry. The first element holds 65535 in place of a
  // character code.
  PropertyList::Array parameters{PropertyList{int64_t{Keys::none}}, PropertyList{k->keyCode},
                                 PropertyList{k->eventFlags}};
  PropertyList::Dictionary value;
  value.emplace("parameters", PropertyList{std::move(parameters)});
  value.emplace("type", PropertyList{std::string("standard")});
  PropertyList::Dictionary entry;
  entry.emplace("enabled", PropertyList{on});
  entry.emplace("value", PropertyList{std::move(value)});
  // The key may already hold a value that is not a dictionary; emplace would leave that value in
  // place, while this replaces it.
  dictionary.insert_or_assign(key, PropertyList{std::move(entry)});
  return dictionary;
}

}  // namespace tracemark::SystemShortcuts
