# Product files compiled on their own rather than in a unit with others of
# their target (cmake/Kbx.cmake, kbx_unity_builds).  Paths from the source
# root.
set(KBX_UNITY_ALONE
  # GCC 12 crashes (internal compiler error, IPA pass) compiling these
  # through a unit, with each other or alone.
  bench/loop_step_bench.cpp
  tests/support/EnterScratchFolder.cpp
  # In a unit GCC 12 inlines the standard string's copying differently and
  # reports -Warray-bounds from inside the standard headers.
  flow/NodeIOMatchingForm.cpp
)
