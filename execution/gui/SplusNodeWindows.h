#pragma once
// Connects the S-PLUS node kinds and the chart node to the run dispatch and
// their report windows.
namespace execution::splusNode {

void installSplusNodeWindows();

}  // namespace execution::splusNode
