// The network window's diagram control on a seeded random network of 1,000
// nodes and 1,500 links, offscreen; every line times a whole job on both
// sides from the same file and checks both outputs before it prints, and the
// program exits non-zero when a check fails or ours is behind.
// - open (a limit, no goal): ours reads the network file with the engine,
//   lists its nodes and states in the project browser and draws the network
//   window at the saved places, all in process.  No other program opens this
//   file into a window; a script plus Graphviz prints beside it: Python's
//   XML parser turns the file into a Graphviz graph (every node at its saved
//   place, every link) and neato -n2 draws it into a PNG of the window's
//   size, two process starts and a PNG file that ours does not pay.
// - redraw (a limit, no goal): a full redraw of 1000 x 1000 pixels; neato
//   -n2 drawing the same graph at the same places into a PNG of that size
//   prints beside it (a process start and a file parse around its drawing,
//   so not the same job).
// - click: a click selection in the running window, a limit (no peer makes
//   it, no goal).
// - arrangements, each on the same graph as Graphviz, both sides in this
//   process (no process start in either timer): Graphviz's side takes the
//   steps of its layout program through its library (gvc), from the graph
//   file read and parsed to the plain output written.  The hierarchy beside
//   dot without edge routing (splines=none), a ceiling of 1.25 times dot's
//   steps and no race, as ours runs dot's own layout in process without
//   routing the edges (it asks for straight ones,
//   splines=false, and draws them itself; the line names both); the
//   places must equal dot's; dot with its routing prints beside it); the spring
//   layout beside neato keeping shapes apart (overlap=prism; both outputs
//   must be free of overlapping shapes, crossings printed, ours at most a
//   quarter above neato's); the circle (placed, not searched; a limit with
//   no goal, neato taking given places with -n2 printed beside it).  circo
//   is left out: it takes minutes on this graph.
#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <sstream>
#include <map>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <unistd.h>
#include <gvc.h>
#include <memory>
#include <string>
#include <vector>

#include "bench/ScratchFolder.h"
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

// What Graphviz's layout program does, in this process through its library:
// a context made, the graph file read and parsed, the graph attributes given
// (as -G on its command line), the engine's layout, the plain output written.
bool graphvizRun(const char* engine, const std::string& graphFile,
                 const std::vector<std::pair<std::string, std::string>>& graphAttributes, const std::string& plainFile) {
  agseterr(AGMAX);  // warnings not printed, as ours prints none
  std::unique_ptr<GVC_t, int (*)(GVC_t*)> gvc(gvContext(), gvFreeContext);
  std::FILE* in = std::fopen(graphFile.c_str(), "r");
  if (!gvc || !in) {
    if (in) std::fclose(in);
    return false;
  }
  Agraph_t* g = agread(in, nullptr);
  std::fclose(in);
  if (!g) return false;
  for (const auto& [name, value] : graphAttributes)
    agattr(g, AGRAPH, const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str()));
  bool ok = gvLayout(gvc.get(), g, engine) == 0;
  if (ok) {
    ok = gvRenderFilename(gvc.get(), g, "plain", plainFile.c_str()) == 0;
    gvFreeLayout(gvc.get(), g);
  }
  agclose(g);
  return ok;
}

// Opens a network file as the editor does: the engine reads it into a
// project, the project browser lists its nodes and states as the project
// manager announces it, and the project's network window draws it with its
// saved coordinates.
bool openNetwork(const std::string& file, std::unique_ptr<cvmodule::frmProjectWnd>& wnd) {
  cvmodule::clsPrjManager& manager = *cvmodule::modSingleton::getSystem().PrjManager();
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

// The previous run's window and project go (not timed: a user opening a
// network has nothing to close).
void closeNetwork(std::unique_ptr<cvmodule::frmProjectWnd>& wnd) {
  cvmodule::clsPrjManager& manager = *cvmodule::modSingleton::getSystem().PrjManager();
  wnd.reset();
  for (const cvmodule::ProjectPtr& open : std::vector<cvmodule::ProjectPtr>(manager.Projects()))
    manager.RemoveProject(open);
}


// The anchor's reader: the network file through Python's XML parser into a
// Graphviz graph, every node pinned at its saved place (y turned upwards
// against the saved border) and labelled with its name, every link from
// its parents; prints the numbers of nodes and links.
const char* kToGraph = R"PY(import re, sys, xml.etree.ElementTree as ET
data = open(sys.argv[1], 'rb').read()
head = re.match(rb'<\?xml[^>]*encoding="([^"]+)"', data)
text = data.decode(head.group(1).decode() if head else 'utf-8')
root = ET.fromstring(re.sub(r'^<\?xml[^>]*\?>', '', text))
net = root.find('NETWORK')
props = dict(p.text.split(' = ', 1) for p in net.findall('PROPERTY'))
top = float(props['graph_border_max_y'])
out = ['digraph G {', ' node [shape=ellipse, fixedsize=true, width=1.1111, height=0.5556];']
names = {}
for v in net.findall('VARIABLE'):
    name = v.find('NAME').text
    names[name] = 'n%d' % len(names)
    pos = [p.text for p in v.findall('PROPERTY') if p.text.startswith('position = ')]
    x, y = (float(c) for c in pos[0].split('(')[1].rstrip(')').split(','))
    out.append(' %s [label="%s", pos="%g,%g!"];' % (names[name], name, x, top - y))
links = 0
for d in net.findall('DEFINITION'):
    to = names[d.find('FOR').text]
    for g in d.findall('GIVEN'):
        out.append(' %s -> %s;' % (names[g.text], to))
        links += 1
out.append('}')
open(sys.argv[2], 'w').write('\n'.join(out))
open(sys.argv[3], 'w').write('%d %d\n' % (len(names), links))
)PY";

// Node centres of Graphviz's plain output by node name, in points with y
// growing downwards from the drawing's top.
std::map<std::string, layout::Point> plainPlaces(const std::string& file) {
  std::map<std::string, layout::Point> at;
  std::ifstream in(file);
  std::string line;
  double height = 0;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string kind, name;
    double x = 0, y = 0;
    f >> kind;
    if (kind == "graph") f >> x >> x >> height;
    if (kind != "node") continue;
    f >> name >> x >> y;
    at[name] = {x * 72, (height - y) * 72};
  }
  return at;
}

struct Box {
  double x, y, halfW, halfH;
};

// Pairs of shapes whose boxes meet.
int overlappingPairs(const std::vector<Box>& boxes) {
  int pairs = 0;
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size(); ++j)
      if (std::abs(boxes[i].x - boxes[j].x) < boxes[i].halfW + boxes[j].halfW &&
          std::abs(boxes[i].y - boxes[j].y) < boxes[i].halfH + boxes[j].halfH)
        ++pairs;
  return pairs;
}

// Pairs of links, drawn straight between centres, that cross (links that
// share a node are not counted).
int crossings(const std::vector<layout::Point>& at, const std::vector<std::pair<int, int>>& links) {
  auto side = [&](const layout::Point& a, const layout::Point& b, const layout::Point& c) {
    const double v = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    return (v > 0) - (v < 0);
  };
  int count = 0;
  for (size_t i = 0; i < links.size(); ++i)
    for (size_t j = i + 1; j < links.size(); ++j) {
      const auto [a, b] = links[i];
      const auto [c, d] = links[j];
      if (a == c || a == d || b == c || b == d) continue;
      const auto &pa = at[size_t(a)], &pb = at[size_t(b)], &pc = at[size_t(c)], &pd = at[size_t(d)];
      if (side(pa, pb, pc) * side(pa, pb, pd) < 0 && side(pc, pd, pa) * side(pc, pd, pb) < 0) ++count;
    }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string dir = (fs::temp_directory_path() / ("diagram_bench." + std::to_string(::getpid()))).string();
  benchscratch::removeAtEnd(dir);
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
  // the script's reading and Graphviz's drawing of the same file.
  std::vector<cvmodule::frmProjectWnd*> windows;
  cvmodule::frmPrjBrowser browser;
  browser.Init(cvmodule::modSingleton::getSystem().PrjManager(), &windows);
  browser.show();
  std::unique_ptr<cvmodule::frmProjectWnd> wnd;
  double openMs = 1e30;
  for (int i = 0; i < 3 && openMs >= 0; ++i) {
    closeNetwork(wnd);
    const auto t = Clock::now();
    openMs = openNetwork(xml, wnd) ? std::min(openMs, ms(t)) : -1;
  }
  const bool listed = browser.nodeItem("bench", "N999") && browser.nodeItem("bench", "N999")->childCount() == 2;
  Graph_Corvane* g = wnd ? wnd->graph() : nullptr;
  std::printf("open %.1f ms\n", openMs);
  std::fflush(stdout);
  const std::string script = dir + "/to_graph.py", drawn = dir + "/drawn.gv", counts = dir + "/counts.txt";
  std::ofstream(script) << kToGraph;
  const double anchorOpenMs = bestMs(3, [&] {
    return run("/usr/bin/python3 '" + script + "' '" + xml + "' '" + drawn + "' '" + counts +
               "' && neato -n2 -Tpng -Gdpi=72 -Gsize=13.89,13.89 '" + drawn + "' -o '" + dir + "/drawn.png'");
  });
  if (openMs < 0 || anchorOpenMs < 0 || !g || !listed) {
    std::printf("run failed (open)\n");
    return 1;
  }
  // Both drew every node and link; ours at the saved places.
  bool ok = true;
  auto check = [&](bool good, const char* what) {
    if (!good) std::printf("check failed: %s\n", what);
    ok = ok && good;
  };
  {
    int nodes = 0, links = 0;
    std::ifstream(counts) >> nodes >> links;
    check(nodes == kNodes && links == int(graph.links.size()) && fs::file_size(dir + "/drawn.png") > 0,
          "the anchor's drawing lacks nodes or links");
    QStringList linkKeys;
    g->GetLinkKeys(linkKeys);
    check(g->NodeCount() == kNodes && linkKeys.size() == int(graph.links.size()), "ours lacks nodes or links");
    int misplaced = 0;
    for (int i = 0; i < kNodes; ++i) {
      const QString key = g->NodeKeyByText(QStringLiteral("N%1").arg(i));
      int16_t x = 0, y = 0;
      g->GetNodePosition(key, x, y);
      misplaced += key.isEmpty() || x != int(circle[size_t(i)].x) || y != int(circle[size_t(i)].y);
    }
    check(misplaced == 0, "ours drew nodes away from their saved places");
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
  std::printf("redraw %.1f ms, click %.2f ms\n", redrawMs, clickMs);
  std::fflush(stdout);

  // The arrangements beside the Graphviz programs on the same graph.
  const std::string gv = dir + "/graph.gv", gvNeato = dir + "/graph-neato.gv";
  std::ofstream(gv) << layout::gvText(graph);
  std::ofstream(gvNeato) << layout::gvText(graph, 1000);
  // Node i of the graph is the diagram's node "N<i>".
  std::vector<QString> keys;
  for (int i = 0; i < kNodes; ++i) keys.push_back(g->NodeKeyByText(QStringLiteral("N%1").arg(i)));
  auto ourPlaces = [&] {
    std::vector<layout::Point> places;
    for (const QString& key : keys) {
      int16_t x = 0, y = 0;
      g->GetNodePosition(key, x, y);
      places.push_back({double(x), double(y)});
    }
    return places;
  };
  auto ourBoxes = [&] {
    std::vector<Box> boxes;
    for (const QString& key : keys) {
      const QRectF r = g->NodeRect(key);
      boxes.push_back({r.center().x(), r.center().y(), r.width() / 2, r.height() / 2});
    }
    return boxes;
  };
  auto theirBoxes = [&](const std::map<std::string, layout::Point>& places) {
    std::vector<Box> boxes;
    for (const auto& [name, p] : places) boxes.push_back({p.x, p.y, graph.nodeWidth / 2, graph.nodeHeight / 2});
    return boxes;
  };
  auto theirPlaces = [&](const std::map<std::string, layout::Point>& places) {
    std::vector<layout::Point> out(static_cast<size_t>(kNodes));
    for (int i = 0; i < kNodes; ++i) {
      const auto it = places.find("n" + std::to_string(i));
      if (it != places.end()) out[size_t(i)] = it->second;
    }
    return out;
  };
  // Every node placed (on a place of its own, no shape meeting another).
  auto checkArranged = [&](const char* what) {
    const auto boxes = ourBoxes();
    bool placed = true;
    for (const Box& b : boxes) placed = placed && b.halfW > 0;
    const int overlaps = overlappingPairs(boxes);
    std::printf("%s: %d pairs of shapes overlap\n", what, overlaps);
    check(placed && overlaps == 0, "an arrangement lost nodes or let shapes overlap");
  };
  auto arrange = [&](int type, int times) {
    const double took = bestMs(times, [&] {
      g->ArrangeType = type;
      g->Arrange();
      g->Redraw();
      return true;
    });
    return took;
  };

  // The hierarchy: dot's places, every link downwards.  Ours runs dot's
  // own layout without routing the edges, so the race is against dot
  // without routing (splines=none) and the two sides are close: the best of
  // three runs each, taken in turn so that both meet the same load, both in
  // this process; dot with its edge routing is printed beside them, and the
  // dot program's whole run (its process start too).
  const std::string dotPlain = dir + "/dot.plain", routedPlain = dir + "/dot-routed.plain";
  double dotMs = 1e30, dotProgramMs = 1e30, dotBareMs = 1e30, dotStartedMs = 1e30;
  for (int k = 0; k < 3; ++k) {
    dotMs = std::min(dotMs, arrange(1, 1));
    dotProgramMs = std::min(dotProgramMs, bestMs(1, [&] { return graphvizRun("dot", gv, {{"splines", "none"}}, dotPlain); }));
    dotBareMs = std::min(dotBareMs, bestMs(1, [&] { return graphvizRun("dot", gv, {}, routedPlain); }));
  }
  dotStartedMs = bestMs(1, [&] { return run("dot -Gsplines=none -Tplain '" + gv + "' -o '" + dir + "/dot-program.plain'"); });
  checkArranged("hierarchical");
  {
    const auto ours = ourPlaces();
    const auto dots = plainPlaces(dotPlain);
    const auto theirs = theirPlaces(dots);
    int upwards = 0, apart = 0;
    for (const auto& [a, b] : graph.links) upwards += ours[size_t(a)].y >= ours[size_t(b)].y;
    for (int i = 0; i < kNodes; ++i)
      apart += std::abs(ours[size_t(i)].x - theirs[size_t(i)].x) > 1 ||
               std::abs(ours[size_t(i)].y - theirs[size_t(i)].y) > 1;
    std::printf("hierarchical: %d links not downwards, %d nodes away from dot's places; crossings %d, dot's %d\n",
                upwards, apart, crossings(ours, graph.links), crossings(theirs, graph.links));
    check(dots.size() == size_t(kNodes) && upwards == 0 && apart == 0,
          "the hierarchy differs from dot's or has a link upwards");
    const auto routed = plainPlaces(routedPlain);
    bool samePlaces = routed.size() == dots.size();
    for (const auto& [name, p] : dots) {
      const auto it = routed.find(name);
      samePlaces = samePlaces && it != routed.end() && it->second.x == p.x && it->second.y == p.y;
    }
    check(samePlaces, "dot's places change with its edge routing");
  }

  // The spring layout: no shapes overlapping on either side.
  const double neatoMs = bestMs(3, [&] {
    g->AutoArrange(1000);
    g->Redraw();
    return true;
  });
  checkArranged("spring");
  const std::string neatoPlain = dir + "/neato.plain";
  const double neatoProgramMs =
      bestMs(1, [&] { return graphvizRun("neato", gvNeato, {{"overlap", "prism"}}, neatoPlain); });
  {
    const auto ours = ourPlaces();
    const auto neatos = plainPlaces(neatoPlain);
    const auto theirs = theirPlaces(neatos);
    const int ourCrossings = crossings(ours, graph.links), theirCrossings = crossings(theirs, graph.links);
    const int theirOverlaps = overlappingPairs(theirBoxes(neatos));
    // Link length over the median, a measure of how even the links are.
    auto spread = [&](const std::vector<layout::Point>& p) {
      std::vector<double> len;
      for (const auto& [a, b] : graph.links)
        len.push_back(std::hypot(p[size_t(a)].x - p[size_t(b)].x, p[size_t(a)].y - p[size_t(b)].y));
      std::sort(len.begin(), len.end());
      return len[len.size() * 9 / 10] / len[len.size() / 2];
    };
    std::printf("spring: crossings %d, neato's %d; neato's overlapping pairs %d; "
                "90th percentile link over the median %.2f, neato's %.2f\n",
                ourCrossings, theirCrossings, theirOverlaps, spread(ours), spread(theirs));
    check(neatos.size() == size_t(kNodes) && theirOverlaps == 0, "neato's output lacks nodes or overlaps");
    check(ourCrossings <= theirCrossings * 5 / 4, "the spring layout crosses far more links than neato's");
  }

  // The circle.
  const double circleMs = arrange(2, 3);
  checkArranged("circular");
  const std::string placedPlain = dir + "/placed.plain";
  const double placedProgramMs =
      bestMs(1, [&] { return run("neato -n2 -Tplain '" + placed + "' -o '" + placedPlain + "'"); });
  check(plainPlaces(placedPlain).size() == size_t(kNodes), "neato -n2 lost nodes");
  check(fs::exists(dir + "/placed.png") && fs::file_size(dir + "/placed.png") > 0, "neato -n2 drew nothing");
  fs::remove_all(dir);
  if (dotProgramMs < 0 || dotBareMs < 0 || dotStartedMs < 0 || neatoProgramMs < 0 || placedProgramMs < 0 ||
      neatoDrawMs < 0 || clickMs < 0) {
    std::printf("run failed (a Graphviz program or the click)\n");
    return 1;
  }
  std::printf("dot with its edge routing: %.0f ms; the dot program without routing, its start included: %.0f ms\n",
              dotBareMs, dotStartedMs);
  struct Line {
    const char* text;
    double ours, anchor;
  };
  // Races: behind the anchor fails the run.
  const Line lines[] = {
      {"BENCH diagram-arrange-spring %.0f ms vs neato-overlap-prism %.0f ms (in this process both, no process "
       "start)\n",
       neatoMs, neatoProgramMs},
  };
  for (const Line& l : lines) {
    std::printf(l.text, l.ours, l.anchor);
    if (l.ours > l.anchor) {
      std::printf("behind its anchor\n");
      ok = false;
    }
  }
  // The hierarchy runs dot's own layout on both sides: no race, a ceiling
  // over dot's steps for what ours adds around them (the graph handed over,
  // the places taken back, the window redrawn).
  constexpr double kHierarchyCeiling = 1.25;
  std::printf("BENCH diagram-arrange-hierarchical %.0f ms vs dot-splines-none %.0f ms (limit: ceiling %.2f times "
              "dot's steps, as both sides run dot's same layout, in this process, no process start; edges not "
              "routed: ours asks for straight edges, splines=false, and draws them itself; dot drops them, "
              "splines=none)\n",
              dotMs, dotProgramMs, kHierarchyCeiling);
  if (dotMs > kHierarchyCeiling * dotProgramMs) {
    std::printf("over its ceiling: the hierarchical arrangement\n");
    ok = false;
  }
  // Limits: the window's opening, an in-process redraw and a circle placed by
  // rule have no peer
  // doing the same job (neato -n2 pays a process start and a file parse
  // around its drawing); its figure prints beside them, with no goal.
  std::printf("BENCH diagram-open-1000 %.1f ms vs python-xml+neato-n2-png %.1f ms (limit: the file opened into "
              "the browser and the window and drawn, in process; no other program opens it; the script and neato pay "
              "two process starts and a PNG file)\n",
              openMs, anchorOpenMs);
  std::printf("BENCH diagram-click-select %.2f ms (limit: a press and release on a node selecting it and the redraw "
              "it needs, in the running window; no peer does it)\n",
              clickMs);
  std::printf("BENCH diagram-redraw-1000 %.1f ms (limit: a redraw in the running window, no peer does it; "
              "neato -n2 -Tpng of the same graph %.1f ms beside it)\n",
              redrawMs, neatoDrawMs);
  std::printf("BENCH diagram-arrange-circular %.1f ms (limit: places set by rule in the running window, no peer "
              "does it; neato -n2 taking given places %.0f ms beside it)\n",
              circleMs, placedProgramMs);
  return ok ? 0 : 1;
}
