// The node's own work files that the node object itself needs: its info file
// and the definition files of script and module input/output nodes.
#include "model/NodeFlowWindow.h"
#include "model/qelNode.h"

std::string qelNode::nodeFilePrefix() const {
  std::string work = m_prjFlow ? m_prjFlow->getWorkPath() : std::string();
  return work + "/qelNode" + std::to_string(m_key);
}

std::string qelNode::myNodeInfoPathName(const std::string& outputName) const {
  return nodeFilePrefix() + "." + outputName + ".ifo";
}

std::string qelNode::getMyInfoFullPath() const {
  if (myIoMatchInfo->m_nOutput < 1) return nodeFilePrefix() + ".noName.ifo";
  return myNodeInfoPathName(myIoMatchInfo->getMyOutputName(1));
}

std::string qelNode::myNodeExpressionDefPathName() const { return nodeFilePrefix() + ".edf"; }
std::string qelNode::myNodeSDefPathName() const { return nodeFilePrefix() + ".sdf"; }
std::string qelNode::myNodeRDefPathName() const { return nodeFilePrefix() + ".rdf"; }
std::string qelNode::myNodeModuleIODefPathName() const { return nodeFilePrefix() + ".mio"; }

std::string qelNode::scriptDefinitionPath() const {
  switch (capType) {
    case nodekind::Script: return myNodeExpressionDefPathName();
    case nodekind::SScript: return myNodeSDefPathName();
    case nodekind::RScript: return myNodeRDefPathName();
    default: return "";
  }
}
