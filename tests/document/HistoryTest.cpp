/*
 * Exercises an undo history that holds only the states before and after the current one. The
 * caller keeps the current state and passes it to undo or redo, which files it on the opposite
 * list and returns the state to show.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TracemarkCore/document/History.h"

namespace tracemark {
namespace {

using Strings = std::vector<std::string>;

TEST(HistoryTest, UndoAndRedoWalkTheRecordedStates) {
  History<std::string> h;
  h.record("S1", "S2");
  h.record("S2", "S3");
  // "S3" moves to future and "S2" leaves past; redo below reverses exactly this.
  EXPECT_EQ(h.undo("S3"), "S2");
  EXPECT_EQ(h.past, Strings{"S1"});
  EXPECT_EQ(h.future, Strings{"S3"});
  EXPECT_TRUE(h.canRedo());
  EXPECT_EQ(h.redo("S2"), "S3");
  EXPECT_EQ(h.past, (Strings{"S1", "S2"}));
  EXPECT_TRUE(h.future.empty());
  EXPECT_FALSE(h.canRedo());
  EXPECT_TRUE(h.canUndo());
}

TEST(HistoryTest, NoOpEditsKeepAPendingRedo) {
  History<std::string> h;
  h.record("S1", "S2");
  ASSERT_EQ(h.undo("S2"), "S1");
  // Equal states record nothing, so the redo survives; the real change to "S4" then discards it.
  h.record("S1", "S1");
  EXPECT_EQ(h.future, Strings{"S2"});
  h.record("S1", "S4");
  EXPECT_TRUE(h.future.empty());
  EXPECT_EQ(h.past, Strings{"S1"});
}

TEST(HistoryTest, NothingToUndoOrRedo) {
  History<std::string> h;
  // Set by hand to show that a failed undo does not file "C" there.
  h.future = {"F"};
  EXPECT_FALSE(h.undo("C"));
  EXPECT_EQ(h.future, Strings{"F"});
  h.future.clear();
  EXPECT_FALSE(h.redo("C"));
  EXPECT_TRUE(h.past.empty());
  EXPECT_FALSE(h.canUndo());
}

// The state type's own equality decides what counts as a change; here two
// states are equal when they have the same length.
struct SameLength {
  bool operator()(const std::string& a, const std::string& b) const { return a.size() == b.size(); }
};

TEST(HistoryTest, UsesTheGivenEquality) {
  History<std::string, SameLength> h;
  // Different texts of equal length count as no change, so nothing is recorded.
  h.record("ab", "cd");
  EXPECT_FALSE(h.canUndo());
  h.record("ab", "abc");
  EXPECT_TRUE(h.canUndo());
}

}  // namespace
}  // namespace tracemark
