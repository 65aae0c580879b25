/*
 * Runs tables of literal rows and texts through the invite-row functions: reading a whole list
 * into invitees and per-row problems, testing an address, repairing a row whose fields are mixed
 * up, and making a name from an address. Each test walks its own table with EXPECT checks, so a
 * failing case does not hide the later ones, and streams the case's name or text to tell which one
 * failed. The cases share only the refusal message, so they can be reordered or extended freely;
 * the order of rows inside a parse case does matter.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "TracemarkCore/team/InviteRows.h"

namespace tracemark::InviteRows {

// Readable failure messages.
void PrintTo(const Row& row, std::ostream* os) {
  *os << "{" << row.name << " | " << row.email << "}";
}
// GoogleTest finds these printers by argument-dependent lookup, so they stand in the namespace of
// the row types. In the unnamed namespace below they would not be found, and failures would fall
// back to its default printing.
void PrintTo(const Invitee& who, std::ostream* os) {
  *os << "{" << who.name << " | " << who.email << "}";
}

}  // namespace tracemark::InviteRows

namespace tracemark {
namespace {

using InviteRows::Field;
using InviteRows::Invitee;
using InviteRows::Row;

// Built from the library's own message, so the tables follow a change of its wording.
const std::string notAnEmail(InviteRows::notAnEmailMessage);

TEST(InviteRowsTest, Parse) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    std::vector<Invitee> invitees;
    // Keyed by the row's zero-based place in the input, skipped blank rows included. A row with no
    // entry was invited, blank or a repeat.
    std::map<int64_t, std::string> problems;
  } cases[] = {
      {"blank rows are skipped", {{"  ", "\n\t"}, {"\u00a0", ""}, {"", "\r\n"}}, {}, {}},
      {"a name without an address", {{"Abc", ""}}, {}, {{0, "Add Abc\u2019s email"}}},
      {"a word without @", {{"", "hello"}}, {}, {{0, notAnEmail}}},
      {"a one-letter last label", {{"", "a@b.c"}}, {}, {{0, notAnEmail}}},
      {"a comma or a semicolon",
       {{"", "a,b@c.de"}, {"", "a@b;c.de"}},
       {},
       {{0, notAnEmail}, {1, notAnEmail}}},
      {"repeats differing in case and wrapping invite once, quietly",
       {{"Ann", "Ann@X.io"}, {"Annie", "  <'ann@x.io'> "}, {"", "\"ANN@x.io\""}},
       {{"Ann", "ann@x.io"}},
       {}},
      {"pasted form in the name field",
       {{"\"Ada Lovelace\" <Ada@Example.com>", ""}},
       {{"Ada Lovelace", "ada@example.com"}},
       {}},
      {"pasted form in the e-mail field keeps the typed name",
       {{"Ada", "Augusta <ada@x.io>"}},
       {{"Ada", "ada@x.io"}},
       {}},
      {"pasted form in the e-mail field, no typed name",
       {{"", "'Augusta' <ada@x.io>"}},
       {{"Augusta", "ada@x.io"}},
       {}},
      {"the same pasted form in both fields",
       {{"Augusta <ada@x.io>", "Augusta <ada@x.io>"}},
       {{"Augusta", "ada@x.io"}},
       {}},
      // The e-mail field is looked at first.
      {"pasted forms in both fields",
       {{"Bob <bob@x.io>", "Ann <ann@x.io>"}},
       {{"Bob <bob@x.io>", "ann@x.io"}},
       {}},
      {"brackets around no address", {{"", "Ann <not an address>"}}, {}, {{0, notAnEmail}}},
      {"> before <", {{"", "a@b.cc> x <"}}, {}, {{0, notAnEmail}}},
      {"a bare address in brackets", {{"", "<ada@x.io>"}}, {{"", "ada@x.io"}}, {}},
      {"a bare address in brackets beside a name",
       {{"Ada", " <ada@x.io>"}},
       {{"Ada", "ada@x.io"}},
       {}},
      // A spreadsheet cell brings a tab; blanks include it.
      {"tabs around the fields",
       {{"Ann\t", "ann@x.io\t"}, {"\tBob", "\tbob@x.io"}},
       {{"Ann", "ann@x.io"}, {"Bob", "bob@x.io"}},
       {}},
      {"a line break after the address",
       {{"Ann", "ann@x.io\n"}, {"", "ann@x.io\u2028"}},
       {{"Ann", "ann@x.io"}},
       {}},
      {"indexes count skipped rows",
       {{"", ""}, {"Abc", " "}, {"", "x"}},
       {},
       {{1, "Add Abc\u2019s email"}, {2, notAnEmail}}},
      {"a refused row does not block a later one",
       {{"A", "a@b.c"}, {"B", "a@b.cc"}},
       {{"B", "a@b.cc"}},
       {{0, notAnEmail}}},
      {"composed and decomposed addresses are one",
       {{"A", "jos\u00e9@x.io"}, {"B", "jose\u0301@x.io"}},
       {{"A", "jos\u00e9@x.io"}},
       {}},
  };
  for (const Case& c : cases) {
    const InviteRows::Parsed parsed = InviteRows::parse(c.rows);
    EXPECT_EQ(parsed.invitees, c.invitees) << c.name;
    EXPECT_EQ(parsed.problems, c.problems) << c.name;
    // Clean means free of problems, not that somebody is invited: a list of blank rows has no
    // invitees and is still clean.
    EXPECT_EQ(parsed.isClean(), c.problems.empty()) << c.name;
    // Tries the equality of Parsed as a whole. The outer parentheses keep the comma in the braces
    // from splitting the macro's arguments.
    EXPECT_EQ(parsed, (InviteRows::Parsed{c.invitees, c.problems})) << c.name;
  }
}

TEST(InviteRowsTest, IsEmailTestsTheWholeUntouchedText) {
  struct Case {
    std::string text;
    bool email;
  } cases[] = {
      {"a@b.cc", true},
      {"A.B+c@Sub.Example.COM", true},
      {"\u00fc@stra\u00dfe.de", true},
      {"a@b.c", false},
      {" a@b.cc", false},
      {"a@b.cc ", false},
      // "$" alone also matches before a final line break.
      {"a@b.cc\n", false},
      {"a@b.cc\r\n", false},
      {"a@b.cc\u2028", false},
      {"a b@c.de", false},
      {"a@b.c1", false},
      {"a@b.d\u00e9", false},
      {"<a@b.cc>", false},
      {"a@b@c.de", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(InviteRows::isEmail(c.text), c.email) << c.text;
}

// An absent result means the row stays as it is.
TEST(InviteRowsTest, Fixed) {
  struct Case {
    const char* name;
    Row row;
    // Chooses the rule. For the name field, an address there changes places with a name in the
    // other field. For the e-mail field, a name there moves over only if the name field is empty
    // or holds an address, so "Bob" beside "Ann" is left alone.
    Field editing;
    std::optional<Row> fixed;
  } cases[] = {
      {"address typed as the name", {"ann@x.io", "Ann"}, Field::name, Row{"Ann", "ann@x.io"}},
      {"swapped fields come back trimmed",
       {" ann@x.io\n", "\tAnn "},
       Field::name,
       Row{"Ann", "ann@x.io"}},
      {"addresses in both", {"ann@x.io", "bob@x.io"}, Field::name, std::nullopt},
      {"a plain name", {"Ann", "ann@x.io"}, Field::name, std::nullopt},
      {"a name typed as the address", {"", "Ann"}, Field::email, Row{"Ann", ""}},
      {"a name typed as the address beside one",
       {"ann@x.io", "Ann"},
       Field::email,
       Row{"Ann", "ann@x.io"}},
      {"a name beside a name", {"Bob", "Ann"}, Field::email, std::nullopt},
      {"a partial address", {"", "ann@"}, Field::email, std::nullopt},
      {"an empty address", {"", " \t"}, Field::email, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InviteRows::fixed(c.row, c.editing), c.fixed) << c.name;
  }
}

TEST(InviteRowsTest, NameFromEmail) {
  struct Case {
    std::string address, name;
  } cases[] = {
      {"ab.cd@x.io", "Ab"}, {"xy-z", "Xy"},          {"", ""},
      {"1ab@x.io", "1ab"},  {"+tag_x@x.io", "Tag"},  {"@@", "@@"},
      {"...", "..."},       {"\u00dfa@x.io", "SSa"}, {"e\u0301va@x.io", "E\u0301va"},
  };
  for (const Case& c : cases) EXPECT_EQ(InviteRows::nameFromEmail(c.address), c.name) << c.address;
}

}  // namespace
}  // namespace tracemark
