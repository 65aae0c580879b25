/*
 * Maps member roles to and from their raw texts through one table, and sorts a pasted text into
 * accepted and refused addresses. In parseEmails each piece goes from the splitter through the
 * wrapper trim and the pattern test into one of two lists, and only accepted pieces are
 * lower-cased and checked for repeats. Nothing outlives a call except the compiled address
 * pattern.
 */
#include "TracemarkCore/team/SharedMerge.h"

#include <algorithm>

#include "TracemarkCore/json/JsonEnum.h"
#include "TracemarkCore/platform/Immortal.h"
#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/platform/TextSplit.h"

namespace tracemark::SharedMerge {
namespace {

// rawText, roleNamed and the codec's decode all read this table, so a new role needs a row here to
// be written and read back.
constexpr Json::EnumCase<Role> kRoles[] = {
    {Role::owner, "owner"}, {Role::contributor, "contributor"}, {Role::viewer, "viewer"}};

// The address test of pasted lists, looser than the invitation pattern: any
// last label will do. Matched as a whole text. The lookahead first checks, in
// one pass, that nothing after the "@" is white space or another "@"; without
// it a long piece with many dots and a late "@" takes quadratic time to fail.
constexpr std::string_view kListAddress = "^[^\\s@]++@(?=[^\\s@]++$)[^\\s@]+\\.[^\\s@]+$";

bool isListAddress(std::string_view piece) {
  // A function-local static is initialised once, so the pattern is compiled on the first call and
  // reused for later pieces.
  static const Immortal<std::optional<Text::Regex>> compiled(Text::Regex::make(kListAddress));
  const std::optional<Text::Regex>& regex = *compiled;
  // If the pattern did not compile, the optional is empty and every piece is refused.
  return regex && regex->matchesWhole(piece);
}

bool isPieceWrapper(char32_t c) { return c == U'<' || c == U'>' || c == U'"' || c == U'\''; }

}  // namespace

std::string_view rawText(Role role) { return Json::enumName(role, kRoles); }

std::optional<Role> roleNamed(std::string_view text) { return Json::enumValue(text, kRoles); }

std::string_view title(Role role) { return role == Role::owner ? "Owner" : "Contributor"; }

bool isOwner(Role role) { return role == Role::owner; }

// An empty optional compares unequal to any text, which makes an absent role "not owner" without a
// separate test.
bool isNotOwnerText(std::optional<std::string_view> text) { return text != "owner"; }

std::string initials(std::string_view name, std::string_view email) {
  const std::vector<std::string_view> words = Text::splitNonEmpty(name, " ");
  std::string out;
  if (words.empty()) {
    out = Text::graphemePrefix(email, 1);
  } else {
    out = Text::graphemePrefix(words[0], 1);
    if (words.size() > 1) out += Text::graphemePrefix(words[1], 1);
  }
  return Text::upper(out);
}

bool operator==(const ParsedEmails& a, const ParsedEmails& b) {
  const auto same = [](const std::vector<std::string>& x, const std::vector<std::string>& y) {
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), Text::CanonicalEqual{});
  };
  return same(a.valid, b.valid) && same(a.invalid, b.invalid);
}

ParsedEmails parseEmails(std::string_view text) {
  ParsedEmails out;
  Text::CanonicalSet seen;
  for (std::string_view raw :
       Text::splitNonEmptyAtAny(text, {",", ";", " ", "\t", "\n", "\r", "\r\n"})) {
    // Wrappers are trimmed after the split, so a piece such as "<>" becomes empty only here and
    // needs its own test.
    std::string piece = Text::trimWhere(raw, isPieceWrapper);
    if (piece.empty()) continue;
    if (!isListAddress(piece)) {
      out.invalid.push_back(std::move(piece));
      continue;
    }
    std::string address = Text::lower(piece);
    if (seen.insert(address).second) out.valid.push_back(std::move(address));
  }
  return out;
}

}  // namespace tracemark::SharedMerge

namespace tracemark::Json {

Value Codec<SharedMerge::Role>::encode(SharedMerge::Role role, const EncodeOptions&) {
  return std::string(SharedMerge::rawText(role));
}

Outcome<SharedMerge::Role> Codec<SharedMerge::Role>::decode(View value,
                                                            const DecodeOptions&) {
  return decodeEnum(value, SharedMerge::kRoles);
}

}  // namespace tracemark::Json
