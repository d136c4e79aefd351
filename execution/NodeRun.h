#pragma once
// Running one node of a flow: its parents without results first, then the
// pre-run checks and the routine of its kind; afterwards the children forget
// their results.  These are the run members of a node, kept beside the node
// model so that the model stays free of the run machinery.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qelNode;
class NodeIOData;
class NodeFlowWindow;

namespace execution::nodeRun {

// The entry of the flow window's run commands: reconnects the node-run
// server, runs the node (dialog shown when setParFlgB != 0) and restores the
// windows.  setParOnly is not used.
bool newRunProc(qelNode& node, int16_t setParFlgB, int16_t setParOnly);
// Runs the node by its kind; setParFlg >= 1 is parameter mode.
bool run(qelNode& node, int16_t& setParFlg);
// Makes every bound parent ready (parents run with their stored parameters).
bool parentNodesRun(qelNode& node, int16_t setParFlg);
// Makes the parent bound to input i ready.
bool parentNodesRunCore(qelNode& node, int16_t setParFlg, int32_t i);
// True while a parent without a result runs as a step of its child's run:
// the child's run is the one the user asked for, and its lines tell its
// start and end.
bool runsForAChild();
// The parents' results bound to the inputs, 0-based by input.  dataFormat
// "kbx" accepts only data sheets, qdt and text files; "all" or "" also other
// files.
bool collectParentResult(qelNode& node, std::vector<std::shared_ptr<NodeIOData>>& pResult,
                         const std::string& dataFormat, bool dispMsg);
// Output k of parent p as a run reads it: a data node's file imported, the
// empty placeholder of a saved project's data file resolved to the project
// folder's file, a result without a file loaded.  Nothing when it cannot be
// read; the message window says why (the "no result" lines only with dispMsg).
// Every reader of a parent's result goes through here.
std::shared_ptr<NodeIOData> readParentResult(qelNode* p, int k, NodeFlowWindow* flow, const std::string& dataFormat,
                                             bool dispMsg);
// Reports a run-result file for the node; true when its code is 0.
bool prtErrMsg(qelNode& node, const std::string& fname);
bool runMatchingForm(qelNode& node);
// The run-all step for one node: runs only a node without result, children
// or data kind that has parents.
bool runAll(qelNode& node, int16_t flg);
// The property command: the module parameter dialog of module (58) and
// optimisation-model (36) nodes.
void runPropertyForm(qelNode& node, int16_t doShow);

// ---- pre-run checks; each prints its own message
bool canRunWithoutParents(const qelNode& node);
bool checkInputMatching(qelNode& node);
bool checkMergeInputs(qelNode& node);
bool checkModelInputCount(qelNode& node);

}  // namespace execution::nodeRun
