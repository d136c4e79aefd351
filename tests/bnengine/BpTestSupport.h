#pragma once
// Helpers of the belief-propagation tests.
#include <stdexcept>
#include <string>

namespace bptest {

// The message of the std::runtime_error that f throws; "(no exception)" when none.
template <class F>
std::string runtimeError(F f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(no exception)";
}

}  // namespace bptest
