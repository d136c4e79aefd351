#pragma once
// Node placements for the diagram control: the hierarchy by Graphviz's dot
// run in this process through libgvc, the spring arrangement (stress over
// the links' hop counts, shapes kept apart) and the circle in node order.  Nodes are numbered 0..n-1;
// positions are node centres in diagram units (one unit is one point), y
// growing downwards.
#include <string>
#include <utility>
#include <vector>

namespace cvmodule::graphlayout {

struct LayoutGraph {
  int nodeCount = 0;
  std::vector<std::pair<int, int>> links;  // from, to
  double nodeWidth = 80;
  double nodeHeight = 40;
  // Per node, the width of a shape wider than nodeWidth (its name needs it);
  // empty or shorter: nodeWidth for the rest.
  std::vector<double> nodeWidths;
};

struct Point {
  double x = 0;
  double y = 0;
};

// The graph in the DOT language as the layouts read it: nodes "n0".."n<n-1>"
// as fixed-size ellipses without labels; with maxIterations > 0 the neato
// iteration limit.
std::string gvText(const LayoutGraph& graph, int maxIterations = 0);

// False (positions untouched) when Graphviz cannot lay the graph out.
bool dotLayout(const LayoutGraph& graph, std::vector<Point>& positions);

// Each connected part laid out by stress (maxIterations bounds the passes
// over the node pairs, at most 30), each shape then moved to the nearest
// free cell of a grid so no two meet, the parts packed in rows from the
// origin.
std::vector<Point> springLayout(const LayoutGraph& graph, int maxIterations);

// The nodes on one circle in their order, clockwise from the top, spaced by
// at least the node width; the circle's centre keeps every shape at
// non-negative coordinates and its diameter is at least minDiameter.
std::vector<Point> circleLayout(int nodeCount, double nodeWidth, double nodeHeight, double minDiameter);

}  // namespace cvmodule::graphlayout
