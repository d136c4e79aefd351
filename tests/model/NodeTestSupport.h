#pragma once
// A small flow window and recorded services for the node tests.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "model/NodeFlowWindow.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"

class TestFlow : public NodeFlowWindow {
 public:
  std::string workPath = "/work/flow";
  bool edited = false;
  std::string prjName;
  int arrowRedraws = 0;
  std::vector<qelNode*> closedEditors;
  qelNode* moduleNode = nullptr;
  qelNode* moduleOutputNode = nullptr;
  std::string prjPath;
  std::vector<std::tuple<int, bool, std::string>> resultMarks;  // key, has result, comment
  std::map<int, qelNode*> nodes;

  std::string getWorkPath() const override { return workPath; }
  void setEditFLG(bool e) override { edited = e; }
  void setPrjName(const std::string& n) override { prjName = n; }
  void reCreateAllArrow() override { ++arrowRedraws; }
  qelNode* getQelNode(int key) override {
    auto it = nodes.find(key);
    return it == nodes.end() ? qelNode::emptyNode() : it->second;
  }
  void destory_editwin_by_vnode(qelNode* n) override { closedEditors.push_back(n); }
  void HasResult(int key, bool has, const std::string& comment) override { resultMarks.emplace_back(key, has, comment); }
  void setIconPicture(qelNode*) override {}
  qelNode* getModuleNode() const override { return moduleNode; }
  std::string getPrjPath() const override { return prjPath; }
  qelNode* getModuleOutputNode() const override { return moduleOutputNode; }
};

// Owns a set of nodes of one flow (as a project would) and records what the
// nodes hand to the message window, the debug log and the result code.
class NodeFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A valid node of the given kind with the layout of its kind.
  qelNode* make(int32_t kind, const std::string& caption = "");
  // A node whose outputs are the given names.
  qelNode* makeWithOutputs(int32_t kind, const std::vector<std::string>& outputs, const std::string& caption = "");
  // Links child under parent with automatic matching; true when linked.
  bool link(qelNode* child, qelNode* parent) { return child->putMe(parent, qelNode::emptyNode(), true); }
  bool isChildOf(qelNode* child, qelNode* parent) const;

  TestFlow flow;
  std::vector<std::unique_ptr<qelNode>> nodes;
  std::vector<std::string> messages;
  std::vector<std::string> debugLog;
  std::vector<std::pair<int, bool>> forgotten;  // key, alsoPar
  NodeServices saved;
};
