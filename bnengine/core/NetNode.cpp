/*
 * Ties a node's name, states and table to its place in the graph. Edge changes arrive through the
 * overridden addEdge and removeEdge, which update the vertex lists first and then notify
 * observers, so these see the current parents.
 */
#include "bnengine/core/NetNode.h"

#include <algorithm>

#include "bnengine/core/Edge.h"
#include "bnengine/core/NetworkCheck.h"
#include "bnengine/core/TextUtil.h"

namespace bn {

NetNode::NetNode(std::string name, int stateCount, int kind, int id)
    : Vertex(id), name_(std::move(name)), kind_(kind), states_(stateCount), table_(this) {
  requireWritable(name_, true, name_);
  // The states get the address of name_, and setName assigns into that same string, so the address
  // stays right after a rename.
  states_.setOwnerName(&name_);
}

void NetNode::setName(std::string name) {
  // Checked before the assignment, so a refused name leaves the old one in place.
  requireWritable(name_, true, name);
  name_ = std::move(name);
}

NetNode::~NetNode() {
  // Observers of the node (its own table among them) let go of it first; the
  // members then go in reverse order: the table before the states.
  notify();
}

std::string NetNode::kindName(int kind) {
  switch (kind) {
    case Nature: return "nature";
    case Decision: return "decision";
    case Utility: return "utility";
    default: return {};
  }
}

std::string NetNode::kindName() const { return kindName(kind_); }

std::vector<NetNode*> NetNode::parents() const {
  std::vector<NetNode*> out;
  out.reserve(incoming().size());
  for (Edge* e : incoming()) out.push_back(static_cast<NetNode*>(e->from()));
  return out;
}

std::vector<NetNode*> NetNode::children() const {
  std::vector<NetNode*> out;
  out.reserve(outgoing().size());
  for (Edge* e : outgoing()) out.push_back(static_cast<NetNode*>(e->to()));
  return out;
}

// The children's parents include this node, and a node may turn up in several roles; the final
// loop drops both. With A and B both parents of C, A's blanket is C, B.
std::vector<NetNode*> NetNode::markovBlanket() const {
  std::vector<NetNode*> all = parents();
  const std::vector<NetNode*> kids = children();
  all.insert(all.end(), kids.begin(), kids.end());
  for (NetNode* c : kids) {
    const std::vector<NetNode*> others = c->parents();
    all.insert(all.end(), others.begin(), others.end());
  }
  std::vector<NetNode*> out;
  for (NetNode* n : all)
    if (n != this && std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  return out;
}

bool NetNode::addEdge(Edge* e) {
  if (!Vertex::addEdge(e)) return false;
  // Only the child end notifies, as a new parent changes the child's table layout and not the
  // parent's.
  if (e->to() == this) notify();
  return true;
}

void NetNode::removeEdge(Edge* e) {
  Vertex::removeEdge(e);
  if (e->to() == this) notify();
}

std::string NetNode::toString() const { return name_ + "[" + intToString(id()) + "]"; }

}  // namespace bn
