// Rules over terminal window titles, in which an AI coding agent may run: the
// terminal joins a title from parts separated by " — " and often ends it with
// the window's size in cells ("80×24"). The app reads these titles to find
// agent windows and label them, and builds command lines for a terminal with
// commandLine, whose quoting keeps outside text from ever running as shell code.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tracemark::TerminalTitle {

// The separator between the parts of a title: a space, U+2014, a space.
inline constexpr std::string_view separator = " \u2014 ";

// The sign between the columns and rows of a size part, U+00D7.
inline constexpr std::string_view sizeSign = "\u00D7";

// The characters commandLine leaves bare.
inline constexpr std::string_view safeCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._/-+@%,:=";

// The title split at every separator, each piece trimmed of blanks (tab and
// space separators), empty pieces dropped, and a final size part ("80×24":
// exactly two non-empty runs of numbers around "×") dropped once. A title
// without a separator is one part; an empty title has none.
std::vector<std::string> parts(std::string_view title);

// True when the title holds "claude code" in any letter case, or a part whose
// command word (first space-separated piece), lower-cased, is "claude" or ends
// in "/claude". False for "claude-code" or "vim claude.md".
bool isAgent(std::string_view title);

// The program name of a part's command: the last "/"-separated piece of its
// first space-separated piece ("/usr/bin/claude --resume" gives "claude").
// A piece without anything between slashes ("/") comes back unchanged; an
// empty part gives the empty text.
std::string tail(std::string_view part);

// The part from its first letter or number on (characters as users see them,
// judged by their first scalar), trimmed of blanks; empty when it has none.
std::string lead(std::string_view part);

// A short label: with two parts, the first, the separator and the tail of the
// second; with more, the first non-empty lead of a middle part, else the first
// part, the separator and the tail of the last; with one part (or none), its
// lead (or the title's), else the title unchanged.
std::string label(std::string_view title);

// The items whose title passes isAgent, in order, then the others, in order.
// `titleOf` is called once per item in each of two passes.
template <class T, class TitleOf>
std::vector<T> agentsFirst(const std::vector<T>& items, TitleOf titleOf) {
  std::vector<T> ordered;
  ordered.reserve(items.size());
  for (const T& item : items) {
    if (isAgent(titleOf(item))) ordered.push_back(item);
  }
  for (const T& item : items) {
    if (!isAgent(titleOf(item))) ordered.push_back(item);
  }
  return ordered;
}

// The arguments as one POSIX shell (and zsh) command line, each argument
// followed by one space; no arguments give " ". The line holds printable
// ASCII only, since a terminal's line editor acts on every other byte as it is
// typed, before any shell reads the quoting: controls erase or end the line,
// and bytes from 0x80 up are Meta keys, vi commands or globs depending on the
// terminal's locale and keymap. An argument holding any other byte is written
// whole in dollar-single quotes, $'...', which bash, zsh and POSIX.1-2024
// shells read (dash and fish do not): each such byte, the backslash and the
// quote as \xHH (two upper-case hex digits), so "café" gives $'caf\xC3\xA9'.
// An argument holding NUL is cut at its first NUL, as exec would cut it, since
// no program can receive the bytes after it. Otherwise every byte outside
// safeCharacters gets a backslash, whatever follows it, and a leading "=" gets
// one too (zsh would expand it). An empty argument leaves only its space, so
// the shell does not pass it on.
std::string commandLine(const std::vector<std::string>& arguments);

}  // namespace tracemark::TerminalTitle
