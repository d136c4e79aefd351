#pragma once
// A node's run, whatever its kind, keeps its results whole or drops them
// whole, and this is the one place that says what a run not kept leaves:
// when the node's routine fails, throws or is cut by an end by a signal, the
// output files the run made go (all of them when it wrote over an earlier
// run's), the node holds the results it had before the run less any naming
// an output that is gone, and the node's mark says so; a half-written table
// can never be taken for the node's result later, nor saved with the project.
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
// folder first (false, told, when they cannot be); what the routine throws
// goes on to the caller once the rule is kept.
bool runWholeOrNone(qelNode& node, const std::function<bool()>& routine);

}  // namespace execution
