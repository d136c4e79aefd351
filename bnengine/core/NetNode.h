#pragma once
// One discrete variable of a network: a graph vertex with a name, a kind, its
// states and evidence, its probability table and free attributes.  Its table
// observes it, so linking or unlinking a parent lays the table out afresh.
#include <map>
#include <string>
#include <vector>

#include "bnengine/core/Attributed.h"
#include "bnengine/core/ProbTable.h"
#include "bnengine/core/StateSet.h"
#include "bnengine/core/Subject.h"
#include "bnengine/core/Vertex.h"

namespace bn {

class NetNode : public Vertex, public Subject, public Attributed {
 public:
  enum Kind { Nature = 0, Decision = 1, Utility = 2 };

  // A name a network file cannot hold (NetworkCheck.h) is refused with
  // std::invalid_argument naming it, by the constructor and by setName.
  NetNode(std::string name, int stateCount, int kind, int id = -1);
  ~NetNode() override;

  const std::string& name() const { return name_; }
  void setName(std::string name);
  int kind() const { return kind_; }
  void setKind(int kind) { kind_ = kind; }
  // "nature", "decision", "utility"; the empty text for any other code.
  std::string kindName() const;
  static std::string kindName(int kind);

  StateSet& states() { return states_; }
  const StateSet& states() const { return states_; }
  ProbTable& table() { return table_; }
  const ProbTable& table() const { return table_; }
  bool hasEvidence() const { return states_.hasEvidence(); }

  // In the order the links were made.
  std::vector<NetNode*> parents() const;
  std::vector<NetNode*> children() const;
  // Parents, children and the children's other parents, each once.
  std::vector<NetNode*> markovBlanket() const;

  bool addEdge(Edge* e) override;
  void removeEdge(Edge* e) override;
  // name[identifier]
  std::string toString() const override;

 private:
  std::string name_;
  int kind_;
  StateSet states_;
  ProbTable table_;
};

}  // namespace bn
