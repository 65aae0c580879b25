// A value that is built once and never destroyed, for the constant tables the
// library caches on first use (compiled patterns, formatters, key lists).
//
// Such a table is read-only once built and may be read from any thread at any
// time, also while the process exits. A plain function-local static would not
// keep that promise: exit() runs the destructors of statics while threads the
// app left running may still be inside a call that reads one, and they then
// read freed memory. The holder builds its value in its own storage and never
// runs the value's destructor (the process gives the memory back). It is
// itself trivially destructible, so as a function-local static it leaves
// nothing for exit() to undo and still gets C++'s thread-safe initialisation
// on first use:
//
//   static const Immortal<std::unordered_set<std::string_view>> set(first, last);
//   return *set;
#pragma once

#include <new>
#include <type_traits>
#include <utility>

namespace tracemark {

template <class T>
class Immortal {
 public:
  // T built from `args`.
  template <class... Args>
  explicit Immortal(Args&&... args) {
    ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
  }
  Immortal(const Immortal&) = delete;
  Immortal& operator=(const Immortal&) = delete;

  T& operator*() { return *get(); }
  const T& operator*() const { return *get(); }
  T* operator->() { return get(); }
  const T* operator->() const { return get(); }

 private:
  T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }
  const T* get() const { return std::launder(reinterpret_cast<const T*>(storage_)); }

  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace tracemark
