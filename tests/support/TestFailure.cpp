// The failure of the running test, for helpers that the benchmark programs
// share with the tests (they declare kbxTestFailure weak and, without it,
// write to standard error).
#include <gtest/gtest.h>

extern "C" void kbxTestFailure(const char* what) { ADD_FAILURE() << what; }
