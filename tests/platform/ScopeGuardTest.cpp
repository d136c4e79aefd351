// The scope guard: its action runs once when the scope ends, however it
// ends, and not at all once released.
#include "platform/ScopeGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace {

TEST(ScopeGuardTest, TheActionRunsOnceAtTheEndOfItsScopeUnlessReleased) {
  int runs = 0;
  {
    const auto guard = platform::onScopeExit([&] { ++runs; });
    EXPECT_EQ(runs, 0) << "nothing runs before the scope ends";
  }
  EXPECT_EQ(runs, 1);

  try {
    const auto guard = platform::onScopeExit([&] { ++runs; });
    throw std::runtime_error("cut short");
  } catch (const std::runtime_error&) {
    EXPECT_EQ(runs, 2) << "an exception leaving the scope runs the action";
  }

  {
    auto guard = platform::onScopeExit([&] { ++runs; });
    guard.release();
  }
  EXPECT_EQ(runs, 2) << "a released guard does nothing";

  {
    auto first = platform::onScopeExit([&] { ++runs; });
    const auto moved = std::move(first);
  }
  EXPECT_EQ(runs, 3) << "a guard moved away runs its action once, from where it went";
}

}  // namespace
