// The spring arrangement: each connected part of the graph is laid out so
// that the straight distance between two nodes follows the number of links
// between them (stress, minimised by stochastic gradient descent over the
// node pairs with a falling step), each shape then takes the nearest free
// cell of a grid so no two shapes meet, and the parts are packed in rows,
// the largest first.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <unordered_set>
#include <vector>

#include "netmodule/windows/GraphLayout.h"

namespace cvmodule::graphlayout {

namespace {

constexpr double kGap = 8;             // free space kept between two shapes
constexpr size_t kMaxTerms = 8000000;  // pairs kept for one part (memory bound)
constexpr int kPivots = 64;            // far pairs kept when a part has too many

struct Term {
  uint32_t i, j;
  float d, w;
};

// Deterministic shuffle (std::shuffle's order may differ between libraries).
template <class T>
void shuffle(std::vector<T>& v, std::mt19937& rng) {
  for (size_t k = v.size(); k > 1; --k) std::swap(v[k - 1], v[rng() % k]);
}

// Hop counts from one node over the undirected adjacency; -1 where unreached.
void hops(const std::vector<std::vector<int>>& adj, int from, std::vector<int>& dist, std::vector<int>& queue) {
  std::fill(dist.begin(), dist.end(), -1);
  queue.clear();
  dist[size_t(from)] = 0;
  queue.push_back(from);
  for (size_t q = 0; q < queue.size(); ++q) {
    const int v = queue[q];
    for (int u : adj[size_t(v)])
      if (dist[size_t(u)] < 0) {
        dist[size_t(u)] = dist[size_t(v)] + 1;
        queue.push_back(u);
      }
  }
}

// The stress terms of one part (local numbering): every pair, or, for a
// very large part, the pairs up to the largest hop count that keeps the
// terms within bounds, and every pair with one of a few pivots.
std::vector<Term> stressTerms(const std::vector<std::vector<int>>& adj, double unit) {
  const size_t m = adj.size();
  std::vector<int> dist(m), queue;
  int limit = std::numeric_limits<int>::max();
  std::vector<char> pivot(m, 0);
  if (m * (m - 1) / 2 > kMaxTerms) {
    std::vector<size_t> pairsAt;  // pairs by hop count
    for (size_t i = 0; i < m; ++i) {
      hops(adj, int(i), dist, queue);
      for (size_t j = i + 1; j < m; ++j)
        if (dist[j] > 0) {
          if (size_t(dist[j]) >= pairsAt.size()) pairsAt.resize(size_t(dist[j]) + 1, 0);
          ++pairsAt[size_t(dist[j])];
        }
    }
    // The links themselves always stay.
    limit = 1;
    size_t kept = pairsAt.size() > 1 ? pairsAt[1] : 0;
    while (size_t(limit) + 1 < pairsAt.size() && kept + pairsAt[size_t(limit) + 1] <= kMaxTerms)
      kept += pairsAt[size_t(++limit)];
    for (int p = 0; p < kPivots; ++p) pivot[size_t(p) * m / kPivots] = 1;
  }
  std::vector<Term> terms;
  for (size_t i = 0; i < m; ++i) {
    hops(adj, int(i), dist, queue);
    for (size_t j = i + 1; j < m; ++j) {
      const int h = dist[j];
      if (h <= 0 || (h > limit && !pivot[i] && !pivot[j])) continue;
      const double d = h * unit;
      terms.push_back({uint32_t(i), uint32_t(j), float(d), float(1.0 / (d * d))});
    }
  }
  return terms;
}

// Stress layout of one part from seeded random places.
void stressLayout(const std::vector<std::vector<int>>& adj, double unit, int epochs, std::vector<Point>& at) {
  const size_t m = adj.size();
  std::mt19937 rng(1);
  const double side = unit * std::sqrt(double(m));
  std::uniform_real_distribution<double> place(0, side);
  at.resize(m);
  for (Point& p : at) p = {place(rng), place(rng)};
  if (m < 2) return;
  std::vector<Term> terms = stressTerms(adj, unit);
  if (terms.empty()) return;
  double wMin = terms[0].w, wMax = terms[0].w;
  for (const Term& t : terms) wMin = std::min<double>(wMin, t.w), wMax = std::max<double>(wMax, t.w);
  const double etaMax = 1 / wMin, etaMin = 0.01 / wMax;
  const double decay = epochs > 1 ? std::log(etaMax / etaMin) / (epochs - 1) : 0;
  std::vector<double> x(m), y(m);
  for (size_t i = 0; i < m; ++i) x[i] = at[i].x, y[i] = at[i].y;
  // One random order of the pairs for every pass: shuffling a large part's
  // millions of pairs again each pass cost more than the passes themselves.
  shuffle(terms, rng);
  for (int e = 0; e < epochs; ++e) {
    const double eta = etaMax * std::exp(-decay * e);
    for (const Term& t : terms) {
      double dx = x[t.i] - x[t.j], dy = y[t.i] - y[t.j];
      double len = std::sqrt(dx * dx + dy * dy);
      if (len < 1e-9) {  // on one point: part them along a fixed direction
        dx = 1e-3 * (double(t.i) - double(t.j));
        dy = 1e-3;
        len = std::sqrt(dx * dx + dy * dy);
      }
      const double mu = std::min(1.0, double(t.w) * eta);
      const double r = mu * (len - t.d) / (2 * len);
      x[t.i] -= r * dx, y[t.i] -= r * dy;
      x[t.j] += r * dx, y[t.j] += r * dy;
    }
  }
  for (size_t i = 0; i < m; ++i) at[i] = {x[i], y[i]};
}

// Moves every shape to a cell of its own on a grid of cells one shape plus
// a gap in size, the cell nearest its place that is still free, the nodes
// with the most links first: no two shapes can then meet.
void snapToCells(std::vector<Point>& at, const std::vector<std::vector<int>>& adj, double cellW, double cellH) {
  const size_t m = at.size();
  if (m < 2) return;
  std::vector<size_t> order(m);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return adj[a].size() > adj[b].size(); });
  std::unordered_set<uint64_t> taken;
  taken.reserve(m * 2);
  auto key = [](int64_t cx, int64_t cy) { return (uint64_t(uint32_t(int32_t(cx))) << 32) | uint32_t(int32_t(cy)); };
  for (size_t v : order) {
    const double gx = at[v].x / cellW, gy = at[v].y / cellH;
    const int64_t cx = std::llround(gx), cy = std::llround(gy);
    double best = std::numeric_limits<double>::max();
    int64_t bx = cx, by = cy;
    // Rings of cells around the nearest one, until no further ring can hold
    // a nearer free cell.
    for (int64_t r = 0;; ++r) {
      const double ringNear = (double(r) - 1) * std::min(cellW, cellH);
      if (ringNear > 0 && ringNear * ringNear >= best) break;
      for (int64_t ox = -r; ox <= r; ++ox)
        for (int64_t oy = -r; oy <= r; ++oy) {
          if (std::max(std::abs(ox), std::abs(oy)) != r) continue;
          const int64_t x = cx + ox, y = cy + oy;
          if (taken.count(key(x, y))) continue;
          const double dx = (double(x) - gx) * cellW, dy = (double(y) - gy) * cellH;
          const double d = dx * dx + dy * dy;
          if (d < best) best = d, bx = x, by = y;
        }
    }
    taken.insert(key(bx, by));
    at[v] = {double(bx) * cellW, double(by) * cellH};
  }
}

}  // namespace

std::vector<Point> springLayout(const LayoutGraph& graph, int maxIterations) {
  const int n = std::max(0, graph.nodeCount);
  std::vector<Point> out(static_cast<size_t>(n));
  if (n == 0) return out;
  std::vector<double> width(size_t(n), graph.nodeWidth);
  for (size_t i = 0; i < width.size() && i < graph.nodeWidths.size(); ++i)
    width[i] = std::max(graph.nodeWidth, graph.nodeWidths[i]);
  const double height = graph.nodeHeight;
  // One link's length: two shapes' widths, so that the grid below has room
  // near most nodes' places (at one width, crowded nodes end far from
  // their neighbours and links cross about twice as often).
  const double widest = *std::max_element(width.begin(), width.end());
  const double unit = 2 * widest;
  const double cellW = widest + kGap, cellH = height + kGap;

  std::vector<std::vector<int>> adj(static_cast<size_t>(n));
  for (const auto& [a, b] : graph.links)
    if (a >= 0 && b >= 0 && a < n && b < n && a != b) {
      adj[size_t(a)].push_back(b);
      adj[size_t(b)].push_back(a);
    }
  for (auto& list : adj) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }

  // Connected parts, each numbered in node order.
  std::vector<int> part(size_t(n), -1);
  std::vector<std::vector<int>> parts;
  std::vector<int> queue;
  for (int s = 0; s < n; ++s) {
    if (part[size_t(s)] >= 0) continue;
    parts.emplace_back();
    part[size_t(s)] = int(parts.size() - 1);
    queue.assign(1, s);
    for (size_t q = 0; q < queue.size(); ++q)
      for (int u : adj[size_t(queue[q])])
        if (part[size_t(u)] < 0) part[size_t(u)] = part[size_t(s)], queue.push_back(u);
    std::sort(queue.begin(), queue.end());
    parts.back() = queue;
  }

  const int epochs = std::clamp(maxIterations, 1, 30);
  struct Box {
    double minX, minY, maxX, maxY;
  };
  std::vector<Box> boxes(parts.size());
  std::vector<int> local(size_t(n), -1);
  for (size_t p = 0; p < parts.size(); ++p) {
    const std::vector<int>& nodes = parts[p];
    for (size_t k = 0; k < nodes.size(); ++k) local[size_t(nodes[k])] = int(k);
    std::vector<std::vector<int>> sub(nodes.size());
    std::vector<double> w(nodes.size());
    for (size_t k = 0; k < nodes.size(); ++k) {
      w[k] = width[size_t(nodes[k])];
      for (int u : adj[size_t(nodes[k])]) sub[k].push_back(local[size_t(u)]);
    }
    std::vector<Point> at;
    stressLayout(sub, unit, epochs, at);
    snapToCells(at, sub, cellW, cellH);
    Box b{1e300, 1e300, -1e300, -1e300};
    for (size_t k = 0; k < nodes.size(); ++k) {
      b.minX = std::min(b.minX, at[k].x - w[k] / 2), b.maxX = std::max(b.maxX, at[k].x + w[k] / 2);
      b.minY = std::min(b.minY, at[k].y - height / 2), b.maxY = std::max(b.maxY, at[k].y + height / 2);
      out[size_t(nodes[k])] = at[k];
    }
    boxes[p] = b;
  }

  // Rows of parts, the largest first, as wide as the widest part or the
  // side of a square of their area.
  std::vector<size_t> order(parts.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return parts[a].size() > parts[b].size(); });
  double area = 0, widestPart = 0;
  for (const Box& b : boxes) {
    area += (b.maxX - b.minX + unit) * (b.maxY - b.minY + unit);
    widestPart = std::max(widestPart, b.maxX - b.minX);
  }
  const double rowWidth = std::max(widestPart, std::sqrt(area));
  double x = 0, y = 0, rowHeight = 0;
  for (size_t p : order) {
    const Box& b = boxes[p];
    if (x > 0 && x + (b.maxX - b.minX) > rowWidth) {
      x = 0;
      y += rowHeight + unit / 2;
      rowHeight = 0;
    }
    for (int v : parts[p]) out[size_t(v)] = {out[size_t(v)].x - b.minX + x, out[size_t(v)].y - b.minY + y};
    x += b.maxX - b.minX + unit / 2;
    rowHeight = std::max(rowHeight, b.maxY - b.minY);
  }
  return out;
}

}  // namespace cvmodule::graphlayout
