/*
 * Keeps one generator for each thread, seeded with 1 until crtSrand reseeds it.
 */
#include "platform/CRand.h"

namespace platform {
namespace {
CRand& global() {
  static thread_local CRand g(1);
  return g;
}
}  // namespace
void crtSrand(uint32_t seed) { global().seed(seed); }
int crtRand() { return global().next(); }
}  // namespace platform
