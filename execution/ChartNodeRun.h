#pragma once
// The chart node (kind 53): parent 1's data opened in the outside chart
// application ChartPainter.clsStartApp, created by ProgID and called
// late-bound.  The chart keeps its choices in the node's settings file
// "<work>/qelNode<key>.ifo", which a later run hands back.
#include <cstdint>

class qelNode;

namespace execution::chartNode {

inline constexpr const char* kChartProgId = "ChartPainter.clsStartApp";

bool runGraphSheet(qelNode& node, int16_t& setParFlg);

// Enters the routine in the run dispatch.
void install();

}  // namespace execution::chartNode
