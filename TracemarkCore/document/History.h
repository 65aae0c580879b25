// Undo and redo over whole states of the caller's type (a `Markup`, say),
// compared with the type's own equality so that an edit that changed nothing
// leaves the history, and a pending redo, alone. No depth limit: the caller
// owns the history and every state in it.
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tracemark {

template <class State, class Equal = std::equal_to<State>>
struct History {
  std::vector<State> past;    // oldest first; undo takes the last
  std::vector<State> future;  // undone states; redo takes the last

  // Remembers `before` and drops the redo states; nothing when before equals
  // after.
  void record(const State& before, const State& after) {
    if (Equal()(before, after)) return;
    past.push_back(before);
    future.clear();
  }

  // The state to go back to, `current` kept for redo; absent (and nothing
  // changes) when there is nothing to undo.
  std::optional<State> undo(State current) { return step(past, future, std::move(current)); }

  // The undone state to return to, `current` kept for undo; absent (and
  // nothing changes) when there is nothing to redo.
  std::optional<State> redo(State current) { return step(future, past, std::move(current)); }

  bool canUndo() const { return !past.empty(); }
  bool canRedo() const { return !future.empty(); }

 private:
  static std::optional<State> step(std::vector<State>& from, std::vector<State>& to,
                                   State current) {
    if (from.empty()) return std::nullopt;
    std::optional<State> taken(std::move(from.back()));
    from.pop_back();
    to.push_back(std::move(current));
    return taken;
  }
};

}  // namespace tracemark
