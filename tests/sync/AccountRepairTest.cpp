#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "TracemarkCore/sync/AccountRepair.h"

namespace tracemark {
namespace {

using AccountRepair::Account;
using AccountRepair::Lists;
using AccountRepair::Plan;
using Strings = std::vector<std::string>;

// A and B both list project P; A has filed 3 of its own shots in P, B one.
class AccountRepairTest : public ::testing::Test {
 protected:
  Account a = Account::make("A",
                            {{"rail.projects", {"P\tname", "PA"}},
                             {"rail.filed", {"a1\tP", "a2\tP", "a3\tP", "b9\tPA"}},
                             {"rail.order", {"PA", "P"}}},
                            {"A1", "A2", "A3"});
  Account b = Account::make("B",
                            {{"rail.projects", {"P\tname"}},
                             {"rail.filed", {"b1\tP", "b2\tPB"}},
                             {"rail.icons", {"P\ticon", "PB\ticon"}},
                             {"rail.urls", {"P\thttps://p.example"}},
                             {"rail.routes", {"P\texample.com", "PB\texample.org"}},
                             {"rail.order", {"P", "PB", "P"}}},
                            {"b1", "b2", "B9"});
};

TEST_F(AccountRepairTest, TheAccountWithFewerOwnShotsLosesTheProject) {
  const Plan expected = {
      {"A", {{"rail.filed", {"b9\tPA"}}}},  // B's shot, foreign to A
      {"B",
       {{"rail.projects", {"P\tname"}},
        {"rail.filed", {"b1\tP"}},  // B's own shot loses its filing in the dropped project
        {"rail.icons", {"P\ticon"}},
        {"rail.urls", {"P\thttps://p.example"}},
        {"rail.routes", {"P\texample.com"}},
        {"rail.order", {"P", "P"}}}},
  };
  EXPECT_EQ(AccountRepair::plan({a, b}), expected);
}

TEST_F(AccountRepairTest, EqualCountsKeepTheProjectOnBothSides) {
  b.lists["rail.filed"] = {"b1\tP", "b2\tP", "B9\tP"};
  a.lists["rail.filed"] = {"a1\tP", "a2\tP", "a3\tP"};
  b.own = {"B1", "B2", "B9"};
  EXPECT_EQ(AccountRepair::plan({a, b}), Plan{});
}

TEST_F(AccountRepairTest, ShotListsDropForeignShotsInAnyCase) {
  a.lists = {{"rail.pinned", {"b1", "a1", "x"}},
             {"rail.archived", {"B2"}},
             {"rail.locked", {"b9", "b9"}},
             {"rail.filed", {"x\tQ"}}};  // owned by nobody, project not dropped: stays
  b.lists = {};
  const Plan expected = {
      {"A", {{"rail.pinned", {"b1"}}, {"rail.archived", {"B2"}}, {"rail.locked", {"b9", "b9"}}}}};
  EXPECT_EQ(AccountRepair::plan({a, b}), expected);
}

TEST_F(AccountRepairTest, ShotOwnedByBothIsForeignToNeither) {
  a.own.insert("B1");
  a.lists = {{"rail.pinned", {"b1"}}};
  b.lists = {{"rail.pinned", {"a1"}}};
  EXPECT_EQ(AccountRepair::plan({a, b}), (Plan{{"B", {{"rail.pinned", {"a1"}}}}}));
}

TEST_F(AccountRepairTest, OneAccountHasNothingToRepair) {
  EXPECT_EQ(AccountRepair::plan({b}), Plan{});
  EXPECT_EQ(AccountRepair::plan({}), Plan{});
}

// Two sign-ins under one id count as one account: their tallies add up, they
// are not each other's others, and each one's removals stay in the plan.
TEST_F(AccountRepairTest, AccountsSharingAnIdLoseNoRemoval) {
  Account c = Account::make("C", {{"rail.pinned", {"a1", "b1"}}}, {});
  Account c2 = Account::make("C", {{"rail.pinned", {"a2", "b1"}}, {"rail.locked", {"b2"}}}, {});
  const Plan plan = AccountRepair::plan({a, b, c, c2});
  ASSERT_EQ(plan.count("C"), 1u);
  const AccountRepair::Removals expected = {{"rail.pinned", {"a1", "b1", "a2"}},
                                            {"rail.locked", {"b2"}}};
  EXPECT_EQ(plan.at("C"), expected);

  // The same sign-in listed twice removes each entry as often as it is stored.
  EXPECT_EQ(AccountRepair::plan({a, c, c}).at("C"),
            (AccountRepair::Removals{{"rail.pinned", {"a1"}}}));

  // Tallies add up: two sign-ins of B with 2 own filings each outweigh A's 3.
  Account b2 = b;
  b.lists["rail.filed"] = {"b1\tP", "b2\tP"};
  b2.lists["rail.filed"] = {"B1\tP", "b2\tP"};
  const Plan tallied = AccountRepair::plan({a, b, b2});
  ASSERT_EQ(tallied.count("A"), 1u);
  EXPECT_EQ(tallied.at("A").at("rail.projects"), Strings{"P\tname"});
  EXPECT_TRUE(tallied.count("B") == 0 || tallied.at("B").count("rail.projects") == 0);
}

TEST(AccountRepairFields, ReadEntries) {
  EXPECT_EQ(AccountRepair::leadingField("abc"), "abc");
  EXPECT_EQ(AccountRepair::leadingField("\tabc"), "");
  EXPECT_EQ(AccountRepair::leadingField("a\tb\tc"), "a");
  EXPECT_EQ(AccountRepair::trailingField("a\tb\tc"), "b\tc");
  EXPECT_EQ(AccountRepair::trailingField("abc"), "");
  EXPECT_EQ(AccountRepair::filedShotID("ab-\u00df\tP"), "AB-SS");
  EXPECT_EQ(AccountRepair::shotID("ab\tc"), "AB\tC");
  EXPECT_EQ(Account::make("x", {}, {"abc", "ABC", "d"}).own, (std::set<std::string>{"ABC", "D"}));
}

TEST(AccountRepairFields, RemovingTakesEveryOccurrence) {
  EXPECT_EQ(AccountRepair::removing({"x"}, {"x", "y", "x", "z"}), (Strings{"y", "z"}));
  EXPECT_EQ(AccountRepair::removing({}, {"x"}), Strings{"x"});
  EXPECT_EQ(AccountRepair::removing({"X"}, {"x"}), Strings{"x"});  // exact comparison
}

}  // namespace
}  // namespace tracemark
