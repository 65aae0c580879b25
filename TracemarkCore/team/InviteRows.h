// The invitation form: rows of a name and an e-mail address that the user
// types or pastes, read into the people to invite with one problem per faulty
// row in the words the form shows. A pasted "Name <address>" is understood in
// either field, addresses are cleaned and lower-cased, and a repeated address
// invites once. Also offers to swap two fields typed into each other.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tracemark::InviteRows {

// One row as typed.
struct Row {
  std::string name;
  std::string email;

  friend bool operator==(const Row& a, const Row& b);
};

// One person to invite.
struct Invitee {
  std::string name;   // may be empty
  std::string email;  // cleaned and lower-cased

  friend bool operator==(const Invitee& a, const Invitee& b);
};

// What the rows amount to.
struct Parsed {
  std::vector<Invitee> invitees;            // in row order
  std::map<int64_t, std::string> problems;  // row index (from 0) to its message

  // True when no row has a problem.
  bool isClean() const { return problems.empty(); }

  friend bool operator==(const Parsed& a, const Parsed& b);
};

// The field the user is editing.
enum class Field { name, email };

// The messages of the two problems.
std::string missingEmailMessage(std::string_view name);  // "Add " name "’s email"
inline constexpr std::string_view notAnEmailMessage =
    "That doesn\u2019t look like an email address";

// Reads the rows in order. Each field is trimmed of blanks and line breaks (a
// tab from a spreadsheet cell included). A "Name <address>" form, looked for
// in the e-mail field and then in the name field, gives the address in the
// brackets and, unless the name field holds another text, the name before
// them. The address is then stripped of "<", ">", quotes and spaces at both
// ends and lower-cased. A row with neither name nor address is skipped; one
// without an address, or whose address fails isEmail(), gets a problem; one
// whose address an earlier row already invites is dropped quietly.
Parsed parse(std::span<const Row> rows);

// Whether the whole of `text`, untouched, is an address: no white space,
// "@", "<", ">", "," or ";" on either side of its one "@", and a last label
// of two or more ASCII letters. Surrounding blanks or a final line break fail.
bool isEmail(std::string_view text);

// The row with its trimmed fields swapped when they look typed into each
// other, else absent. Editing the name: the name is an address and the e-mail
// field is not. Editing the e-mail: it is not empty and holds no "@", and the
// name field is empty or an address.
[[nodiscard]] std::optional<Row> fixed(const Row& row, Field editing);

// A display name made from an address: the first non-empty piece before "@",
// cut at the first ".", "-", "_" or "+", with its first character upper-cased
// ("ab.cd@x.io" gives "Ab"). A text without usable pieces is used whole; ""
// gives "".
std::string nameFromEmail(std::string_view address);

}  // namespace tracemark::InviteRows
