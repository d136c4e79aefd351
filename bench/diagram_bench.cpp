// The network window's diagram control on a seeded random network of 1,000
// nodes and about 1,500 links, offscreen: opening a network file with saved
// coordinates (read by the engine, listed by the project browser, drawn by
// the network window)
// beside xmllint reading the same file; a full redraw of 1000 x 1000 pixels
// beside Graphviz drawing the same graph at the same places into a PNG of
// that size (neato -n2); a click selection;
// and each arrangement beside Graphviz on the same graph: the hierarchy
// beside dot, the spring layout beside neato, the circle (placed, not
// searched) beside neato taking given places (-n2).  circo is left out: it
// takes minutes on this graph.
#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <unistd.h>
#include <string>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/files/XmlBifWriter.h"
#include "netmodule/commands/clsPrjManager.h"
#include "netmodule/commands/clsProject.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/windows/GraphLayout.h"
#include "netmodule/windows/Graph_Corvane.h"
#include "netmodule/windows/frmPrjBrowser.h"
#include "netmodule/windows/frmProjectWnd.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
namespace layout = cvmodule::graphlayout;

namespace {

constexpr int kNodes = 1000;
constexpr int kLinks = 1500;

double ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

template <class F>
double bestMs(int times, F f) {
  double b = 1e30;
  for (int i = 0; i < times; ++i) {
    const auto t = Clock::now();
    if (!f()) return -1;
    b = std::min(b, ms(t));
  }
  return b;
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// Opens a network file as the editor does: the engine reads it into a
// project, the project browser lists its nodes and states as the project
// manager announces it, and the project's network window draws it with its
// saved coordinates.  The previous run's project leaves the manager first.
bool openNetwork(const std::string& file, std::unique_ptr<cvmodule::frmProjectWnd>& wnd) {
  cvmodule::clsPrjManager& manager = *cvmodule::modSingleton::getSystem().PrjManager();
  wnd.reset();
  for (const cvmodule::ProjectPtr& open : std::vector<cvmodule::ProjectPtr>(manager.Projects()))
    manager.RemoveProject(open);
  cvmodule::ProjectPtr prj;
  try {
    prj = std::make_shared<cvmodule::clsProject>();
    prj->Init(cvmodule::modSingleton::getSystem().LoadNetFile(file, 0));
    manager.AddProject(prj);
    wnd = std::make_unique<cvmodule::frmProjectWnd>();
    wnd->Init(0, nullptr, nullptr);
    wnd->setOwner(prj);
    wnd->resize(1000, 1000);
    wnd->BuildNetwork();
    wnd->initModified(false);
    wnd->show();
  } catch (const std::exception& e) {
    std::printf("cannot open the network: %s\n", e.what());
    return false;
  }
  // Drawn from the saved layout: nothing was rearranged.
  return !prj->IsModified() && !wnd->graph()->viewport()->grab().isNull();
}

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string dir = (fs::temp_directory_path() / ("diagram_bench." + std::to_string(::getpid()))).string();
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The module's home (settings file) in the bench's folder.
  ::setenv("CVPRO_HOME", (dir + "/home").c_str(), 1);
  cvmodule::modSingleton::getSystem().Init("", dir);

  // The random network: links only from a lower to a higher number, so it
  // has no cycle; saved places from the circle the window would draw.
  std::mt19937 rng(20261214);
  layout::LayoutGraph graph;
  graph.nodeCount = kNodes;
  std::set<std::pair<int, int>> pairs;
  std::uniform_int_distribution<int> pick(0, kNodes - 1);
  while (int(pairs.size()) < kLinks) {
    int a = pick(rng), b = pick(rng);
    if (a == b) continue;
    if (a > b) std::swap(a, b);
    if (b - a > 60) b = a + 1 + (b - a) % 60;  // local links, few parents per node
    if (b >= kNodes) continue;
    if (pairs.insert({a, b}).second) graph.links.emplace_back(a, b);
  }
  const auto circle = layout::circleLayout(kNodes, graph.nodeWidth, graph.nodeHeight, 0);
  double extent = 0;
  for (const auto& p : circle) extent = std::max({extent, p.x, p.y});
  extent += graph.nodeWidth;

  const std::string xml = dir + "/network.xml";
  {
    bn::BayesianNet net("bench");
    std::vector<bn::NetNode*> nodes;
    for (int i = 0; i < kNodes; ++i) {
      nodes.push_back(net.addNode("N" + std::to_string(i), 2));
      char pos[64];
      std::snprintf(pos, sizeof pos, "(%d, %d)", int(circle[size_t(i)].x), int(circle[size_t(i)].y));
      nodes.back()->setAttribute("position", pos);
    }
    for (const auto& [a, b] : graph.links) net.connect(nodes[size_t(a)], nodes[size_t(b)]);
    const std::string e = std::to_string(extent);
    for (const char* k : {"graph_border_min_x", "graph_border_min_y", "graph_beforezoom_border_min_x",
                          "graph_beforezoom_border_min_y"})
      net.setAttribute(k, "0");
    for (const char* k : {"graph_border_max_x", "graph_border_max_y", "graph_beforezoom_border_max_x",
                          "graph_beforezoom_border_max_y"})
      net.setAttribute(k, e);
    net.setAttribute("graph_width", "1000");
    net.setAttribute("graph_height", "1000");
    bn::XmlBifWriter(xml).write(net);
  }
  std::printf("network file of %d nodes and %zu links: %.1f MB\n", kNodes, graph.links.size(),
              fs::file_size(xml) / 1e6);

  // Open: the engine's reader, the browser and the network window, beside
  // xmllint.
  std::vector<cvmodule::frmProjectWnd*> windows;
  cvmodule::frmPrjBrowser browser;
  browser.Init(cvmodule::modSingleton::getSystem().PrjManager(), &windows);
  browser.show();
  std::unique_ptr<cvmodule::frmProjectWnd> wnd;
  const double openMs = bestMs(3, [&] { return openNetwork(xml, wnd); });
  const bool listed = browser.nodeItem("bench", "N999") && browser.nodeItem("bench", "N999")->childCount() == 2;
  Graph_Corvane* g = wnd ? wnd->graph() : nullptr;
  std::printf("open %.1f ms\n", openMs);
  std::fflush(stdout);
  const double xmllintMs = bestMs(3, [&] { return run("xmllint --noout '" + xml + "'"); });
  if (openMs < 0 || xmllintMs < 0 || !g || g->NodeCount() != kNodes || !listed) {
    std::printf("run failed\n");
    return 1;
  }

  // A full redraw, beside Graphviz drawing the graph at the same places.
  const double redrawMs = bestMs(5, [&] {
    g->Redraw();
    return !g->viewport()->grab().isNull();
  });
  const std::string placed = dir + "/placed.gv";
  {
    std::string text = layout::gvText(graph);
    std::string pins;
    for (int i = 0; i < kNodes; ++i)
      pins += "  n" + std::to_string(i) + " [pos=\"" + std::to_string(circle[size_t(i)].x) + "," +
              std::to_string(extent - circle[size_t(i)].y) + "!\"];\n";
    text.insert(text.rfind('}'), pins);
    std::ofstream(placed) << text;
  }
  const double neatoDrawMs =
      bestMs(1, [&] {
        return run("neato -n2 -Tpng -Gdpi=72 -Gsize=13.89,13.89 '" + placed + "' -o '" + dir + "/placed.png'");
      });

  // A click selection: press and release on a node and the redraw it needs.
  const QPointF at = g->mapFromDiagram(circle[500].x, circle[500].y) - QPointF(g->viewport()->pos());
  const double clickMs = bestMs(5, [&] {
    QMouseEvent press(QEvent::MouseButtonPress, at, at, g->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, g->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, {});
    QCoreApplication::sendEvent(g->viewport(), &press);
    QCoreApplication::sendEvent(g->viewport(), &release);
    g->viewport()->repaint();
    return g->selectedNodeTexts() == QStringList{"N500"};
  });

  // The arrangements beside the Graphviz programs on the same graph.
  const std::string gv = dir + "/graph.gv", gvNeato = dir + "/graph-neato.gv";
  std::ofstream(gv) << layout::gvText(graph);
  std::ofstream(gvNeato) << layout::gvText(graph, 1000);
  // An arrangement places every node of the diagram at a place of its own.
  auto placesApart = [&] {
    std::set<std::pair<int16_t, int16_t>> at;
    int nodes = 0;
    for (int k = 0; k <= kNodes; ++k) {
      const QString key = QStringLiteral("Node%1").arg(k);
      if (g->NodeText(key).isEmpty()) continue;
      int16_t x = 0, y = 0;
      g->GetNodePosition(key, x, y);
      at.insert({x, y});
      ++nodes;
    }
    return nodes == kNodes && at.size() == static_cast<size_t>(kNodes);
  };
  bool apart = true;
  auto arrange = [&](int type) {
    const double took = bestMs(1, [&] {
      g->ArrangeType = type;
      g->Arrange();
      g->Redraw();
      return true;
    });
    apart = apart && placesApart();
    return took;
  };
  std::printf("redraw %.1f ms, click %.2f ms\n", redrawMs, clickMs);
  std::fflush(stdout);
  const double dotMs = arrange(1);
  const double dotProgramMs = bestMs(1, [&] { return run("dot -Tplain '" + gv + "' -o /dev/null"); });
  const double neatoMs = bestMs(1, [&] {
    g->AutoArrange(1000);
    g->Redraw();
    return true;
  });
  apart = apart && placesApart();
  const double neatoProgramMs = bestMs(1, [&] { return run("neato -Tplain '" + gvNeato + "' -o /dev/null"); });
  const double circleMs = arrange(2);
  const double placedProgramMs = bestMs(1, [&] { return run("neato -n2 -Tplain '" + placed + "' -o /dev/null"); });
  fs::remove_all(dir);
  if (dotProgramMs < 0 || neatoProgramMs < 0 || placedProgramMs < 0 || neatoDrawMs < 0 || clickMs < 0) {
    std::printf("run failed (a Graphviz program or the click)\n");
    return 1;
  }
  if (!apart) {
    std::printf("an arrangement left nodes on one place or lost some\n");
    return 1;
  }
  std::printf("BENCH diagram-open-1000 %.1f ms vs xmllint-noout %.1f ms\n", openMs, xmllintMs);
  std::printf("BENCH diagram-redraw-1000 %.1f ms vs neato-n2-png %.1f ms\n", redrawMs, neatoDrawMs);
  std::printf("BENCH diagram-click-select %.2f ms vs target %.0f ms\n", clickMs, 50.0);
  std::printf("BENCH diagram-arrange-hierarchical %.0f ms vs dot %.0f ms\n", dotMs, dotProgramMs);
  std::printf("BENCH diagram-arrange-spring %.0f ms vs neato %.0f ms\n", neatoMs, neatoProgramMs);
  std::printf("BENCH diagram-arrange-circular %.1f ms vs neato-n2 %.0f ms\n", circleMs, placedProgramMs);
  return 0;
}
