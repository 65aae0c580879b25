// The value-or-error result that every reader of outside data returns. Readers
// fail as a whole: an error carries no partial value, only where reading
// stopped and why.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tracemark {

// Why a read failed. `path` names the first failing key as a dotted path with
// array indices ("items[3].tail"); it is empty when the whole input failed.
struct Error {
  std::string path;
  std::string message;

  // "path: message", or just the message when the path is empty.
  std::string describe() const { return path.empty() ? message : path + ": " + message; }
};

// A value of T or an Error. Small on purpose: no monadic chain, just the three
// questions callers ask.
template <class T>
class [[nodiscard]] Outcome {
 public:
  Outcome(T value) : state_(std::move(value)) {}
  Outcome(Error error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; only valid when ok().
  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }

  // The error; only valid when !ok().
  const Error& error() const { return std::get<1>(state_); }

  // The value, or absent on failure.
  [[nodiscard]] std::optional<T> optional() const& {
    return ok() ? std::optional<T>(value()) : std::nullopt;
  }

 private:
  std::variant<T, Error> state_;
};

}  // namespace tracemark
