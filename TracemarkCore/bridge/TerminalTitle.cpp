#include "TracemarkCore/bridge/TerminalTitle.h"

#include <optional>

#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/platform/TextSplit.h"

namespace tracemark::TerminalTitle {

namespace {

// True when the first scalar of `character` makes it a number.
bool isNumberCharacter(std::string_view character) {
  const std::optional<char32_t> c = Text::firstScalar(character);
  return c && Text::isNumeric(*c);
}

bool isLetterOrNumberCharacter(std::string_view character) {
  const std::optional<char32_t> c = Text::firstScalar(character);
  return c && (Text::isAlphabetic(*c) || Text::isNumeric(*c));
}

// "80×24": exactly two runs around the size sign, every character a number.
bool isSizePart(std::string_view piece) {
  const std::vector<std::string_view> runs = Text::splitNonEmpty(piece, sizeSign);
  if (runs.size() != 2) return false;
  for (std::string_view run : runs) {
    for (const std::string& character : Text::graphemes(run)) {
      if (!isNumberCharacter(character)) return false;
    }
  }
  return true;
}

// The first space-separated piece of a part; absent when it has none.
std::optional<std::string_view> commandWord(std::string_view part) {
  const std::vector<std::string_view> words = Text::splitNonEmpty(part, " ");
  if (words.empty()) return std::nullopt;
  return words.front();
}

// True when "claude code" occurs in the case-folded title.
bool mentionsClaudeCode(std::string_view title) {
  const std::string folded = Text::nfc(Text::caseFold(Text::nfd(title)));
  return !Text::occurrences(folded, "claude code").empty();
}

std::string withSeparator(std::string_view first, std::string_view last) {
  std::string joined(first);
  joined += separator;
  joined += tail(last);
  return joined;
}

constexpr char kHex[] = "0123456789ABCDEF";

// Printable ASCII is the only text every line editor inserts as it stands.
// The rest is acted on as it is typed, before any quoting is read: C0
// controls and DEL erase or end the line; readline in a single-byte locale
// takes a byte from 0x80 up as a Meta key (0x85 expands the line, 0x82 moves
// back a word) and its vi mode inserts it as its low seven bits; zsh turns a
// byte that is no valid UTF-8 into "?", a glob; a UTF-8 editor drops or moves
// a lone lead byte. The terminal's locale and keymap are not ours to know.
bool typedAsIs(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

bool needsEscapes(std::string_view argument) {
  for (char ch : argument) {
    if (!typedAsIs(static_cast<unsigned char>(ch))) return true;
  }
  return false;
}

// Dollar-single quotes, the one form in which a shell reads a byte that the
// line itself does not hold. The quote goes in as \x27 rather than \' because
// the history expansion of older bash (3.2, still macOS's) ends the quoted
// text at any quote, so a "!" after \' would expand. Exactly two hex digits
// follow each \x, and a shell reads at most two, so the byte after an escape
// is never taken into it.
void appendDollarQuoted(std::string& out, std::string_view argument) {
  out += "$'";
  for (char ch : argument) {
    const auto byte = static_cast<unsigned char>(ch);
    if (!typedAsIs(byte) || ch == '\\' || ch == '\'') {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += ch;
    }
  }
  out += '\'';
}

}  // namespace

std::vector<std::string> parts(std::string_view title) {
  std::vector<std::string> out;
  for (std::string_view piece : Text::splitNonEmpty(title, separator)) {
    std::string trimmed = Text::trimBlanks(piece);
    if (!trimmed.empty()) out.push_back(std::move(trimmed));
  }
  if (!out.empty() && isSizePart(out.back())) out.pop_back();
  return out;
}

bool isAgent(std::string_view title) {
  if (mentionsClaudeCode(title)) return true;
  for (const std::string& part : parts(title)) {
    const std::optional<std::string_view> word = commandWord(part);
    if (!word) continue;
    const std::string lowered = Text::lower(*word);
    if (Text::canonicallyEqual(lowered, "claude") || Text::hasSuffix(lowered, "/claude")) {
      return true;
    }
  }
  return false;
}

std::string tail(std::string_view part) {
  const std::string_view command = commandWord(part).value_or(part);
  const std::vector<std::string_view> pieces = Text::splitNonEmpty(command, "/");
  return std::string(pieces.empty() ? command : pieces.back());
}

std::string lead(std::string_view part) {
  const std::vector<size_t> bounds = Text::graphemeBoundaries(part);
  for (size_t k = 0; k + 1 < bounds.size(); ++k) {
    if (isLetterOrNumberCharacter(part.substr(bounds[k], bounds[k + 1] - bounds[k]))) {
      return Text::trimBlanks(part.substr(bounds[k]));
    }
  }
  return std::string();
}

std::string label(std::string_view title) {
  const std::vector<std::string> all = parts(title);
  if (all.size() == 2) return withSeparator(all.front(), all.back());
  if (all.size() > 2) {
    for (size_t k = 1; k + 1 < all.size(); ++k) {
      std::string middle = lead(all[k]);
      if (!middle.empty()) return middle;
    }
    return withSeparator(all.front(), all.back());
  }
  const std::string_view single = all.empty() ? title : std::string_view(all.front());
  std::string led = lead(single);
  return led.empty() ? std::string(title) : led;
}

std::string commandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& whole : arguments) {
    // exec ends every argument at its first NUL.
    const std::string_view argument = std::string_view(whole).substr(0, whole.find('\0'));
    if (needsEscapes(argument)) {
      appendDollarQuoted(line, argument);
    } else {
      // zsh expands a word that begins with "=" into a command's path.
      if (!argument.empty() && argument.front() == '=') line += '\\';
      for (char ch : argument) {
        if (safeCharacters.find(ch) == std::string_view::npos) line += '\\';
        line += ch;
      }
    }
    line += ' ';
  }
  if (arguments.empty()) line += ' ';
  return line;
}

}  // namespace tracemark::TerminalTitle
