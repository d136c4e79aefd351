#pragma once
// Message units and links of loopy belief propagation.  A unit stands for one
// network node and keeps the messages it received, one per link plus an
// optional local term (prior or evidence), in two buffers: every unit reads the
// current messages while the next ones are written, and commit() moves next to
// current, so all units of one step see the same inputs.  A link carries
// messages both ways through the child's table, by sum- or max-product.  A node
// with several parents routes its traffic through an inner unit over the joint
// configurations of its parents.
#include <memory>
#include <unordered_map>
#include <vector>

#include "bnengine/core/Matrix.h"
#include "bnengine/core/Vector.h"

namespace bn {

class BpLink;
class DirectedEdge;
class NetNode;

class BpNode {
 public:
  BpNode(NetNode* node, double momentum);
  BpNode(const BpNode&) = delete;
  BpNode& operator=(const BpNode&) = delete;
  virtual ~BpNode();

  // Accepted when this unit is one end of the link.
  virtual bool addLink(BpLink* link);
  // Fresh buffers: the evidence of an observed node (and nothing else), the
  // prior of a root, all-ones messages on every link of an unobserved node.
  virtual void init();
  // Moves the next messages to the current ones; lastChange() then tells the
  // largest difference between an entry's next and current values.
  virtual void commit();
  virtual double lastChange() const { return lastChange_; }
  // Element-wise product of the current messages other than the link's.
  virtual Vector productExcept(const BpLink* link) const;
  // next = momentum * current + (1 - momentum) * normalised message.
  virtual void receive(const BpLink* link, const Vector& message);
  // Rows: this node's states; columns: its parents' configurations.
  virtual Matrix linkTable(const BpNode* from) const;
  // Rebuild the link from the one parent with an annealed table (a node with
  // exactly one parent only).
  virtual void annealLinear(double alpha);
  virtual void annealExponential(double alpha);
  // Sends over every link whose other end is unobserved.
  virtual void sendMessages();
  // Normalised product of the next messages.
  virtual Vector belief() const;
  // Each element e becomes (e - 1/rows) * alpha + 1/rows.
  virtual Matrix& annealTableLinear(Matrix& table, double alpha) const;
  // Each element e becomes e^(1/alpha).
  virtual Matrix& annealTableExponential(Matrix& table, double alpha) const;

  NetNode* netNode() const { return node_; }
  unsigned stateCount() const { return stateCount_; }
  bool isObserved() const;
  const std::vector<BpLink*>& links() const { return links_; }
  double momentum() const { return momentum_; }
  // The current / next message of a link (none: the local term); none when absent.
  const Vector* currentMessage(const BpLink* link) const;
  const Vector* nextMessage(const BpLink* link) const;

 private:
  struct Entry {
    const BpLink* link;  // none: the local term
    Vector next;
    Vector current;
  };
  Entry* find(const BpLink* link);
  const Entry* find(const BpLink* link) const;
  void anneal(double alpha, bool linear);

  NetNode* node_;
  unsigned stateCount_;
  std::vector<BpLink*> links_;
  std::vector<Entry> messages_;  // both buffers, one entry per key
  double momentum_;
  double lastChange_ = 0.0;
};

class BpLink {
 public:
  // Builds its matrices from the child's linkTable(parent).
  BpLink(BpNode* parent, BpNode* child, int type);
  BpLink(const BpLink&) = delete;
  BpLink& operator=(const BpLink&) = delete;
  virtual ~BpLink();

  BpNode* parent() const { return parent_; }
  BpNode* child() const { return child_; }
  void setParent(BpNode* unit) { parent_ = unit; }
  void setChild(BpNode* unit) { child_ = unit; }
  int type() const { return type_; }
  // The child end for the parent end and the other way round; none otherwise.
  BpNode* otherEnd(const BpNode* unit) const;
  // Down matrix = table (child states x parent configurations), up = its transpose.
  void build(const Matrix& table);
  const Matrix& down() const { return *down_; }
  const Matrix& up() const { return *up_; }
  // A message from one end to the other; an observed target receives nothing.
  void send(const BpNode* from, const Vector& message);

 private:
  BpNode* parent_;
  BpNode* child_;
  int type_;
  std::unique_ptr<Matrix> down_;
  std::unique_ptr<Matrix> up_;
};

// A node X with parents U1 ... Uk (k >= 2): an inner "dummy" unit whose states
// are the parents' joint configurations (last parent fastest, the column order
// of X's table) receives the parents' links through selector matrices, and an
// inner link applies X's table between it and the unit of X itself, which
// handles X's links to its children.
class BpJointParentNode : public BpNode {
 public:
  BpJointParentNode(NetNode* node, double momentum, int type);
  ~BpJointParentNode() override;

  bool addLink(BpLink* link) override;
  void init() override;
  void commit() override;
  // The larger change of the inner unit and the node's own unit.
  double lastChange() const override;
  Vector productExcept(const BpLink* link) const override;
  void receive(const BpLink* link, const Vector& message) override;
  // A parent's selector matrix (configurations x the parent's states), else X's table.
  Matrix linkTable(const BpNode* from) const override;
  void annealLinear(double alpha) override;
  void annealExponential(double alpha) override;
  void sendMessages() override;
  Vector belief() const override;

  BpNode* dummyUnit() const { return dummyUnit_.get(); }
  BpNode* selfUnit() const { return selfUnit_.get(); }
  BpLink* innerLink() const { return innerLink_.get(); }
  NetNode* dummyNode() const { return dummyNode_.get(); }

 private:
  BpNode* handler(const BpLink* link) const;

  std::vector<NetNode*> parents_;
  std::vector<std::unique_ptr<DirectedEdge>> innerEdges_;
  std::unique_ptr<NetNode> dummyNode_;
  std::unique_ptr<BpNode> dummyUnit_;
  std::unique_ptr<BpNode> selfUnit_;
  std::unique_ptr<BpLink> innerLink_;
  int type_;
  std::unordered_map<const BpLink*, BpNode*> routes_;
};

// A BpJointParentNode for a node with more than one parent, else a BpNode.
std::unique_ptr<BpNode> makeBpNode(NetNode* node, double momentum, int type);

}  // namespace bn
