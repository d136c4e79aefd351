#pragma once
// A value worked out on a thread of its own, a platform::NamedThread (so it
// carries a name, and what its work throws comes back): the way to have a
// result worked out beside the caller.
//
//   platform::NamedTask<Table> table("ods reader", [path] { return readTable(path); });
//   ...
//   Table t = table.get();  // waits; throws again what readTable threw
//
// Starting throws std::system_error as NamedThread does when no thread can
// be had.  The thread is joined by get() or wait(), at the latest where the
// task is destroyed or replaced (what it threw is then logged with its
// place).
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/NamedThread.h"
#include "platform/ScopeGuard.h"

namespace platform {

template <class T>
class NamedTask {
  // What the work gave (for void work: that it returned).
  using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
  struct State {
    std::optional<Value> value;
    std::atomic<bool> ended{false};
  };

 public:
  NamedTask() = default;
  // Starts work on a new thread named `name` (cut as NamedThread cuts it).
  NamedTask(std::string name, std::function<T()> work)
      : state_(std::make_shared<State>()),
        thread_(std::move(name), [state = state_, work = std::move(work)] {
          const auto ended = onScopeExit([&state] { state->ended.store(true, std::memory_order_release); });
          if constexpr (std::is_void_v<T>) {
            work();
            state->value.emplace(true);
          } else {
            state->value.emplace(work());
          }
        }) {}

  // True from the start until get() took the value.
  bool valid() const { return state_ != nullptr; }
  // True once the work has ended (get() and wait() then return at once).
  bool ready() const { return state_ && state_->ended.load(std::memory_order_acquire); }
  // Waits for the work to end; what it threw is kept for get().
  void wait() {
    if (!thread_.joinable()) return;
    try {
      thread_.join();
    } catch (...) {
      thrown_ = std::current_exception();
    }
  }
  // Waits for the work and gives its value, or throws again what it threw.
  T get() {
    wait();
    const std::shared_ptr<State> state = std::move(state_);
    if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
    if constexpr (std::is_void_v<T>) return;
    else return std::move(*state->value);
  }

 private:
  std::shared_ptr<State> state_;
  std::exception_ptr thrown_;
  NamedThread thread_;  // last: joined before the state goes
};

}  // namespace platform
