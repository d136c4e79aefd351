#pragma once
// The decision-tree node (kind 32): run by the outside tree workbench
// "treeBench.TreeDesk".  The node hands it its folders and files, calls its
// run, waits while the workbench keeps the alive marker, and takes the
// tree's data sheet when a model was written.  A cancelled run, or one that
// left no data sheet or no model, puts the node's former files back.
#include <string>

#include "platform/automation/Object.h"

class qelNode;

namespace execution::decisionTree {

bool runNewTree(qelNode& node, bool setParFlg);
// The run's time line, "決定木: CPU 時間=<seconds> 秒, 経過時間=<whole seconds> 秒",
// in the form of the other runs' lines.
std::string timingLine(double cpuSeconds, double elapsedSeconds);
// True while the alive marker exists.
bool treeObjIsRunning(const automation::ObjectPtr& obj, const std::string& treeObjALiveFile);
// Enters runNewTree into the run dispatch of kind 32.
void install();

}  // namespace execution::decisionTree
