// Terminal titles and the command lines typed into a terminal, from arbitrary
// bytes. The whole input is a title for the title rules; for commandLine the
// first byte is a separator and the rest splits at it into the arguments. The
// line must hold printable ASCII only (a line editor acts on controls and on
// bytes from 0x80 up before the shell reads any quoting), and reading it back
// as a shell would gives each argument as exec passes it: up to its first NUL,
// empty ones left out.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/bridge/TerminalTitle.h"
#include "fuzz/FuzzCheck.h"

using tracemark::fuzz::check;

namespace {

using namespace tracemark;

int hexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// The words of `line` as a shell reads the two forms commandLine writes:
// backslash escapes outside quotes, and $'...' holding only \xHH escapes.
// Absent for anything else (a bare quote, a stray backslash, an unclosed
// quote), which commandLine must never write.
std::optional<std::vector<std::string>> shellWords(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (size_t k = 0; k < line.size(); ++k) {
    const char ch = line[k];
    if (ch == ' ') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (ch == '\\') {
      if (++k == line.size()) return std::nullopt;
      word += line[k];
    } else if (ch == '$' && k + 1 < line.size() && line[k + 1] == '\'') {
      for (k += 2;; ++k) {
        if (k >= line.size()) return std::nullopt;
        if (line[k] == '\'') break;
        if (line[k] != '\\') {
          word += line[k];
          continue;
        }
        if (k + 3 >= line.size() || line[k + 1] != 'x') return std::nullopt;
        const int high = hexValue(line[k + 2]);
        const int low = hexValue(line[k + 3]);
        if (high < 0 || low < 0) return std::nullopt;
        word += static_cast<char>(high * 16 + low);
        k += 3;
      }
    } else {
      // Outside quotes, a byte stands bare only when safe.
      if (TerminalTitle::safeCharacters.find(ch) == std::string_view::npos) return std::nullopt;
      if (ch == '=' && word.empty()) return std::nullopt;  // zsh would expand it
      word += ch;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  (void)TerminalTitle::parts(text);
  (void)TerminalTitle::isAgent(text);
  (void)TerminalTitle::label(text);
  (void)TerminalTitle::tail(text);
  (void)TerminalTitle::lead(text);

  std::vector<std::string> arguments;
  std::vector<std::string> passed;
  if (!text.empty()) {
    const char separator = text.front();
    const std::string_view rest = text.substr(1);
    size_t start = 0;
    while (start <= rest.size()) {
      const size_t end = std::min(rest.find(separator, start), rest.size());
      const std::string argument(rest.substr(start, end - start));
      arguments.push_back(argument);
      const std::string cut = argument.substr(0, argument.find('\0'));
      if (!cut.empty()) passed.push_back(cut);
      start = end + 1;
    }
  }
  const std::string line = TerminalTitle::commandLine(arguments);
  for (char ch : line) {
    const auto byte = static_cast<unsigned char>(ch);
    check(byte >= 0x20 && byte < 0x7F);
  }
  check(!line.empty() && line.back() == ' ');
  const std::optional<std::vector<std::string>> words = shellWords(line);
  check(words.has_value() && *words == passed);
  return 0;
}
