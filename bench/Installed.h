#pragma once
// Ours as an installed workbench runs it: each run gets the work memory the
// system parameters give on this machine, and every parallel loop the one
// thread rule; a race line names both.
#include <cstdio>
#include <string>

#include "bench/MemoryCeiling.h"
#include "platform/ParallelLoop.h"
#include "platform/SystemInfo.h"
#include "system/SysParameters.h"

namespace benchrun {

// The work memory in MB, as the workbench computes it at its start.
inline int workMemoryMb() {
  return Module1::workMemoryFromPhysical(Module1::physicalMBFromBytes(platform::memoryStatus().totalPhys));
}

// What a race line says of our side's memory where its peak is not taken.
inline std::string workMemoryNote(int memoryMb) {
  return "ours at the work memory of " + std::to_string(memoryMb) + " MB";
}

// What a race line says of our side: its memory, threads and peak memory
// beside its ceiling.
inline std::string oursNote(int memoryMb, double peakMb, double baseMb = 0) {
  char text[320];
  std::snprintf(text, sizeof text, "ours at the work memory of %d MB on %s, %s", memoryMb,
                platform::loopThreadsNote().c_str(), peakNote(peakMb, memoryMb, baseMb).c_str());
  return text;
}

}  // namespace benchrun
