/*
 * Presents an engine Bayesian network to automation clients as one object with node objects of its
 * own. net_ holds the engine network and nodes_ the objects bound to its nodes, and adding,
 * removing or attaching must keep the two in step. An edit of nodes or links first passes
 * checkIdle, then turns client references into entries of nodes_ through ownNode, and then changes
 * the engine network. Clients receive nodes through handOut, so holding a node also keeps the
 * network alive. addMembers puts a late-bound face over the typed members, where check turns
 * failed results into exceptions.
 */
#include "bnengine/com/Network.h"

#include <algorithm>
#include <exception>

#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/MessageTable.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/NodeCollection.h"
#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetworkCheck.h"
#include "bnengine/core/TopologicalSort.h"
#include "bnengine/files/XmlBifWriter.h"

namespace cvapi {

using automation::Args;
using automation::Variant;

CNetwork::CNetwork()
    : ComObject(kNetworkClass), AttributeOwner(kNetworkClass, AttributeMode::Engine),
      net_(std::make_unique<bn::BayesianNet>()) {
  addMembers();
}

// bind gave each node object a plain pointer to this network, so they are unbound before it goes
// away.
CNetwork::~CNetwork() {
  for (const auto& node : nodes_) node->unbind();
}

// Works once a shared_ptr owns the network; shared_from_this throws before that, for example in
// the constructor.
std::shared_ptr<CNetwork> CNetwork::self() { return std::static_pointer_cast<CNetwork>(shared_from_this()); }

std::shared_ptr<CNode> CNetwork::handOut(const std::shared_ptr<CNode>& node) {
  // The deleter frees nothing and matters for its captures: node keeps the object alive and net
  // the network. The result does not share ownership counts with the entry in nodes_, though both
  // point at the same object.
  if (!node) return nullptr;
  // A reference of its own whose release lets go of both objects.
  return std::shared_ptr<CNode>(node.get(), [net = self(), node](CNode*) {});
}

AttributeOwner::AttributeMap* CNetwork::attributeMap() { return &net_->attributeMap(); }

// Reading attributes is allowed while the network is busy; changing them is not.
HRESULT CNetwork::checkAccess(bool change) { return change ? checkIdle(kNetworkClass) : S_OK; }

// The error is reported under cls, so the caller decides which class appears as its source.
HRESULT CNetwork::checkIdle(const ComClass& cls) const {
  if (!busy_) return S_OK;
  reportError(cls.clsid, kNetworkBusyText, cls.iid);
  return E_FAIL;
}

HRESULT CNetwork::get_Name(std::string* name) const {
  *name = net_->name();
  return S_OK;
}

HRESULT CNetwork::put_Name(std::string_view name) {
  if (HRESULT hr = checkIdle(kNetworkClass); failed(hr)) return hr;
  // Tested before the name is stored, so a refused name leaves the old one in place.
  if (!bn::unwritableCharacter(name).empty())
    return failWithText(E_INVALIDARG, bn::unwritableNameText(net_->name(), false, name));
  net_->setName(std::string(name));
  return S_OK;
}

HRESULT CNetwork::get_FileName(std::string* name) const {
  *name = fileName_;
  return S_OK;
}

HRESULT CNetwork::put_FileName(std::string_view name) {
  fileName_ = name;
  return S_OK;
}

std::shared_ptr<CNode> CNetwork::nodeOf(const bn::NetNode* node) const {
  for (const auto& n : nodes_)
    if (n->engineNode() == node) return n;
  return nullptr;
}

HRESULT CNetwork::get_Nodes(std::shared_ptr<CNodeCollection>* out) {
  std::shared_ptr<CNodeCollection> list;
  if (HRESULT hr = makeObject(&list); failed(hr)) return fail(hr, kMsgObjectCreateFailed, {"CNodeCollection"});
  // The list follows the engine network's order (a reordering shows here).
  std::vector<std::shared_ptr<CNode>> ordered;
  // Collects the node objects in engine order. An engine node without an object empties the list,
  // which tells the test below to leave nodes_ alone.
  for (bn::NetNode* node : net_->nodes()) {
    std::shared_ptr<CNode> n = nodeOf(node);
    if (!n) {
      ordered.clear();
      break;
    }
    ordered.push_back(std::move(n));
  }
  // An empty result counts as valid when the engine network has no nodes. If nodes_ holds A, B, C
  // and the engine lists C, A, B, nodes_ becomes C, A, B, and get_Node(1) gives C from then on.
  if (!ordered.empty() || net_->nodeCount() == 0) nodes_ = std::move(ordered);
  for (const auto& n : nodes_) list->Add(handOut(n));
  *out = std::move(list);
  return S_OK;
}

// Makes the object for an engine node and enters it in nodes_; out may be null, as attach passes
// it.
HRESULT CNetwork::bindNode(bn::NetNode* node, std::shared_ptr<CNode>* out) {
  std::shared_ptr<CNode> n;
  if (HRESULT hr = makeObject(&n); failed(hr)) return fail(hr, kMsgObjectCreateFailed, {"CNode"});
  n->bind(this, node);
  // The plain reference is stored, not one from handOut: that would hold the network from inside
  // itself and keep it alive for ever.
  nodes_.push_back(n);
  if (out) *out = std::move(n);
  return S_OK;
}

HRESULT CNetwork::attach(std::unique_ptr<bn::BayesianNet> network) {
  if (!network) return fail(E_INVALIDARG, kMsgArgumentTypeInvalid);
  // Both refusals come before the first change, so a refused call leaves the held network and its
  // node objects as they were.
  if (HRESULT hr = checkIdle(kNetworkClass); failed(hr)) return hr;
  // Node objects of the network held so far lose their engine nodes.
  for (const auto& node : nodes_) node->unbind();
  nodes_.clear();
  // Destroys the engine network held so far, which is why its node objects are unbound before this
  // point.
  net_ = std::move(network);
  for (bn::NetNode* node : net_->nodes())
    if (HRESULT hr = bindNode(node, nullptr); failed(hr)) return hr;
  return S_OK;
}

HRESULT CNetwork::AddNode(std::string_view name, int32_t type, int32_t /*subType*/, std::shared_ptr<CNode>* out) {
  if (HRESULT hr = checkIdle(kNetworkClass); failed(hr)) return hr;
  // A type outside 0 to 2 is not an error: 7, for instance, makes a nature node.
  if (type < 0 || type > 2) type = bn::NetNode::Nature;
  if (!bn::unwritableCharacter(name).empty())
    return failWithText(E_INVALIDARG, bn::unwritableNameText(std::string(name), true, name));
  bn::NetNode* node = net_->addNode(std::string(name), 2, type);
  // A null node is reported as a name already in use.
  if (!node) return fail(E_INVALIDARG, kMsgNodeNameExists, {name});
  std::shared_ptr<CNode> n;
  if (HRESULT hr = bindNode(node, &n); failed(hr)) return hr;
  *out = handOut(n);
  return S_OK;
}

HRESULT CNetwork::nodeNotFound(std::string_view name) const {
  return fail(E_INVALIDARG, kMsgNodeNotFound, {name, net_->name()});
}

HRESULT CNetwork::get_Node(const Variant& index, std::shared_ptr<CNode>* out) {
  using automation::VarType;
  switch (index.type()) {
    case VarType::Int16:
    case VarType::Int32: {
      // Counted from 1. With three nodes, 3 gives nodes_[2], 4 is out of bounds, and 0 or less is
      // an invalid argument.
      const int32_t k = index.toLong();
      if (k <= 0) return fail(E_INVALIDARG, kMsgArgumentTypeInvalid);
      if (k > static_cast<int32_t>(nodes_.size()))
        return fail(E_INVALIDARG, kMsgIndexOutOfBounds, {std::to_string(k)});
      *out = handOut(nodes_[static_cast<size_t>(k - 1)]);
      return S_OK;
    }
    case VarType::String: {
      const std::string name = index.toString();
      // Compares exactly, so upper and lower case differ.
      for (const auto& n : nodes_)
        if (n->engineNode()->name() == name) {
          *out = handOut(n);
          return S_OK;
        }
      return nodeNotFound(name);
    }
    default:
      return fail(E_INVALIDARG, kMsgArgumentTypeInvalid);
  }
}

HRESULT CNetwork::get_NumberOfNodes(int32_t* count) const {
  *count = static_cast<int32_t>(nodes_.size());
  return S_OK;
}

// Turns a client's reference into the entry of nodes_ for the same object, or fails when the node
// is null or not one of this network's.
HRESULT CNetwork::ownNode(const std::shared_ptr<INode>& node, std::shared_ptr<CNode>* own) {
  if (!node) return fail(E_INVALIDARG, kMsgArgumentTypeInvalid);
  std::string name;
  // Read first because the not-found message below quotes it; a failure to read it is passed on
  // unchanged.
  if (HRESULT hr = node->get_Name(&name); failed(hr)) return hr;
  auto* n = dynamic_cast<CNode*>(node.get());
  if (!n || n->network() != this) return nodeNotFound(name);
  // Compares addresses, since the client's reference came from handOut and is a different
  // shared_ptr from the one stored here.
  for (const auto& mine : nodes_)
    if (mine.get() == n) {
      *own = mine;
      return S_OK;
    }
  return nodeNotFound(name);
}

HRESULT CNetwork::RemoveNode(const std::shared_ptr<INode>& node) {
  if (HRESULT hr = checkIdle(kNetworkClass); failed(hr)) return hr;
  std::shared_ptr<CNode> own;
  if (HRESULT hr = ownNode(node, &own); failed(hr)) return hr;
  // Copied while the engine node is still bound; removeNode needs it after unbind has let go of
  // that node.
  const std::string name = own->engineNode()->name();
  // Unbinding comes before the engine removes its node. A client may still hold the object, which
  // then must not lead to a removed node.
  own->unbind();
  std::erase(nodes_, own);
  net_->removeNode(name);
  return S_OK;
}

HRESULT CNetwork::ConnectNodes(const std::shared_ptr<INode>& from, const std::shared_ptr<INode>& to) {
  if (HRESULT hr = checkIdle(kNetworkClass); failed(hr)) return hr;
  std::shared_ptr<CNode> a, b;
  if (HRESULT hr = ownNode(from, &a); failed(hr)) return hr;
  if (HRESULT hr = ownNode(to, &b); failed(hr)) return hr;
  bn::NetNode* na = a->engineNode();
  bn::NetNode* nb = b->engineNode();
  if (net_->isLinked(na, nb)) return fail(E_INVALIDARG, kMsgLinkExists, {na->name(), nb->name()});
  // Checked before connecting, so a refused link changes nothing; the message names the child,
  // whose table the link would enlarge.
  if (!bn::linkFits(*na, *nb)) return failWithText(E_INVALIDARG, bn::tableTooLargeText(nb->name()));
  net_->connect(na, nb);
  return S_OK;
}

HRESULT CNetwork::DisconnectNodes(const std::shared_ptr<INode>& from, const std::shared_ptr<INode>& to) {
  if (HRESULT hr = checkIdle(kNetworkClass); failed(hr)) return hr;
  std::shared_ptr<CNode> a, b;
  if (HRESULT hr = ownNode(from, &a); failed(hr)) return hr;
  if (HRESULT hr = ownNode(to, &b); failed(hr)) return hr;
  net_->disconnect(a->engineNode(), b->engineNode());
  return S_OK;
}

HRESULT CNetwork::ReOrderNodes(int32_t type) {
  if (HRESULT hr = checkIdle(kNetworkClass); failed(hr)) return hr;
  bool ordered = false;
  if (type == 0) {
    bn::TopologicalSort sort;
    net_->graph().setOrdering(&sort);
    ordered = net_->graph().reorder();
    // The graph was given the address of the local sort, so it has to be taken back before sort
    // goes out of scope.
    net_->graph().setOrdering(nullptr);
  }
  if (!ordered) return fail(E_FAIL, kMsgNetworkHasCycle);
  return S_OK;
}

HRESULT CNetwork::SaveToFile(int32_t format, const Variant& fileName) {
  if (format != 0) return fail(E_INVALIDARG, kMsgNoSuchEnumValue, {"eNetworkFileFormat"});
  // A name given here is kept in fileName_, so a later save without one writes to the same file;
  // it stays even if this save fails.
  if (fileName.type() == automation::VarType::String) put_FileName(fileName.toString());
  if (fileName_.empty()) return fail(E_INVALIDARG, kMsgSaveFileNameEmpty);
  // Exceptions from the writer end here, since typed members report by result code; their text
  // becomes the error description.
  try {
    bn::XmlBifWriter(fileName_).write(*net_);
  } catch (const std::exception& e) {
    return failWithText(E_FAIL, e.what());
  }
  return S_OK;
}

// Each handler reads its arguments by position, in the order of the names listed after it, so the
// two must change together. The handlers capture this, which is sound because the object itself
// holds them.
void CNetwork::addMembers() {
  property("Name", [this] { return Variant(net_->name()); },
           [this](const Variant& v) { check(put_Name(v.toString())); });
  property("FileName", [this] { return Variant(fileName_); },
           [this](const Variant& v) { check(put_FileName(v.toString())); });
  property("Nodes", [this] {
    std::shared_ptr<CNodeCollection> list;
    check(get_Nodes(&list));
    return Variant(list);
  });
  addAttributeMembers(*this);
  method("AddNode", [this](Args& a) {
    std::shared_ptr<CNode> node;
    check(AddNode(a[0].toString(), a[1].toLong(), a[2].toLong(), &node));
    return Variant(node);
  }, {"Name", "Type", "SType"});
  propertyGet("Node", [this](Args& a) {
    std::shared_ptr<CNode> node;
    check(get_Node(a[0], &node));
    return Variant(node);
  });
  property("NumberOfNodes", [this] { return Variant(static_cast<int32_t>(nodes_.size())); });
  method("RemoveNode", [this](Args& a) {
    // An omitted or null node arrives as null, which ownNode refuses as an invalid argument; an
    // object that is not an INode already throws here.
    check(RemoveNode(detail::typedObject<INode>(a[0])));
    return Variant();
  }, {"pNode"});
  method("ConnectNodes", [this](Args& a) {
    check(ConnectNodes(detail::typedObject<INode>(a[0]), detail::typedObject<INode>(a[1])));
    return Variant();
  }, {"from", "to"});
  method("DisconnectNodes", [this](Args& a) {
    check(DisconnectNodes(detail::typedObject<INode>(a[0]), detail::typedObject<INode>(a[1])));
    return Variant();
  }, {"from", "to"});
  method("ReOrderNodes", [this](Args& a) {
    check(ReOrderNodes(a[0].toLong()));
    return Variant();
  }, {"Type"});
  method("PropagationInit", [this](Args&) {
    check(PropagationInit());
    return Variant();
  });
  method("Propagate", [this](Args& a) {
    // The second argument goes on as a Variant, unconverted, so Propagate sees whether it was
    // given and with what type.
    check(Propagate(a[0].toLong(), a[1]));
    return Variant();
  }, {"Method", "Param"});
  method("QuitPropagation", [this](Args&) {
    check(QuitPropagation());
    return Variant();
  });
  property("PropagationProcRate", [this] {
    int32_t rate = 0;
    check(get_PropagationProcRate(&rate));
    return Variant(rate);
  });
  method("SaveToFile", [this](Args& a) {
    check(SaveToFile(a[0].toLong(), a[1]));
    return Variant();
  }, {"Format", "FileName"});
  method("RepeatedPropagation", [this](Args& a) {
    check(RepeatedPropagation(a[0].toLong(), a[1], a[2].toString(), a[3].toString(), a[4], a[5]));
    return Variant();
  }, {"Method", "Param", "EvdFName", "BelFName", "MAPFName", "HiddenStr"});
}

}  // namespace cvapi
