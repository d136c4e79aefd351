#pragma once
// The run file of an automation batch: after a heading line, records of
// operation, icon name and argument ("run", "set parameter", "replace
// data"), each acting on the first parent of the batch reference icon of
// that caption; the last record may instead name a spreadsheet-link node by
// number ("##<n>-<new spreadsheet path>").
#include <functional>
#include <string>

class PrjFlow;

namespace kbxautomation {

// Runs the records of the run file on the batch project's window.  Every
// message goes to `print`; the result is "" on success, else the message
// that stopped the run, which names the node and why: what the node said
// when its run failed, the folder or the write that refused a result file.
// A run file without records stops the batch too.  The node-run server is
// disconnected at the end.  A run file that cannot be read throws
// automation::Error.
std::string runBatchFile(PrjFlow* batch, const std::string& runFile,
                         const std::function<void(const std::string&)>& print);

}  // namespace kbxautomation
