#pragma once
// A node's run, whatever its kind, keeps its results whole or drops them
// whole: when the node's routine fails (or is cut by an end by a signal), the
// output files the run made go, results left pointing at them are forgotten
// and the node's mark says so; a half-written table can never be taken for
// the node's result later, nor saved with the project.
#include <functional>
#include <string>
#include <vector>

class qelNode;

namespace execution {

// The paths of the node's result files: each output's table, model, model
// list, text and data file (its settings are none of them).
std::vector<std::string> outputPaths(qelNode& node);

// Runs the node's routine (its answer: whether the run is kept) under that
// rule, the node's files that the saved project keeps taken into the work
// folder first (false, told, when they cannot be).
bool runWholeOrNone(qelNode& node, const std::function<bool()>& routine);

}  // namespace execution
