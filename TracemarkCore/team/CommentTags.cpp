#include "TracemarkCore/team/CommentTags.h"

#include <algorithm>
#include <optional>

#include "TracemarkCore/platform/Immortal.h"
#include "TracemarkCore/platform/KeyedHash.h"

namespace tracemark::CommentTags {
namespace {

const Text::Regex* tagRegex() {
  static const Immortal<std::optional<Text::Regex>> compiled(Text::Regex::make(pattern));
  const std::optional<Text::Regex>& regex = *compiled;
  return regex ? &*regex : nullptr;
}

// A tag's first scalar. The mark and a spacing mark after it (Thai SARA AM,
// which is also a letter) form one character, yet the mark is still "@" or "#".
std::string firstScalarOf(std::string_view text) {
  std::string out;
  if (const std::optional<char32_t> c = Text::firstScalar(text)) Text::appendScalar(out, *c);
  return out;
}

// One tag as the ranking counts it.
struct Ranked {
  std::string spelling;  // as first met
  std::string word;      // the key without its mark, composed
  std::string key;       // lower-cased, composed
  int64_t count = 0;
};

bool ranksBefore(const Ranked& a, const Ranked& b) {
  if (a.count != b.count) return a.count > b.count;
  if (const int order = a.word.compare(b.word)) return order < 0;
  return a.key < b.key;
}

}  // namespace

bool operator==(const Tag& a, const Tag& b) {
  return a.mark == b.mark && Text::canonicallyEqual(a.text, b.text) &&
         a.range.location == b.range.location && a.range.length == b.range.length;
}

std::vector<Tag> tags(std::string_view text) {
  std::vector<Tag> out;
  const Text::Regex* regex = tagRegex();
  // Most comments have no mark at all; they need no pattern.
  if (regex == nullptr || text.find_first_of("@#") == std::string_view::npos) return out;
  for (Text::Regex::Match& match : regex->allMatches(text)) {
    out.push_back(Tag{
        .mark = firstScalarOf(match.text), .text = std::move(match.text), .range = match.range});
  }
  return out;
}

std::vector<std::string> ranked(std::span<const std::string> texts) {
  std::vector<Ranked> entries;
  KeyedHash::TextMap<size_t> byKey;  // composed lower-cased key to entry
  for (const std::string& text : texts) {
    Text::CanonicalSet spellings;
    for (Tag& tag : tags(text)) {
      if (!spellings.insert(tag.text).second) continue;
      std::string key = Text::nfc(Text::lower(tag.text));
      const auto [slot, added] = byKey.try_emplace(key, entries.size());
      if (added) {
        const std::string mark = firstScalarOf(key);
        entries.push_back(Ranked{.spelling = std::move(tag.text),
                                 .word = key.substr(mark.size()),
                                 .key = std::move(key)});
      }
      ++entries[slot->second].count;
    }
  }
  std::sort(entries.begin(), entries.end(), ranksBefore);
  std::vector<std::string> out;
  out.reserve(entries.size());
  for (Ranked& entry : entries) out.push_back(std::move(entry.spelling));
  return out;
}

}  // namespace tracemark::CommentTags
