/*
 * Checks how comment text becomes mentioned accounts: a member's handle, the tokens after "@", the
 * matching of a token to a member, and the choice between members when several fit. Literal tables
 * fix the rules one by one, then a random test compares SharedWork::mentioned with the pairwise
 * model on lists built to collide. The last tests cover the typing side, where a query is read
 * from unfinished text and replaced by a chosen handle, and the list of people other than oneself.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/platform/Text.h"
#include "TracemarkCore/platform/TextSplit.h"
#include "TracemarkCore/team/SharedWork.h"
#include "tests/team/MentionsModel.h"

namespace tracemark::SharedWork {

// Readable failure messages.
void PrintTo(const Person& p, std::ostream* os) { *os << "{" << p.acct << " | " << p.name << "}"; }

}  // namespace tracemark::SharedWork

namespace tracemark {
namespace {

using SharedWork::Person;
using Texts = std::vector<std::string>;

// Leaves the picture empty, as no test here depends on it.
Person person(std::string acct, std::string name, std::string email) {
  return Person{
      .acct = std::move(acct), .name = std::move(name), .email = std::move(email), .picture = ""};
}

TEST(MentionsTest, Handle) {
  struct Case {
    const char* name;
    Person person;
    std::string expected;
  } cases[] = {
      {"first word of the name", person("u", "Ada Lovelace", "x@y.io"), "Ada"},
      {"leading spaces", person("u", "  Ada", ""), "Ada"},
      {"hyphen and dot kept", person("u", "jean-luc.p picard", ""), "jean-luc.p"},
      {"apostrophe dropped", person("u", "O'Brien", ""), "OBrien"},
      {"no name: local part without its plus", person("u", "", "ada+news@x.io"), "adanews"},
      {"spaces only: the address", person("u", "   ", "bo_b@x.io"), "bo_b"},
      {"empty pieces before the @ skipped", person("u", "", "@@ann@x.io"), "ann"},
      {"nothing at all", person("u", "", ""), ""},
      // A first word of dropped characters gives no handle; the address is not asked.
      {"em dash word", person("u", "\u2014 Ada", "ada@x.io"), ""},
      {"a decomposed letter stays whole", person("u", "e\u0301mile", ""), "e\u0301mile"},
      {"other scripts", person("u", "\u0939\u093F\u0902\u0926\u0940 x", ""),
       "\u0939\u093F\u0902\u0926\u0940"},
  };
  for (const Case& c : cases) EXPECT_EQ(SharedWork::handle(c.person), c.expected) << c.name;
}

// Tokens come without their "@" and in the case typed. A letter or digit before the "@" prevents a
// mention, an underscore or bracket does not. Punctuation is trimmed from the end only:
// "@ann-bob-_." gives "ann-bob", and "@.-_" leaves nothing, hence no token.
TEST(MentionsTest, MentionTokens) {
  struct Case {
    const char* name;
    std::string text;
    Texts tokens;
  } cases[] = {
      {"comma and full stop end mentions", "Thanks @ann, and ask @bob.", {"ann", "bob"}},
      {"inside an address: none", "mail ann@x.io please", {}},
      {"after a digit: none", "room 1@ann", {}},
      {"after a bracket or at the start", "@ann (@bob)", {"ann", "bob"}},
      {"after an underscore", "x_@ann", {"ann"}},
      {"followed by a space", "@ ann", {}},
      {"alone at the end", "hi @", {}},
      {"only trailing punctuation", "@.-_ and @-", {}},
      {"two @: the second begins the token", "@@ann", {"@ann"}},
      {"a whole address", "cc @ann@x.io.", {"ann@x.io"}},
      {"inner hyphen kept, trailing dropped", "@ann-bob-_.", {"ann-bob"}},
      {"case kept", "@AnnLee", {"AnnLee"}},
      // "@" with a combining mark is another character, and so is a comma.
      {"@ with a mark is no @", "@\u0301ann", {}},
      {"a letter with a mark continues", "@jose\u0301 ok", {"jose\u0301"}},
      {"a mark after the letter before @", "e\u0301@ann", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SharedWork::mentionTokens(c.text), c.tokens) << c.name;
}

// The tokens are already in lower case. All blanks leave the name, so the double space and the tab
// vanish and "annleesmith" fits. "ann" does not, though it is this person's handle in lower case:
// handles are no part of this direct match.
TEST(MentionsTest, MatchesPersonByNameLocalPartOrAddress) {
  const Person ann = person("u1", "Ann  Lee\tSmith", "Ann.Lee@X.io");
  struct Case {
    const char* token;
    bool matches;
  } cases[] = {
      {"annleesmith", true}, {"ann.lee", true}, {"ann.lee@x.io", true},
      {"ann", false},        {"lee", false},    {"ann lee smith", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SharedWork::matchesPerson(ann, c.token), c.matches) << c.token;
  }
}

// The list holds two pairs with equal handles, Ann and Cat. "@ann" is settled by u1's local part,
// while "@cat" fits no name or local part directly and finds two handles, so it names nobody.
TEST(MentionsTest, Mentioned) {
  const std::vector<Person> people = {
      person("u1", "Ann Lee", "ann@x.io"),  person("u2", "Ann Kim", "akim@x.io"),
      person("u3", "Bob", "bob@y.io"),      person("u4", "Cat Two", "c2@x.io"),
      person("u5", "Cat Three", "c3@x.io"), person("u6", "Jos\u00e9", "j@x.io"),
  };
  struct Case {
    const char* name;
    std::string text;
    // In order of first mention, each account once; the comparison is by position.
    Texts accounts;
  } cases[] = {
      // Both handles are "Ann"; only u1 matches directly, by its local part.
      {"equal handles, one direct match", "@ann hi", {"u1"}},
      {"equal handles, no direct match: nobody", "@cat", {}},
      {"by the name without spaces", "@AnnKim", {"u2"}},
      {"by handle", "@bob", {"u3"}},
      {"listed once, case ignored", "@Bob and @bob and @BOB", {"u3"}},
      {"order of first mention", "@bob then @ann then @bob", {"u3", "u1"}},
      {"a whole address", "@ann@x.io", {"u1"}},
      {"nobody", "@nobody", {}},
      {"decomposed spelling of a composed name", "@jose\u0301", {"u6"}},
      {"no mention at all", "plain text", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SharedWork::mentioned(c.text, people), c.accounts) << c.name;
  }
}

// Which rule decides when a mention fits members in different ways, and how
// case and accents are compared.
TEST(MentionsTest, MentionedPrecedenceAndComparison) {
  using People = std::vector<Person>;
  // Each case brings its own members, because the outcome depends on who else is in the list.
  struct Case {
    const char* name;
    People people;
    std::string text;
    Texts accounts;
  } cases[] = {
      // u1's handle is "Ann" too, but u2's name matches directly.
      {"a name beats another member's handle",
       {person("u1", "Ann Lee", "a1@x.io"), person("u2", "Ann", "b@x.io")},
       "@ann",
       {"u2"}},
      {"a local part beats another member's handle",
       {person("u1", "Bo Smith", "z@x.io"), person("u2", "Carl", "bo@x.io")},
       "@bo",
       {"u2"}},
      // u1 by its name, u2 by its local part; only u1 has the handle.
      {"two direct fits: the handle decides",
       {person("u1", "Ann", "q@x.io"), person("u2", "Bo", "ann@y.io")},
       "@ann",
       {"u1"}},
      {"two direct fits and two handles: nobody",
       {person("u1", "Ann", "q@x.io"), person("u2", "Ann", "r@y.io")},
       "@ann",
       {}},
      // The name and the local part of one member are one fit, so the
      // handle that u2 shares is never asked.
      {"one member fitting by two keys",
       {person("u1", "ann", "ann@x.io"), person("u2", "Ann Kim", "k@x.io")},
       "@ann",
       {"u1"}},
      {"one member listed twice fits twice",
       {person("u1", "Ann", "a@x.io"), person("u1", "Ann", "a@x.io")},
       "@ann",
       {}},
      // Lower-casing keeps "ß", while case folding would make it "ss".
      {"lower-cased, not folded", {person("u1", "Stra\u00dfe", "s@x.io")}, "@STRASSE", {}},
      {"a capital sharp s", {person("u1", "Stra\u00dfe", "s@x.io")}, "@STRA\u1e9eE", {"u1"}},
      // "İ" lower-cases to "i" with a combining dot above.
      {"dotted capital I is no plain i", {person("u1", "\u0130lke", "i@x.io")}, "@ilke", {}},
      {"dotted capital I in the mention too",
       {person("u1", "\u0130lke", "i@x.io")},
       "@\u0130LKE",
       {"u1"}},
      {"capitals with combining marks, by the name",
       {person("u1", "Zo\u00eb N\u00fa\u00f1ez", "z@x.io")},
       "@ZOE\u0308NU\u0301N\u0303EZ",
       {"u1"}},
      {"a composed capital, by the handle",
       {person("u1", "Zo\u00eb N\u00fa\u00f1ez", "z@x.io")},
       "@ZO\u00cb",
       {"u1"}},
      {"a decomposed address", {person("u1", "Zo", "zo\u00eb@x.io")}, "@ZOE\u0308@X.IO", {"u1"}},
      {"equivalent accounts listed once",
       {person("u\u0308", "Ann", "a@x.io"), person("\u00fc", "Bob", "b@x.io")},
       "@bob @ann",
       {"\u00fc"}},
      // Without a name the handle comes from the address, its "+" dropped.
      {"a handle taken from the address",
       {person("u1", "", "ann.b+x@x.io")},
       "@ANN.BX and @ann.b+x",
       {"u1"}},
      {"no members", {}, "@ann", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SharedWork::mentioned(c.text, c.people), c.accounts) << c.name;
  }
}

// Both sides must give the same accounts in the same order.
TEST(MentionsTest, MentionedAgreesWithPairwiseRule) {
  // Few words in several spellings, so that keys collide: composed and
  // decomposed accents, capitals, a sharp s and a dotted I, and one-word names
  // equal to the handles of two-word ones.
  constexpr std::array<std::string_view, 14> words = {
      "Zo\u00eb",  "Zoe\u0308",   "ZO\u00cb", "zoe",       "Ann",  "ANN", "\u00c1nn",
      "A\u0301nn", "Stra\u00dfe", "STRASSE",  "\u0130lke", "ilke", "Bo",  "Lee"};
  // The case below that strips a name of its spaces splits at these same characters. A new kind of
  // blank has to be added there too, or it would stay in the mention and that name would be hit
  // less often.
  constexpr std::array<std::string_view, 4> spaces = {" ", "  ", "\t", "\u00a0"};
  // Two of these are one account in different spellings, which tries the rule that equivalent
  // accounts are listed once. Members may also draw the same account.
  constexpr std::array<std::string_view, 6> accounts = {"a", "b", "c", "\u00fc", "u\u0308", "d"};
  // The doubled "@" puts an empty piece into the address, which must not be taken for the local
  // part.
  constexpr std::array<std::string_view, 3> domains = {"@x.io", "@X.IO", "@@y.io"};
  constexpr std::array<std::string_view, 5> gaps = {" ", ", ", " (", "\n", ". "};
  // The fixed seed gives the same lists on each run, so a reported round can be repeated. Adding
  // or removing a draw changes all the rounds after it.
  std::mt19937 random(20250301);
  const auto pick = [&](const auto& list) { return std::string(list[random() % list.size()]); };

  for (int round = 0; round < 3000; ++round) {
    // From none to five members.
    std::vector<Person> people(random() % 6);
    for (Person& p : people) {
      p.acct = pick(accounts);
      std::string word;
      // Up to two words, each followed by a blank, and below perhaps one more without. Names can
      // therefore be empty, end in a blank or hold up to three words.
      for (size_t w = random() % 3; w > 0; --w) {
        word = pick(words);
        p.name += word + pick(spaces);
      }
      if (random() % 2 == 0) {
        word = pick(words);
        p.name += word;
      }
      // About a quarter of the members keep an empty address; together with an empty name that
      // leaves them no key at all.
      if (random() % 4 != 0) {
        // Often the address begins with a word of the name, as many do.
        p.email = !word.empty() && random() % 2 == 0 ? word : pick(words);
        if (random() % 3 == 0) p.email += "." + pick(words);
        // The plus sets two keys apart: the local part keeps it, while a handle taken from the
        // address drops it.
        if (random() % 4 == 0) p.email += "+x";
        p.email += pick(domains);
      }
    }
    // Mentions of the members' own keys and of loose words, recased and
    // renormalised.
    std::string text;
    // No mentions at all is possible too, leaving an empty text.
    for (size_t m = random() % 6; m > 0; --m) {
      std::string said = pick(words);
      if (!people.empty()) {
        const Person& p = people[random() % people.size()];
        // Three of the four draws replace the loose word by one of the member's keys; the fourth
        // keeps it, so mentions that fit nobody occur as well.
        switch (random() % 4) {
          case 0:
            // May be empty, which puts a bare "@" into the text.
            said = SharedWork::handle(p);
            break;
          case 1:
            said = p.email;
            break;
          case 2:  // the name without its spaces
            said.clear();
            for (const std::string_view w :
                 Text::splitNonEmptyAtAny(p.name, {" ", "\t", "\u00a0"})) {
              said += w;
            }
            break;
          default:
            break;
        }
      }
      // A third of the mentions keep their case.
      switch (random() % 3) {
        case 0:
          said = Text::upper(said);
          break;
        case 1:
          said = Text::lower(said);
          break;
        default:
          break;
      }
      // Done after recasing, so the final spelling is wholly decomposed or composed, whatever form
      // the member's own key has.
      said = random() % 2 == 0 ? Text::nfd(said) : Text::nfc(said);
      // Each gap ends in a character that is neither letter nor digit. Without it the next "@"
      // would follow a letter and start no mention.
      text += "@" + said + pick(gaps);
    }
    // ASSERT stops at the first disagreement, as later rounds would add little but noise.
    ASSERT_EQ(SharedWork::mentioned(text, people), testing::pairwiseMentioned(text, people))
        << "round " << round << ": " << text;
  }
}

// An absent query means no mention is being typed; an empty one means the "@" stands there with
// nothing after it yet. Only the last "@" is looked at: in "@a@b" it follows a letter, so the
// answer is absent and the earlier "@" is not tried.
TEST(MentionsTest, MentionQuery) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> query;
  } cases[] = {
      {"two letters typed", "hi @an", "an"},
      {"just the @", "hi @", ""},
      {"after a letter", "mail ann@x", std::nullopt},
      {"a word and a space", "@ann b", std::nullopt},
      {"no @", "no at", std::nullopt},
      {"the last @ counts", "a@b @c", "c"},
      {"last @ after a letter", "@a@b", std::nullopt},
      {"after a bracket", "(@jo", "jo"},
      {"handle punctuation", "@jo.d-", "jo.d-"},
      {"@ with a mark is no @", "hi @\u0301x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(SharedWork::mentionQuery(c.text), c.query) << c.name;
}

// Everything from the last "@" to the end gives way to the handle and one space.
TEST(MentionsTest, CompleteMention) {
  const Person ann = person("u1", "Ann Lee", "ann@x.io");
  EXPECT_EQ(SharedWork::completeMention("hi @an", ann), "hi @Ann ");
  // The tail " and more" is lost. Completion does not ask whether a mention is still being typed,
  // though a space after the word ends the query in mentionQuery.
  EXPECT_EQ(SharedWork::completeMention("hi @an and more", ann), "hi @Ann ");
  EXPECT_EQ(SharedWork::completeMention("a@b c @", ann), "a@b c @Ann ");
  // With no "@" the text comes back unchanged.
  EXPECT_EQ(SharedWork::completeMention("no at", ann), "no at");
  EXPECT_EQ(SharedWork::completeMention("", ann), "");
}

// The person given first leads the result, followed by the list in its order, without one's own
// account and with each account once.
TEST(MentionsTest, OtherPeople) {
  const Person me = person("me", "Me", "");
  const Person ann = person("u1", "Ann", "");
  const Person bob = person("u2", "Bob", "");
  const Person annAgain = person("u1", "Ann (old)", "");
  using People = std::vector<Person>;
  // Bob leads and is not repeated from the list, "me" drops out, and annAgain shares u1 with ann,
  // who came earlier and stays.
  EXPECT_EQ(SharedWork::otherPeople(bob, {me, ann, bob, annAgain}, "me", true), (People{bob, ann}));
  // One's own account is left out of the leading place as well.
  EXPECT_EQ(SharedWork::otherPeople(me, {ann}, "me", true), (People{ann}));
  EXPECT_EQ(SharedWork::otherPeople(std::nullopt, {ann, annAgain}, "me", true), (People{ann}));
  // With the last argument false the result is empty, even though Bob and Ann are both given.
  EXPECT_EQ(SharedWork::otherPeople(bob, {ann}, "me", false), People{});
}

}  // namespace
}  // namespace tracemark
