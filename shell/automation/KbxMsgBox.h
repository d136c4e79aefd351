#pragma once
// KBX.kbxMsgBox: an automation client shows or hides its workbench, prints
// into its message window and runs one node of an exported project on given
// data files, writing the node's results to text files.
#include <cstdint>
#include <string>

#include "platform/automation/Object.h"

class qelNode;

namespace kbxautomation {

// The object; the first one runs the workbench's start-up in automation
// mode on the user's own root.
automation::ObjectPtr newKbxMsgBox();
// Sets the automation mode and, once per process, runs the start-up on the
// user's own root.
void ensureWorkbench();

// Runs node `runNode` of the exported project on the data of the batch file
// (".bch") and writes its results to resultFile; the answer is "" on
// success, else the failure text.  A batch file that cannot be read throws
// automation::Error.
std::string startUpFromVB(const std::string& prjName, int16_t runNode, const std::string& resultFile,
                          const std::string& bchFile);

// The node's results as text files: one output to resultFile; several to
// "<folder>/<base>.<output name><ext>" (ext ".csv" unless resultFile ends in
// ".txt" or ".csv", a foreign extension staying in the base).  "" on
// success, else the failure text.
std::string writeNodeResults(qelNode& node, const std::string& resultFile);

}  // namespace kbxautomation
