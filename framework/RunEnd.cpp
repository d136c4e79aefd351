#include "framework/RunEnd.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace runend {
namespace {

int g_depth = 0;
bool g_serverStarted = false;
bool g_serverEnded = false;
bool g_ending = false;
std::vector<std::string> g_cut;

// The step the test hook holds, and whether it has held there already.
const char* heldStep() {
  static const char* name = std::getenv("KBX_HOLD_RUN_AT");
  return name && *name ? name : nullptr;
}
bool g_held = false;
QEventLoop* g_holding = nullptr;

}  // namespace

NodeRun::NodeRun(std::string caption) : caption_(std::move(caption)) {
  if (g_depth++ == 0) g_serverStarted = g_serverEnded = false;
}

NodeRun::~NodeRun() {
  if (g_ending && !succeeded_ && g_serverStarted) g_cut.push_back(caption_);
  if (--g_depth == 0) g_serverStarted = g_serverEnded = false;
}

void serverRunStarted() {
  if (g_depth > 0) g_serverStarted = true;
}

void serverRunEnded() {
  if (g_depth > 0) g_serverEnded = true;
}

bool underWay() { return g_depth > 0 && g_serverEnded; }

bool nodeRunAtWork() { return g_depth > 0 && g_serverStarted; }

void endBegins() { g_ending = true; }

const std::vector<std::string>& runsCut() { return g_cut; }

void step(const char* name) {
  const char* held = heldStep();
  if (!held || g_held || g_depth == 0 || std::strcmp(held, name) != 0 || !QCoreApplication::instance()) return;
  g_held = true;
  std::fprintf(stderr, "run held at %s\n", name);
  std::fflush(stderr);
  QEventLoop loop;
  g_holding = &loop;
  loop.exec();
  g_holding = nullptr;
}

void releaseHeld() {
  if (g_holding) g_holding->quit();
}

}  // namespace runend
