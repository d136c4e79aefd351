#pragma once
// Runs a step whose failure the caller ignores ("errors ignored" in the
// shell's sequences).
namespace shell {

template <class F>
void ignoringErrors(F&& step) {
  try {
    step();
  } catch (...) {
  }
}

}  // namespace shell
