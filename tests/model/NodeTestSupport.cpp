/*
 * Gives the node tests controlled surroundings: recording services, nodes attached to one flow,
 * and a check that a link is known at both ends. SetUp swaps the global services and TearDown puts
 * the saved ones back, so hooks installed by a test do not leak.
 */
#include "NodeTestSupport.h"

#include "model/NodeIOData.h"

void NodeFixture::SetUp() {
  saved = nodeServices();
  nodeServices() = NodeServices{};
  qelNode::renewEmptyNode();
  nodeServices().prtMessage = [this](const std::string& t) { messages.push_back(t); };
  nodeServices().writeDebugMessageLog = [this](const std::string& t) { debugLog.push_back(t); };
  nodeServices().forgetResult = [this](qelNode& n, bool alsoPar, bool) {
    // Follows the node's notForget flag, so a protected node is neither recorded nor stripped of
    // its results.
    if (n.notForget) return;
    forgotten.emplace_back(n.key(), alsoPar);
    for (int i = 1; i <= n.myIoMatchInfo->m_nOutput; ++i) n.setMyResult(i, nullptr);
  };
}

void NodeFixture::TearDown() { nodeServices() = saved; }

qelNode* NodeFixture::make(int32_t kind, const std::string& caption) {
  nodes.push_back(std::make_unique<qelNode>());
  qelNode* n = nodes.back().get();
  // Keys equal the creation order, starting at 1; tests rely on this in file names such as
  // qelNode1.out.qdt.
  n->setKey(static_cast<int16_t>(nodes.size()));
  n->capType = kind;
  n->setPrjFlow(&flow);
  n->setCaptionN(caption.empty() ? "N" + std::to_string(n->key()) : caption);
  n->initEachCapType();
  flow.nodes[n->key()] = n;
  return n;
}

qelNode* NodeFixture::makeWithOutputs(int32_t kind, const std::vector<std::string>& outputs,
                                      const std::string& caption) {
  qelNode* n = make(kind, caption);
  n->myIoMatchInfo->setIOInfoOutput(outputs);
  return n;
}

bool NodeFixture::isChildOf(qelNode* child, qelNode* parent) const {
  bool listed = false;
  for (qelNode* c : parent->getChildNode()) listed |= c == child;
  bool back = false;
  for (qelNode* p : child->getParentArray()) back |= p == parent;
  EXPECT_EQ(listed, back) << "link is one-sided";
  return listed && back;
}
