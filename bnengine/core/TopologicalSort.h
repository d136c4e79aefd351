#pragma once
// Orderings of a graph's vertex list.
#include <map>
#include <vector>

namespace bn {

class Vertex;

class OrderingStrategy {
 public:
  virtual ~OrderingStrategy() = default;
  // Writes the ordered vertices to output and returns true; leaves output
  // untouched and returns false when no order exists.
  virtual bool apply(const std::vector<Vertex*>& input, std::vector<Vertex*>& output) = 0;
};

// Parents first: every vertex follows its ancestors.  Unvisited parents are
// placed just before their child, in the order of the child's incoming edges;
// otherwise vertices come in ascending identifier order.  Fails on a cycle.
class TopologicalSort : public OrderingStrategy {
 public:
  bool apply(const std::vector<Vertex*>& input, std::vector<Vertex*>& output) override;

 private:
  bool visit(int id);

  std::map<int, int> state_;  // -1 unvisited, -2 finished, else the visit number
  int counter_ = -1;
  std::map<int, Vertex*> vertex_;
  std::vector<Vertex*> result_;
};

}  // namespace bn
