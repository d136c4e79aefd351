#pragma once
// A node run whose write the disk refused is told in one line that names the
// node and the reason, whichever road the run took: a library run through
// the node-run server (its kept failure, RunFailure.h), a program that wrote
// the refusal into the run's result file, or the node's result sheet that
// could not be saved.  The run's own texts name its data store's paging
// files and its work files, which the user does not know.
#include <string>

class qelNode;

namespace execution::runRefusal {

// After a library run that kept its failure (runFailure::keepNext before
// it): the errno of the write the disk refused, from the kept failure or the
// run's result file; 0 when none was refused, and a failure text that was
// no refusal is printed as the server would have printed it.
int takeRunRefusal();

// The one line of a refused write: "<name>：出力ファイルの書き込みに失敗しました(<reason>)。"
std::string refusalLine(const std::string& name, int refusal);

// The node's one line; the parents' sheets the run took are let go.  False,
// the run's answer.
bool tellRefusedRun(qelNode& node, int refusal, const std::string& detail = {});

// After a result table of the node's own the disk refused: the node keeps
// none of its results, their sheets go from the data store (which would
// hold the disk), and the refusal is told in the node's one line.  False.
bool dropRefusedResults(qelNode& node, int refusal);

}  // namespace execution::runRefusal
