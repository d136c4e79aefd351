// The system object's two tests for directed cycles.  Both keep their search
// on the heap and look each node up once, so they end on any network and a
// long chain of nodes cannot exhaust the stack.
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/NodeCollection.h"
#include "netmodule/commands/EngineCall.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/settings/EngineMessages.h"
#include "netmodule/settings/modCVError.h"
#include "platform/MsgBox.h"
#include "platform/automation/Object.h"

namespace cvmodule {
namespace {

NodePtr asNode(const std::shared_ptr<cvapi::INode>& item) {
  auto node = std::dynamic_pointer_cast<cvapi::CNode>(item);
  if (!node) throw automation::Error(automation::kObjectRequired, "Object required");
  return node;
}

std::string nameOf(const NodePtr& node) {
  if (!node) throw automation::Error(automation::kObjectRequired, "Object required");
  std::string name;
  checkHr(node->get_Name(&name));
  return name;
}

std::vector<NodePtr> childrenOf(const NodePtr& node) {
  std::shared_ptr<cvapi::CNodeCollection> list;
  checkHr(node->get_Children(&list));
  std::vector<NodePtr> out;
  for (const auto& item : list->items()) out.push_back(asNode(item));
  return out;
}

// One node on the search path of isLoopNetwork2, with its children's names
// and the position of the next child to look at.  Names before it are all
// visited, since names only ever leave the unvisited set.
struct PathEntry {
  std::string name;
  std::vector<std::string> children;
  size_t next = 0;
};

}  // namespace

bool clsSystem::isLoopNode(const NodePtr& node, std::string& RootName) {
  const std::string start = nameOf(node);
  if (RootName.empty())
    RootName = start;
  else if (start == RootName)
    return true;
  // Reachability of RootName along child links; each node searched once.
  std::unordered_set<std::string> seen{start};
  std::vector<NodePtr> pending{node};
  while (!pending.empty()) {
    const NodePtr current = pending.back();
    pending.pop_back();
    for (const NodePtr& child : childrenOf(current)) {
      std::string name = nameOf(child);
      if (name == RootName) return true;
      if (seen.insert(std::move(name)).second) pending.push_back(child);
    }
  }
  return false;
}

bool clsSystem::isLoopNetwork2(const NetworkPtr& net) {
  try {
    if (!net) throw automation::Error(automation::kObjectRequired, "Object required");
    std::shared_ptr<cvapi::CNodeCollection> list;
    checkHr(net->get_Nodes(&list));
    std::vector<std::string> order;                   // every name, in Nodes order
    std::unordered_map<std::string, NodePtr> byName;   // the first node of each name
    for (const auto& item : list->items()) {
      NodePtr node = asNode(item);
      order.push_back(nameOf(node));
      byName.emplace(order.back(), std::move(node));
    }
    std::unordered_set<std::string> unvisited(order.begin(), order.end());
    std::unordered_multiset<std::string> onPath;
    std::vector<PathEntry> path;

    // Puts the unvisited name on the path; true when its node has a child on
    // the path (itself included).
    auto enter = [&](const std::string& name) {
      unvisited.erase(name);
      onPath.insert(name);
      PathEntry entry{name, {}, 0};
      bool closes = false;
      for (const NodePtr& child : childrenOf(byName.at(name))) {
        entry.children.push_back(nameOf(child));
        closes = closes || onPath.count(entry.children.back()) > 0;
      }
      path.push_back(std::move(entry));
      return closes;
    };

    size_t nextRoot = 0;
    for (;;) {
      while (nextRoot < order.size() && !unvisited.count(order[nextRoot])) ++nextRoot;
      if (nextRoot == order.size()) return false;
      if (enter(order[nextRoot])) return true;
      while (!path.empty()) {
        PathEntry& current = path.back();
        while (current.next < current.children.size() && !unvisited.count(current.children[current.next]))
          ++current.next;
        if (current.next < current.children.size()) {
          const std::string child = current.children[current.next++];
          if (enter(child)) return true;
        } else {
          onPath.erase(onPath.find(current.name));
          path.pop_back();
        }
      }
    }
  } catch (...) {
    platform::msgBox(userText(errInfoOf(std::current_exception()).description), platform::vbOKOnly, modCVError::kTitle);
    return false;
  }
}

}  // namespace cvmodule
