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

// Strongly connected components of at least two vertices; each lists its
// vertices in the order they left the search stack.
class StrongComponentSearch : public GraphSearch {
 public:
  void init(const std::vector<Vertex*>& vertices,
            const std::vector<std::vector<int>>& adjacency) override;
  std::vector<std::vector<Vertex*>> run() override;

 private:
  int visit(int v);

  int n_ = 0;
  std::vector<std::vector<int>> adjacency_;
  std::map<int, Vertex*> vertex_;
  std::vector<int> index_;
  std::vector<int> stack_;
  int counter_ = -1;
  std::vector<std::vector<Vertex*>> result_;
};

// Cycles of more than two vertices in an undirected adjacency (each link seen
// from both ends); each cycle is reported once, from its deepest vertex.
class UndirectedCycleSearch : public GraphSearch {
 public:
  void init(const std::vector<Vertex*>& vertices,
            const std::vector<std::vector<int>>& adjacency) override;
  std::vector<std::vector<Vertex*>> run() override;

 private:
  void visit(int v);

  int n_ = 0;
  std::vector<std::vector<int>> adjacency_;
  std::map<int, Vertex*> vertex_;
  std::vector<int> index_;
  std::vector<int> stack_;
  int counter_ = -1;
  std::vector<std::vector<Vertex*>> result_;
};

}  // namespace bn
