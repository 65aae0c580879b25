// The input rules over outside text, chosen by the first byte (its value
// modulo 4): 0 the system's hot-key dictionary, built from the bytes that
// follow; 1 a stored shortcut's JSON; 2 dictated text, then a NUL, then the
// text before it; 3 a dictation's run of results, split at NUL, each result's
// first byte saying whether it is final (odd) or passing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "TracemarkCore/input/Shortcut.h"
#include "TracemarkCore/input/SpokenText.h"
#include "TracemarkCore/input/SystemShortcuts.h"
#include "TracemarkCore/input/TalkTranscript.h"
#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/platform/PropertyList.h"
#include "TracemarkCore/platform/Text.h"
#include "fuzz/FuzzCheck.h"

using tracemark::fuzz::check;

namespace {

using namespace tracemark;

// Takes bytes from the front of the input; zeros once it runs out.
struct Bytes {
  std::string_view rest;

  bool empty() const { return rest.empty(); }
  uint8_t next() {
    if (rest.empty()) return 0;
    const auto byte = static_cast<uint8_t>(rest.front());
    rest.remove_prefix(1);
    return byte;
  }
  std::string text(size_t most) {
    // The length byte is taken first, in a statement of its own: read in the
    // same call as rest.size(), the size could be the one before the byte left.
    const size_t wanted = next() % (most + 1);
    const size_t length = std::min(wanted, rest.size());
    std::string out(rest.substr(0, length));
    rest.remove_prefix(length);
    return out;
  }
  template <class T>
  T raw() {
    unsigned char buffer[sizeof(T)] = {};
    for (unsigned char& b : buffer) b = next();
    T value;
    std::memcpy(&value, buffer, sizeof(T));
    return value;
  }
};

// Keys the rules look for, so that small inputs reach them; other keys are
// arbitrary text.
constexpr std::string_view kKeys[] = {
    "28",
    "29",
    "30",
    "31",
    "184",
    "64",
    "65",
    "60",
    "61",
    "028",
    "+30",
    "-1",
    "65535",
    "enabled",
    "value",
    "parameters",
    "type",
    "9223372036854775807",
    "9223372036854775808",
    "",
};

PropertyList::Dictionary dictionaryFrom(Bytes& in, int depth);

PropertyList valueFrom(Bytes& in, int depth) {
  switch (in.next() % 9) {
    case 0:
      return PropertyList{(in.next() & 1) != 0};
    case 1:  // small integers, the usual key codes and flags
      return PropertyList{static_cast<int64_t>(in.raw<int16_t>()) * (in.next() % 3 == 0 ? 256 : 1)};
    case 2:
      return PropertyList{in.raw<int64_t>()};
    case 3:  // any double: NaN, infinities, beyond int64
      return PropertyList{in.raw<double>()};
    case 4:
      return PropertyList{in.text(16)};
    case 5:
      return PropertyList{Date{in.raw<double>()}};
    case 6: {
      const std::string bytes = in.text(8);
      return PropertyList{PropertyList::Data(bytes.begin(), bytes.end())};
    }
    case 7: {
      PropertyList::Array array;
      if (depth < 4) {
        for (int n = in.next() % 5; n > 0 && !in.empty(); --n) {
          array.push_back(valueFrom(in, depth + 1));
        }
      }
      return PropertyList{std::move(array)};
    }
    default:
      return PropertyList{depth < 4 ? dictionaryFrom(in, depth + 1) : PropertyList::Dictionary{}};
  }
}

PropertyList::Dictionary dictionaryFrom(Bytes& in, int depth) {
  PropertyList::Dictionary dictionary;
  for (int n = in.next() % 6; n > 0 && !in.empty(); --n) {
    const uint8_t pick = in.next();
    std::string key = pick < 0xC0 ? std::string(kKeys[pick % std::size(kKeys)]) : in.text(12);
    dictionary.insert_or_assign(std::move(key), valueFrom(in, depth));
  }
  return dictionary;
}

// A value's bytes, reals by their bits: PropertyList's own equality never
// holds for NaN, but a value left alone must stay bit for bit what it was.
void appendBytes(std::string& out, const PropertyList& value) {
  out += static_cast<char>(value.value.index());
  const auto appendRaw = [&out](const auto& x) {
    out.append(reinterpret_cast<const char*>(&x), sizeof x);
  };
  if (const bool* b = std::get_if<bool>(&value.value)) appendRaw(*b);
  if (const int64_t* n = std::get_if<int64_t>(&value.value)) appendRaw(*n);
  if (const double* d = std::get_if<double>(&value.value)) appendRaw(*d);
  if (const Date* d = std::get_if<Date>(&value.value)) appendRaw(d->secondsSinceReference);
  if (const std::string* s = value.string()) appendRaw(s->size()), out += *s;
  if (const PropertyList::Data* d = std::get_if<PropertyList::Data>(&value.value)) {
    appendRaw(d->size());
    out.append(d->begin(), d->end());
  }
  if (const PropertyList::Array* a = value.array()) {
    appendRaw(a->size());
    for (const PropertyList& element : *a) appendBytes(out, element);
  }
  if (const PropertyList::Dictionary* d = value.dictionary()) {
    appendRaw(d->size());
    for (const auto& [key, element] : *d) {
      appendRaw(key.size());
      out += key;
      appendBytes(out, element);
    }
  }
}

bool same(const PropertyList& a, const PropertyList& b) {
  std::string x, y;
  appendBytes(x, a);
  appendBytes(y, b);
  return x == y;
}

bool same(const PropertyList::Dictionary& a, const PropertyList::Dictionary& b) {
  return same(PropertyList{a}, PropertyList{b});
}

void systemShortcuts(Bytes in) {
  const int64_t id = in.next() % 2 == 0 ? SystemShortcuts::known()[in.next() % 9].id
                                        : static_cast<int64_t>(in.raw<int16_t>());
  const bool on = (in.next() & 1) != 0;
  const PropertyList::Dictionary dictionary = dictionaryFrom(in, 0);

  const std::vector<SystemShortcuts::Entry> entries = SystemShortcuts::entries(dictionary);
  for (size_t k = 0; k < entries.size(); ++k) {
    check(entries[k].keyCode != 65535);
    if (k > 0) check(entries[k - 1].id <= entries[k].id);
    const Shortcut shortcut{.keyCode = entries[k].keyCode, .modifiers = entries[k].modifiers};
    const std::optional<SystemShortcuts::Entry> clash =
        SystemShortcuts::conflict(shortcut, entries);
    check(clash && clash->keyCode == shortcut.keyCode && clash->modifiers == shortcut.modifiers);
  }
  for (const SystemShortcuts::Known& k : SystemShortcuts::known()) {
    check(SystemShortcuts::binding(k.id, dictionary).has_value());
  }

  const PropertyList::Dictionary set = SystemShortcuts::setting(id, on, dictionary);
  const std::string key = std::to_string(id);
  for (const auto& [other, value] : dictionary) {
    if (other != key) check(set.count(other) == 1 && same(set.at(other), value));
  }
  const auto was = dictionary.find(key);
  const auto now = set.find(key);
  if (was != dictionary.end() && was->second.dictionary() != nullptr) {
    // An existing entry keeps every field but "enabled".
    const PropertyList::Dictionary& before = *was->second.dictionary();
    const PropertyList::Dictionary* after = now->second.dictionary();
    check(after != nullptr);
    check(after->at("enabled") == PropertyList{on});
    for (const auto& [field, value] : before) {
      if (field != "enabled") check(same(after->at(field), value));
    }
  } else if (SystemShortcuts::knownHotKey(id) != nullptr) {
    // A new entry binds the default key, listed exactly when switched on.
    check(SystemShortcuts::binding(id, set) == SystemShortcuts::binding(id, {}));
    bool listed = false;
    for (const SystemShortcuts::Entry& e : SystemShortcuts::entries(set)) {
      listed = listed || e.id == id;
    }
    if (on) check(listed);
  } else {
    check(same(set, dictionary));
  }
}

void shortcutJson(std::string_view text) {
  const Outcome<Shortcut> read = Json::decode<Shortcut>(text, {});
  if (!read.ok()) return;
  const Shortcut& shortcut = *read;
  const Outcome<std::string> written = Json::encode(shortcut, {});
  check(written.ok());
  const Outcome<Shortcut> again = Json::decode<Shortcut>(*written, {});
  check(again.ok() && *again == shortcut);

  (void)shortcut.text();
  (void)shortcut.carbonModifiers();
  (void)Shortcut::keyName(shortcut.keyCode, shortcut.key);
  check(Shortcut::modifiersFromEventFlags(shortcut.eventFlags()) ==
        (shortcut.modifiers &
         Shortcut::Modifiers::of({Shortcut::Modifiers::control, Shortcut::Modifiers::option,
                                  Shortcut::Modifiers::shift, Shortcut::Modifiers::command})));
  (void)shortcut.isValid();
  const Shortcut::Combination own{.keyCode = shortcut.keyCode, .modifiers = shortcut.modifiers};
  if (const std::optional<Shortcut> next = shortcut.suggestion({&own, 1})) {
    check(next->keyCode == shortcut.keyCode);
    check(shortcut.modifiers.isSubset(next->modifiers) && next->modifiers != shortcut.modifiers);
    check(next->modifiers.contains(Shortcut::Modifiers::command) ==
          shortcut.modifiers.contains(Shortcut::Modifiers::command));
  }
}

void spokenText(std::string_view text) {
  const size_t cut = text.find('\0');
  const std::string_view dictated = text.substr(0, cut);
  const std::string_view preceding =
      cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
  for (const std::string& tidied :
       {SpokenText::tidy(dictated, preceding), SpokenText::tidySentence(dictated)}) {
    // Lines are joined and runs of spaces made one. A space carrying a
    // combining mark is a character of its own, no space.
    check(tidied.find_first_of("\r\n") == std::string::npos);
    const std::vector<std::string> characters = Text::graphemes(tidied);
    for (size_t k = 1; k < characters.size(); ++k) {
      check(characters[k - 1] != " " || characters[k] != " ");
    }
  }
  (void)SpokenText::lowercaseFirst(text);
}

void transcript(std::string_view text) {
  TalkTranscript talk;
  std::string settled;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\0', start), text.size());
    const std::string_view result = text.substr(start, end - start);
    const bool isFinal = !result.empty() && (static_cast<uint8_t>(result.front()) & 1) != 0;
    talk.update(result, isFinal);
    if (isFinal) {
      settled += result;
      check(talk.passing.empty());
    } else {
      check(talk.passing == result);
    }
    check(talk.settled == settled);
    check(talk.text() == talk.settled + talk.passing);
    check(talk == talk);
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      systemShortcuts(Bytes{text});
      break;
    case 1:
      shortcutJson(text);
      break;
    case 2:
      spokenText(text);
      break;
    default:
      transcript(text);
      break;
  }
  return 0;
}
