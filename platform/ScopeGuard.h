#pragma once
// Work done when a scope ends, however it ends (a return, an exception):
//
//   auto removeTemp = platform::onScopeExit([&] { platform::removeQuietly(temp); });
//   ...
//   removeTemp.release();  // the file is kept after all
//
// The action runs in the guard's destructor, so it must not throw; a
// failure in it is logged by the action itself.
#include <type_traits>
#include <utility>

namespace platform {

template <class F>
class [[nodiscard]] ScopeGuard {
 public:
  explicit ScopeGuard(F action) noexcept(std::is_nothrow_move_constructible_v<F>) : action_(std::move(action)) {}
  ScopeGuard(ScopeGuard&& other) noexcept(std::is_nothrow_move_constructible_v<F>)
      : action_(std::move(other.action_)), armed_(std::exchange(other.armed_, false)) {}
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;
  ScopeGuard& operator=(ScopeGuard&&) = delete;
  ~ScopeGuard() {
    if (armed_) action_();
  }

  // The action will not run.
  void release() noexcept { armed_ = false; }

 private:
  F action_;
  bool armed_ = true;
};

template <class F>
[[nodiscard]] ScopeGuard<std::decay_t<F>> onScopeExit(F&& action) {
  return ScopeGuard<std::decay_t<F>>(std::forward<F>(action));
}

}  // namespace platform
