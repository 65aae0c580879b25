#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "TracemarkCore/team/SharedWork.h"

namespace tracemark::SharedWork {

// Readable failure messages.
void PrintTo(const Person& p, std::ostream* os) { *os << "{" << p.acct << " | " << p.name << "}"; }

}  // namespace tracemark::SharedWork

namespace tracemark {
namespace {

using SharedWork::Person;
using Texts = std::vector<std::string>;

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

TEST(MentionsTest, Mentioned) {
  const std::vector<Person> people = {
      person("u1", "Ann Lee", "ann@x.io"),  person("u2", "Ann Kim", "akim@x.io"),
      person("u3", "Bob", "bob@y.io"),      person("u4", "Cat Two", "c2@x.io"),
      person("u5", "Cat Three", "c3@x.io"), person("u6", "Jos\u00e9", "j@x.io"),
  };
  struct Case {
    const char* name;
    std::string text;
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

TEST(MentionsTest, CompleteMention) {
  const Person ann = person("u1", "Ann Lee", "ann@x.io");
  EXPECT_EQ(SharedWork::completeMention("hi @an", ann), "hi @Ann ");
  EXPECT_EQ(SharedWork::completeMention("hi @an and more", ann), "hi @Ann ");
  EXPECT_EQ(SharedWork::completeMention("a@b c @", ann), "a@b c @Ann ");
  EXPECT_EQ(SharedWork::completeMention("no at", ann), "no at");
  EXPECT_EQ(SharedWork::completeMention("", ann), "");
}

TEST(MentionsTest, OtherPeople) {
  const Person me = person("me", "Me", "");
  const Person ann = person("u1", "Ann", "");
  const Person bob = person("u2", "Bob", "");
  const Person annAgain = person("u1", "Ann (old)", "");
  using People = std::vector<Person>;
  EXPECT_EQ(SharedWork::otherPeople(bob, {me, ann, bob, annAgain}, "me", true), (People{bob, ann}));
  EXPECT_EQ(SharedWork::otherPeople(me, {ann}, "me", true), (People{ann}));
  EXPECT_EQ(SharedWork::otherPeople(std::nullopt, {ann, annAgain}, "me", true), (People{ann}));
  EXPECT_EQ(SharedWork::otherPeople(bob, {ann}, "me", false), People{});
}

}  // namespace
}  // namespace tracemark
