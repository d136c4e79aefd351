#pragma once
// A vertex of a Graph: an identifier and the edges that end or start at it.
#include <string>
#include <vector>

namespace bn {

class Edge;

class Vertex {
 public:
  explicit Vertex(int id = -1) : id_(id) {}
  Vertex(const Vertex&) = delete;
  Vertex& operator=(const Vertex&) = delete;
  virtual ~Vertex() = default;

  // Appends e to the outgoing list when e starts here, else to the incoming
  // list when it ends here; false when it does neither.
  virtual bool addEdge(Edge* e);
  // Removes every occurrence of e from both lists.
  virtual void removeEdge(Edge* e);
  virtual std::string toString() const;

  bool hasEdge(const Edge* e) const;
  const std::vector<Edge*>& incoming() const { return incoming_; }
  const std::vector<Edge*>& outgoing() const { return outgoing_; }
  // Starts of the incoming edges, ends of the outgoing ones, both in list order.
  std::vector<Vertex*> parents() const;
  std::vector<Vertex*> children() const;
  std::vector<Vertex*> neighbours() const;

  int id() const { return id_; }
  void setId(int id) { id_ = id; }
  bool sameId(const Vertex& v) const { return id_ == v.id_; }
  bool idLess(const Vertex& v) const { return id_ < v.id_; }

 private:
  int id_;
  std::vector<Edge*> incoming_;
  std::vector<Edge*> outgoing_;
};

}  // namespace bn
