/*
 * Edits the graph of an open project by adding or removing nodes and links. SetArg turns names
 * into project and node objects, which Desc and Run then use, so it has to come first. Run changes
 * the engine network and then calls the project's matching Notify member, which signals the
 * windows. Removing a node is different: its links go through nested commands, and the project's
 * Notify member itself takes the node out of the network.
 */
#include "netmodule/commands/clsNodeCmds.h"

#include <memory>

#include "bnengine/com/CPTable.h"
#include "bnengine/com/Enums.h"
#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/NodeCollection.h"
#include "netmodule/commands/CommandSupport.h"
#include "netmodule/commands/EngineCall.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/settings/modCVError.h"

namespace cvmodule {
namespace {

// The table attribute value that stands for no criterion value learned yet.
constexpr const char* kNoCriterionValue = "-99999";

// A node counts as present only when the lookup succeeds and also hands back an object. The error
// information is cleared so that a later failure is not reported with the text of this miss.
bool networkHasNode(cvapi::CNetwork& net, const std::string& name) {
  NodePtr found;
  const bool has = !cvapi::failed(net.get_Node(automation::Variant(name), &found)) && found;
  cvapi::clearErrorInfo();  // a miss is no failure here
  return has;
}

// Copies the items so that callers can drop links while looping without walking the engine's
// collection. An item that is not a CNode becomes a null entry.
std::vector<NodePtr> nodesOf(const std::shared_ptr<cvapi::CNodeCollection>& nodes) {
  std::vector<NodePtr> out;
  for (const auto& item : nodes->items()) out.push_back(std::dynamic_pointer_cast<cvapi::CNode>(item));
  return out;
}

}  // namespace

void clsAddNodeCmd::SetArg(const std::string& pName, const std::string& name, int32_t NType, int32_t X,
                           int32_t Y) {
  prj_ = cmdsupport::findProject(pName);
  net_ = prj_->Network();
  // With Node0 and Node1 taken and the counter at 0, the loop stops at Node2 and leaves the
  // counter at 2. The counter never goes back, so a Node0 freed later is not offered again by this
  // object. The name is not reserved until Run adds the node.
  std::string candidate = "Node" + std::to_string(counter_);
  while (networkHasNode(*net_, candidate)) candidate = "Node" + std::to_string(++counter_);
  nodeName_ = name.empty() ? candidate : name;
  type_ = NType;
  x_ = X;
  y_ = Y;
}

std::string clsAddNodeCmd::Desc() {
  return commandDesc({"AddNode", prj_->name(), nodeName_, std::to_string(type_), std::to_string(x_),
                      std::to_string(y_)});
}

void clsAddNodeCmd::Run() {
  writeStartLine();
  NodePtr node;
  checkHr(net_->AddNode(nodeName_, type_, cvapi::eNodeSubTypeLabel, &node));
  checkHr(node->put_PosX(x_));
  checkHr(node->put_PosY(y_));
  std::shared_ptr<cvapi::CCPTable> table;
  checkHr(node->get_CPT(&table));
  // The key depends on the network's criterion: if getInfoCriterion returns AIC, the attribute is
  // info_AIC.
  checkHr(table->put_Attribute("info_" + modKBXUtil::getInfoCriterion(net_), kNoCriterionValue));
  // Comes after position and table are set, so listeners receive a finished node.
  prj_->NotifyAddNode(node);
  writeEndLine("AddNode");
}

void clsRemoveNodeCmd::SetArg(const std::string& PrjName, const std::string& nodeName) {
  prj_ = cmdsupport::findProject(PrjName);
  node_ = cmdsupport::findNode(prj_, nodeName);
}

std::string clsRemoveNodeCmd::Desc() {
  return commandDesc({"RemoveNode", prj_->name(), cmdsupport::nodeName(node_)});
}

void clsRemoveNodeCmd::Run() {
  writeStartLine();
  const std::string prjName = prj_->name();
  const std::string name = cmdsupport::nodeName(node_);
  std::shared_ptr<cvapi::CNodeCollection> parents, children;
  // Both collections are fetched before the first link is dropped.
  checkHr(node_->get_Parents(&parents));
  checkHr(node_->get_Children(&children));
  // One command object is refilled for each link, which relies on AddCommand running it before the
  // next SetArg replaces its nodes. Two parents and one child make three nested commands.
  auto disconnect = std::make_shared<clsDisconnectNodesCmd>();
  for (const NodePtr& parent : nodesOf(parents)) {
    disconnect->SetArg(prjName, cmdsupport::nodeName(parent), name);
    modSingleton::getSystem().AddCommand(disconnect);
  }
  for (const NodePtr& child : nodesOf(children)) {
    disconnect->SetArg(prjName, name, cmdsupport::nodeName(child));
    modSingleton::getSystem().AddCommand(disconnect);
  }
  // Comes last, so the signals for the dropped links precede the one for the node.
  prj_->NotifyRemoveNode(node_);
  writeEndLine("RemoveNode");
}

void clsLinkCmd::SetArg(const std::string& PrjName, const std::string& Src, const std::string& tgt) {
  prj_ = cmdsupport::findProject(PrjName);
  src_ = cmdsupport::findNode(prj_, Src);
  tgt_ = cmdsupport::findNode(prj_, tgt);
}

std::string clsLinkCmd::Desc() {
  return commandDesc({keyword(), prj_->name(), cmdsupport::nodeName(src_), cmdsupport::nodeName(tgt_)});
}

void clsConnectNodesCmd::Run() {
  writeStartLine();
  // A link from a node to itself or to one of its ancestors closes a cycle;
  // it is refused as the diagram refuses it.
  std::string root = cmdsupport::nodeName(src_);
  // With A to B in place, linking B to A passes A as the target and "B" as the root, and is
  // refused. The check precedes the engine call, so a refusal changes nothing and raises no
  // signal.
  if (clsSystem::isLoopNode(tgt_, root)) modCVError::raiseAppError(2, kNetworkHasCycleText, "");
  checkHr(prj_->Network()->ConnectNodes(src_, tgt_));
  prj_->NotifyConnectNodes(src_, tgt_);
  writeEndLine(keyword());
}

void clsDisconnectNodesCmd::Run() {
  writeStartLine();
  // A failing engine call throws here, so listeners hear only of links that were really dropped.
  checkHr(prj_->Network()->DisconnectNodes(src_, tgt_));
  prj_->NotifyDisconnectNodes(src_, tgt_);
  writeEndLine(keyword());
}

}  // namespace cvmodule
