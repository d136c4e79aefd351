#include "framework/RunFailure.h"

#include <utility>

#include "platform/FailureFrames.h"

namespace runFailure {
namespace {

// Library runs start and end on the main thread, one at a time.
bool g_requested = false;
Kept g_kept;
bool g_serverLost = false;

}  // namespace

void keepNext() { g_requested = true; }

bool takeRequest() {
  g_kept = {};
  g_serverLost = false;
  return std::exchange(g_requested, false);
}

void setKept(Kept kept) { g_kept = std::move(kept); }

Kept takeKept() {
  g_requested = false;  // a run that never started leaves no request behind
  return std::exchange(g_kept, {});
}

void noteServerLost() { g_serverLost = true; }

bool lastRunLostServer() { return g_serverLost; }

void forgetServerLoss() { g_serverLost = false; }

std::string lostServerImportLine(const std::string& node) {
  return platform::frameText<platform::Frame::ServerLostImport>(node);
}

}  // namespace runFailure
