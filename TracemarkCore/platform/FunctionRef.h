// A non-owning reference to a callable, for the caller's functions that a rule
// runs during one call (costs, scores, text measuring). It never allocates and
// keeps nothing: the callable must outlive the call it is passed to, which a
// lambda written in the argument list always does.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace tracemark {

template <class Signature>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  // Refers to `f` (a lambda, function object, function or function pointer).
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef> &&
                                              std::is_invocable_r_v<R, F&, Args...>>>
  FunctionRef(F&& f) noexcept {  // NOLINT: implicit on purpose, like a reference
    if constexpr (std::is_function_v<std::remove_reference_t<F>>) {
      target_.function = reinterpret_cast<void (*)()>(&f);
      call_ = [](Target t, Args... args) -> R {
        return reinterpret_cast<std::remove_reference_t<F>*>(t.function)(
            std::forward<Args>(args)...);
      };
    } else {
      target_.object = const_cast<void*>(static_cast<const void*>(std::addressof(f)));
      call_ = [](Target t, Args... args) -> R {
        return (*static_cast<std::remove_reference_t<F>*>(t.object))(std::forward<Args>(args)...);
      };
    }
  }

  R operator()(Args... args) const { return call_(target_, std::forward<Args>(args)...); }

 private:
  union Target {
    void* object;
    void (*function)();
  };
  Target target_;
  R (*call_)(Target, Args...);
};

}  // namespace tracemark
