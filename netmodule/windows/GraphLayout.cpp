#include "netmodule/windows/GraphLayout.h"

#include <gvc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

#include "platform/RealText.h"

namespace cvmodule::graphlayout {

namespace {

std::string number(double v) { return platform::printfRealText(v, 'f', 4); }

// Lays the graph out with the named engine and reads the centres back,
// flipping Graphviz's upward y axis.
bool runLayout(const std::string& text, const char* engine, int nodeCount, std::vector<Point>& positions) {
  agseterr(AGMAX);  // Graphviz's warnings are not ours to print
  std::unique_ptr<GVC_t, int (*)(GVC_t*)> gvc(gvContext(), gvFreeContext);
  if (!gvc) return false;
  Agraph_t* g = agmemread(text.c_str());
  if (!g) return false;
  // Only the node places are read back and the diagram draws its links
  // straight: the edges are not routed (routing moves no node).
  agattr(g, AGRAPH, const_cast<char*>("splines"), const_cast<char*>("false"));
  std::vector<Point> out(static_cast<size_t>(nodeCount));
  bool ok = gvLayout(gvc.get(), g, engine) == 0;
  if (ok) {
    const boxf bb = GD_bb(g);
    for (int i = 0; i < nodeCount && ok; ++i) {
      std::string name = "n" + std::to_string(i);
      Agnode_t* n = agnode(g, name.data(), 0);
      if (!n) {
        ok = false;
        break;
      }
      out[static_cast<size_t>(i)] = {ND_coord(n).x - bb.LL.x, bb.UR.y - ND_coord(n).y};
    }
    gvFreeLayout(gvc.get(), g);
  }
  agclose(g);
  if (ok) positions = std::move(out);
  return ok;
}

}  // namespace

std::string gvText(const LayoutGraph& graph, int maxIterations) {
  std::string s = "digraph G {\n";
  if (maxIterations > 0) s += "  graph [maxiter=" + std::to_string(maxIterations) + "];\n";
  s += "  node [shape=ellipse, fixedsize=true, label=\"\", width=" + number(graph.nodeWidth / 72.0) +
       ", height=" + number(graph.nodeHeight / 72.0) + "];\n";
  for (int i = 0; i < graph.nodeCount; ++i) {
    s += "  n" + std::to_string(i);
    if (size_t(i) < graph.nodeWidths.size() && graph.nodeWidths[size_t(i)] > graph.nodeWidth)
      s += " [width=" + number(graph.nodeWidths[size_t(i)] / 72.0) + "]";
    s += ";\n";
  }
  for (const auto& [from, to] : graph.links)
    if (from >= 0 && to >= 0 && from < graph.nodeCount && to < graph.nodeCount)
      s += "  n" + std::to_string(from) + " -> n" + std::to_string(to) + ";\n";
  s += "}\n";
  return s;
}

bool dotLayout(const LayoutGraph& graph, std::vector<Point>& positions) {
  if (graph.nodeCount <= 0) return true;
  return runLayout(gvText(graph), "dot", graph.nodeCount, positions);
}

std::vector<Point> circleLayout(int nodeCount, double nodeWidth, double nodeHeight, double minDiameter) {
  std::vector<Point> out;
  if (nodeCount <= 0) return out;
  const double pi = std::numbers::pi;
  // Neighbours on the circle stand at least a node width apart.
  const double spaced = nodeCount > 1 ? nodeCount * nodeWidth * 1.2 / pi : 0.0;
  const double radius = nodeCount > 1 ? std::max(spaced, minDiameter) / 2 : 0.0;
  const double cx = radius + nodeWidth, cy = radius + nodeHeight;
  out.reserve(static_cast<size_t>(nodeCount));
  for (int i = 0; i < nodeCount; ++i) {
    const double a = -pi / 2 + 2 * pi * i / nodeCount;
    out.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
  }
  return out;
}

}  // namespace cvmodule::graphlayout
