#include "TracemarkCore/input/SpokenText.h"

#include <array>
#include <vector>

#include "TracemarkCore/platform/Concat.h"
#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/platform/TextSplit.h"

namespace tracemark::SpokenText {
namespace {

// Marks after which a dictation follows without a space.
constexpr std::array<std::string_view, 7> kNoSpaceAfter = {"(", "[", "{", "\u201C", "\"", "'", "/"};

// Marks after which a dictation starts a new sentence and keeps its capital.
constexpr std::array<std::string_view, 7> kSentenceEnds = {".", "!", "?", ":", ";", "\n", "\u2026"};

template <size_t N>
bool isOneOf(std::string_view character, const std::array<std::string_view, N>& set) {
  for (std::string_view member : set) {
    if (character == member) return true;
  }
  return false;
}

bool isLineBreak(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Tests `character`'s first scalar; false for the empty text.
template <class Property>
bool firstScalarIs(std::string_view character, Property property) {
  const std::optional<char32_t> c = Text::firstScalar(character);
  return c && property(*c);
}

// One scalar with the Uppercase property, or a cluster of several that equals
// its upper-cased form but not its lower-cased one.
bool isUpperCase(std::string_view character) {
  const std::u32string scalars = Text::scalars(character);
  if (scalars.size() == 1) return Text::isUppercase(scalars[0]);
  return Text::canonicallyEqual(Text::upper(character), character) &&
         !Text::canonicallyEqual(Text::lower(character), character);
}

// The lines between line feeds, carriage returns and CR LF pairs, empty ones
// dropped, joined by single spaces. Both breaks are clusters of their own (a
// CR LF pair is one, and splitting at each of its halves leaves only an empty
// line between them), so splitting at the bytes splits at the characters.
std::string joinedLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\n' && text[i] != '\r') continue;
    if (i > start) {
      if (!out.empty()) out += ' ';
      out.append(text.substr(start, i - start));
    }
    start = i + 1;
  }
  return out;
}

// `text` with every run of space characters made one. A space that a
// combining mark follows is another character and ends the run.
std::string collapsedSpaces(std::string text) {
  if (text.find("  ") == std::string::npos) return text;
  const std::vector<size_t> bounds = Text::graphemeBoundaries(text);
  std::string out;
  out.reserve(text.size());
  bool afterSpace = false;
  for (size_t k = 1; k < bounds.size(); ++k) {
    const std::string_view character =
        std::string_view(text).substr(bounds[k - 1], bounds[k] - bounds[k - 1]);
    const bool space = character == " ";
    if (!(space && afterSpace)) out.append(character);
    afterSpace = space;
  }
  return out;
}

// Steps shared by tidy and tidySentence: lines joined, ends trimmed, spaces
// collapsed.
std::string tidied(std::string_view dictated) {
  return collapsedSpaces(Text::trimBlanks(joinedLines(dictated)));
}

bool needsSpaceAfter(std::string_view preceding) {
  const std::string_view last = Text::lastGrapheme(preceding);
  return !firstScalarIs(last, Text::isWhiteSpace) && !isOneOf(last, kNoSpaceAfter);
}

bool continuesSentence(std::string_view preceding) {
  const std::string trimmed = Text::trimBlanks(preceding);
  if (trimmed.empty()) return false;
  const std::string_view last = Text::lastGrapheme(trimmed);
  return !isOneOf(last, kSentenceEnds) && !firstScalarIs(last, isLineBreak);
}

}  // namespace

std::string tidy(std::string_view dictated, std::string_view preceding) {
  std::string text = tidied(dictated);
  if (text.empty() || preceding.empty()) return text;
  if (continuesSentence(preceding)) text = lowercaseFirst(text);
  if (needsSpaceAfter(preceding)) return Text::concat({" ", text});
  return text;
}

std::string tidySentence(std::string_view dictated) {
  std::string text = tidied(dictated);
  if (!Text::hasSuffix(text, ".") || Text::hasSuffix(text, "..")) return text;
  const std::string_view rest =
      std::string_view(text).substr(0, text.size() - Text::lastGrapheme(text).size());
  for (std::string_view breakMark : {". ", "! ", "? "}) {
    if (!Text::occurrences(rest, breakMark).empty()) return text;
  }
  return std::string(rest);
}

std::string lowercaseFirst(std::string_view text) {
  const std::vector<size_t> bounds = Text::graphemeBoundaries(text);
  const auto character = [&](size_t k) {
    return text.substr(bounds[k], bounds[k + 1] - bounds[k]);
  };
  size_t wordEnd = 0;  // clusters in the first word
  while (wordEnd + 1 < bounds.size() && !firstScalarIs(character(wordEnd), Text::isWhiteSpace)) {
    ++wordEnd;
  }
  if (wordEnd == 0 || !isUpperCase(character(0))) return std::string(text);

  std::vector<std::string_view> letters;
  for (size_t k = 0; k < wordEnd; ++k) {
    if (firstScalarIs(character(k), Text::isAlphabetic)) letters.push_back(character(k));
  }
  if (letters.size() == 1) return std::string(text);
  const std::string_view word = text.substr(0, bounds[wordEnd]);
  if (Text::hasPrefix(word, "I'") || Text::hasPrefix(word, "I\u2019")) return std::string(text);
  for (size_t k = 1; k < letters.size(); ++k) {
    if (isUpperCase(letters[k])) return std::string(text);
  }
  return Text::concat({Text::lower(character(0)), text.substr(bounds[1])});
}

}  // namespace tracemark::SpokenText
