#pragma once
// Cycle searches over an adjacency list (row k for the vertex with identifier k).
#include <map>
#include <vector>

namespace bn {

class Vertex;

class GraphSearch {
 public:
  virtual ~GraphSearch() = default;
  virtual void init(const std::vector<Vertex*>& vertices,
                    const std::vector<std::vector<int>>& adjacency) = 0;
  virtual std::vector<std::vector<Vertex*>> run() = 0;
};

// The depth-first walk both searches share: every unvisited vertex in
// identifier order starts a visit; visits number the vertices and keep a stack.
class DepthFirstSearch : public GraphSearch {
 public:
  void init(const std::vector<Vertex*>& vertices,
            const std::vector<std::vector<int>>& adjacency) override;
  std::vector<std::vector<Vertex*>> run() override;

 protected:
  static constexpr int kUnvisited = -1;
  virtual void start(int v) = 0;

  int n_ = 0;
  std::vector<std::vector<int>> adjacency_;
  std::map<int, Vertex*> vertex_;
  std::vector<int> index_;
  std::vector<int> stack_;
  int counter_ = -1;
  std::vector<std::vector<Vertex*>> result_;
};

// Strongly connected components of at least two vertices; each lists its
// vertices in the order they left the search stack.
class StrongComponentSearch : public DepthFirstSearch {
 protected:
  void start(int v) override { visit(v); }

 private:
  int visit(int v);
};

// Cycles of more than two vertices in an undirected adjacency (each link seen
// from both ends); each cycle is reported once, from its deepest vertex.
class UndirectedCycleSearch : public DepthFirstSearch {
 protected:
  void start(int v) override { visit(v); }

 private:
  void visit(int v);
};

}  // namespace bn
