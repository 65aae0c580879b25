#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/platform/KeyedHash.h"
#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/platform/TextSplit.h"
#include "TracemarkCore/team/SharedWork.h"

namespace tracemark::SharedWork {
namespace {

// Character tests on one grapheme cluster.
bool isLetterOrNumber(std::string_view character) {
  const std::optional<char32_t> c = Text::firstScalar(character);
  return c && (Text::isAlphabetic(*c) || Text::isNumeric(*c));
}

bool isHandleCharacter(std::string_view character) {
  return isLetterOrNumber(character) || character == "." || character == "_" || character == "-";
}

bool isMentionCharacter(std::string_view character) {
  return isHandleCharacter(character) || character == "@";
}

bool isWhiteSpace(std::string_view character) {
  const std::optional<char32_t> c = Text::firstScalar(character);
  return c && Text::isWhiteSpace(*c);
}

// The first non-empty piece of `text` split at "@"; "" when there is none.
std::string_view beforeAt(std::string_view text) {
  const std::vector<std::string_view> pieces = Text::splitNonEmpty(text, "@");
  return pieces.empty() ? std::string_view() : pieces[0];
}

// The index of the last "@" among `characters`, if any.
std::optional<size_t> lastAt(const std::vector<std::string>& characters) {
  for (size_t k = characters.size(); k > 0; --k) {
    if (characters[k - 1] == "@") return k - 1;
  }
  return std::nullopt;
}

// The lower-cased texts by which a mention names a member.
struct PersonKeys {
  std::string name;    // without white space
  std::string local;   // the e-mail's text before "@"
  std::string email;   // whole
  std::string handle;  // the handle

  explicit PersonKeys(const Person& person) {
    for (const std::string& character : Text::graphemes(Text::lower(person.name))) {
      if (!isWhiteSpace(character)) name += character;
    }
    email = Text::lower(person.email);
    local = std::string(beforeAt(email));
    handle = Text::lower(SharedWork::handle(person));
  }

  bool matchesDirectly(std::string_view token) const {
    return Text::canonicallyEqual(name, token) || Text::canonicallyEqual(local, token) ||
           Text::canonicallyEqual(email, token);
  }
};

// The members by the keys a mention can name them by. Keys are stored in
// their NFC form: two texts are canonically equivalent exactly when their NFC
// forms are equal, so one hash lookup answers what comparing the mention with
// every member's keys would. A key that several members share names nobody
// by itself.
class MemberIndex {
 public:
  explicit MemberIndex(const std::vector<Person>& people) {
    for (size_t k = 0; k < people.size(); ++k) {
      const PersonKeys keys(people[k]);
      add(direct_, keys.name, k);
      add(direct_, keys.local, k);
      add(direct_, keys.email, k);
      add(handles_, keys.handle, k);
    }
  }

  // The member a lower-cased mention names: the one it matches directly, else
  // the one whose handle it is; absent for none or several.
  std::optional<size_t> find(std::string_view token) const {
    const std::string key = Text::nfc(token);
    if (const std::optional<size_t> found = only(direct_, key)) return found;
    return only(handles_, key);
  }

 private:
  static constexpr size_t kSeveral = static_cast<size_t>(-1);
  using Keys = KeyedHash::TextMap<size_t>;

  // A member may hold one key twice (a name equal to the local part), which
  // still names that member alone.
  static void add(Keys& keys, std::string_view key, size_t member) {
    const auto [entry, added] = keys.try_emplace(Text::nfc(key), member);
    if (!added && entry->second != member) entry->second = kSeveral;
  }

  static std::optional<size_t> only(const Keys& keys, const std::string& key) {
    const auto entry = keys.find(key);
    if (entry == keys.end() || entry->second == kSeveral) return std::nullopt;
    return entry->second;
  }

  Keys direct_;
  Keys handles_;
};

}  // namespace

bool operator==(const Person& a, const Person& b) {
  return Text::canonicallyEqual(a.acct, b.acct) && Text::canonicallyEqual(a.name, b.name) &&
         Text::canonicallyEqual(a.email, b.email) && Text::canonicallyEqual(a.picture, b.picture);
}

std::string handle(const Person& person) {
  const std::vector<std::string_view> words = Text::splitNonEmpty(person.name, " ");
  const std::string_view source = words.empty() ? beforeAt(person.email) : words[0];
  std::string out;
  for (const std::string& character : Text::graphemes(source)) {
    if (isHandleCharacter(character)) out += character;
  }
  return out;
}

std::vector<std::string> mentionTokens(std::string_view text) {
  const std::vector<std::string> c = Text::graphemes(text);
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < c.size()) {
    if (c[i] != "@" || (i > 0 && isLetterOrNumber(c[i - 1]))) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < c.size() && isMentionCharacter(c[j])) ++j;
    size_t end = j;
    while (end > i + 1 && (c[end - 1] == "." || c[end - 1] == "-" || c[end - 1] == "_")) --end;
    if (end > i + 1) {
      std::string token;
      for (size_t k = i + 1; k < end; ++k) token += c[k];
      tokens.push_back(std::move(token));
    }
    i = j;
  }
  return tokens;
}

bool matchesPerson(const Person& person, std::string_view token) {
  return PersonKeys(person).matchesDirectly(token);
}

std::vector<std::string> mentioned(std::string_view text, const std::vector<Person>& people) {
  std::vector<std::string> accounts;
  const std::vector<std::string> tokens = mentionTokens(text);
  if (tokens.empty()) return accounts;
  const MemberIndex index(people);
  // A comment repeats its mentions, so each spelling is looked up once.
  KeyedHash::TextMap<std::optional<size_t>> named;
  std::vector<bool> listed(people.size(), false);
  Text::CanonicalSet seen;
  for (const std::string& token : tokens) {
    const auto [entry, added] = named.try_emplace(token);
    if (added) entry->second = index.find(Text::lower(token));
    const std::optional<size_t> found = entry->second;
    if (!found || listed[*found]) continue;
    listed[*found] = true;
    // Two members may hold equivalent accounts; the account is listed once.
    if (seen.insert(people[*found].acct).second) accounts.push_back(people[*found].acct);
  }
  return accounts;
}

std::optional<std::string> mentionQuery(std::string_view text) {
  const std::vector<std::string> c = Text::graphemes(text);
  const std::optional<size_t> at = lastAt(c);
  if (!at || (*at > 0 && isLetterOrNumber(c[*at - 1]))) return std::nullopt;
  std::string query;
  for (size_t k = *at + 1; k < c.size(); ++k) {
    if (!isHandleCharacter(c[k])) return std::nullopt;
    query += c[k];
  }
  return query;
}

std::string completeMention(std::string_view text, const Person& person) {
  const std::vector<size_t> ats = Text::occurrences(text, "@");
  if (ats.empty()) return std::string(text);
  std::string out(text.substr(0, ats.back() + 1));
  out += handle(person);
  out += ' ';
  return out;
}

std::vector<Person> otherPeople(const std::optional<Person>& first,
                                const std::vector<Person>& people, std::string_view me,
                                bool enabled) {
  std::vector<Person> out;
  if (!enabled) return out;
  Text::CanonicalSet seen;
  const auto consider = [&](const Person& person) {
    if (Text::canonicallyEqual(person.acct, me)) return;
    if (seen.insert(person.acct).second) out.push_back(person);
  };
  if (first) consider(*first);
  for (const Person& person : people) consider(person);
  return out;
}

}  // namespace tracemark::SharedWork
