// Feeds arbitrary text to the readers of what team members type: pasted
// address lists, invitation rows, people search, mentions and comment tags.
// The first line is the query and the comment; every other line is a row of
// a name and an address separated by a TAB.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/team/CommentTags.h"
#include "TracemarkCore/team/InviteRows.h"
#include "TracemarkCore/team/PeopleMatch.h"
#include "TracemarkCore/team/SharedMerge.h"
#include "TracemarkCore/team/SharedWork.h"
#include "fuzz/FuzzCheck.h"
#include "tests/team/MentionsModel.h"

using tracemark::fuzz::check;

namespace {

// Cuts at each separator and keeps empty pieces, so n separators give n + 1 pieces: "a\t" gives
// "a" and "", and "" gives one empty piece. The result is therefore never empty, and the callers
// read piece 0 without a size check. The pieces are views into the text, so its bytes must outlive
// them.
std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (size_t end = text.find(at); end != std::string_view::npos; end = text.find(at, start)) {
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tracemark;
  // Size zero needs no guard of its own: an empty input still splits into one empty line.
  if (size > 4096) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> lines = split(text, '\n');
  const std::string_view first = lines[0];

  const SharedMerge::ParsedEmails emails = SharedMerge::parseEmails(text);
  for (const std::string& address : emails.valid) check(Text::lower(address) == address);
  for (const std::string& piece : emails.invalid) check(!piece.empty());

  // The three lists run in step: line k becomes entry k - 1 of each, so all have one entry fewer
  // than there are lines.
  std::vector<InviteRows::Row> rows;
  std::vector<PeopleMatch::Person> known;
  std::vector<SharedWork::Person> members;
  for (size_t k = 1; k < lines.size(); ++k) {
    const std::vector<std::string_view> fields = split(lines[k], '\t');
    const std::string name(fields[0]);
    // A line without a TAB has an empty address; pieces after the second are ignored.
    const std::string email(fields.size() > 1 ? fields[1] : std::string_view());
    rows.push_back({name, email});
    known.push_back({name, email, "", static_cast<int64_t>(k)});
    members.push_back({std::to_string(k), name, email, ""});
  }
  const InviteRows::Parsed parsed = InviteRows::parse(rows);
  for (const InviteRows::Invitee& who : parsed.invitees) check(InviteRows::isEmail(who.email));
  for (const auto& [index, message] : parsed.problems) {
    // A problem's index counts rows, not lines, so index 0 is the second line of the input. The
    // sign is tested before the cast, because a negative index would become a huge unsigned one.
    check(index >= 0 && static_cast<size_t>(index) < rows.size() && !message.empty());
  }
  for (const InviteRows::Row& row : rows) {
    (void)InviteRows::fixed(row, InviteRows::Field::name);
    (void)InviteRows::fixed(row, InviteRows::Field::email);
    (void)InviteRows::nameFromEmail(row.email);
  }

  const std::vector<PeopleMatch::Person> merged = PeopleMatch::merge(known);
  check(merged.size() <= known.size());
  for (const PeopleMatch::Person& person : merged) {
    check(InviteRows::isEmail(person.email));
    // The score is asked for with the query in lower case, while search below gets it as typed. An
    // absent score passes.
    const std::optional<int> score = PeopleMatch::score(Text::lower(first), person);
    check(!score ||
          (*score >= PeopleMatch::scatteredLeast && *score <= PeopleMatch::nameStartScore));
  }
  check(PeopleMatch::search(first, known, {}, 3).size() <= 3);

  for (const std::string& token : SharedWork::mentionTokens(first)) check(!token.empty());
  const std::vector<std::string> mentioned = SharedWork::mentioned(first, members);
  check(mentioned.size() <= members.size());
  // The model costs mentions times members; inputs of this size keep it quick.
  if (first.size() * members.size() <= 16 * 1024) {
    check(mentioned == tracemark::testing::pairwiseMentioned(first, members));
  }
  (void)SharedWork::mentionQuery(first);
  // A one-line input has no members, and then there is no members[0] to complete with.
  if (!members.empty()) (void)SharedWork::completeMention(first, members[0]);

  size_t end = 0;
  const size_t units = Text::utf16Length(first);
  for (const CommentTags::Tag& tag : CommentTags::tags(first)) {
    check(tag.mark == "@" || tag.mark == "#");
    // Tags must come in text order without overlap, since each has to start at or after the end of
    // the one before. Tags at 0 with length 3 and at 4 with length 2 pass in a line of 6 units,
    // moving end to 3 and then to 6. Positions are compared with the line's length in UTF-16
    // units, not bytes.
    check(tag.range.location >= end && tag.range.length >= 2);
    end = tag.range.location + tag.range.length;
    check(end <= units);
  }
  std::vector<std::string> comments(lines.begin(), lines.end());
  (void)CommentTags::ranked(comments);
  return 0;
}
