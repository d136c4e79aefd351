/*
 * Lets code that drives flow windows and nodes run without any real window. FakeFlowHost answers
 * the calls of shell::FlowHost from plain fields of PrjFlow and qelNode, so a test sets those
 * fields beforehand and reads them afterwards. ShellFixture installs such a host and redirects
 * message and debug output into vectors for the length of one test. Host and hooks are global, so
 * whoever installs them must also take them out again.
 */
#pragma once
// Scratch folders, files and stand-ins for the flow windows and nodes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "system/FlowHost.h"
#include "system/ShellHooks.h"
#include "tests/support/ScratchFiles.h"

// Must stay in the global namespace, because the methods of shell::FlowHost take this very type;
// the same goes for qelNode below.
class PrjFlow {
 public:
  std::string projectName;
  std::string workPath;
  bool visible = false;
  bool focused = false;
  int colorResets = 0;
  qelNode* moduleNode = nullptr;
  bool unloaded = false;
};

class qelNode {
 public:
  int capType = 0;
  long key = 0;
  std::string caption;
  PrjFlow* flow = nullptr;
  std::vector<std::string> inputs, outputs;
  std::string upTime;
};

namespace testsupport {

class FakeFlowHost : public shell::FlowHost {
 public:
  // Owns the windows. Each is allocated on its own, so pointers handed out stay valid when the
  // vector grows, and also after an unload, which just sets a flag.
  std::vector<std::unique_ptr<PrjFlow>> made;
  std::map<std::string, std::string> resolved;  // data path -> resolved path
  // Raised before use, so the first path ends in Work_1. Derived hosts may use it for names of
  // their own.
  int workCounter = 0;

  PrjFlow* createPrjFlow() override {
    made.push_back(std::make_unique<PrjFlow>());
    return made.back().get();
  }
  std::string makeUniqWorkPath(PrjFlow&) override {
    return "/work/Work_" + std::to_string(++workCounter);
  }
  void setWorkPath(PrjFlow& f, const std::string& p) override { f.workPath = p; }
  void unloadPrjFlow(PrjFlow& f) override { f.unloaded = true; }
  std::string getProjectName(PrjFlow& f) override { return f.projectName; }
  void showIfHidden(PrjFlow& f) override { f.visible = true; }
  void setFocus(PrjFlow& f) override { f.focused = true; }
  void resetColors(PrjFlow& f) override { ++f.colorResets; }
  qelNode* getModuleNode(PrjFlow& f) override { return f.moduleNode; }
  void setModuleNode(PrjFlow& f, qelNode* n) override { f.moduleNode = n; }
  std::string resolveDataFilePath(const std::string& p, PrjFlow*) override {
    // A path without an entry comes back unchanged, so tests list only those that should resolve
    // elsewhere.
    auto it = resolved.find(p);
    return it == resolved.end() ? p : it->second;
  }
  PrjFlow* flowOfNode(qelNode& n) override { return n.flow; }
  int capType(qelNode& n) override { return n.capType; }
  long key(qelNode& n) override { return n.key; }
  std::string caption(qelNode& n) override { return n.caption; }
  std::vector<std::string> inputNames(qelNode& n) override { return n.inputs; }
  std::vector<std::string> outputNames(qelNode& n) override { return n.outputs; }
  std::string upTime(qelNode& n) override { return n.upTime; }
  void setUpTime(qelNode& n, const std::string& t) override { n.upTime = t; }
};

// Installs a FakeFlowHost and captures the message window for one test.
class ShellFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    shell::setFlowHost(&host);
    // Clears every hook first, so one left by an earlier test cannot run in this one.
    shellHooks::hooks() = {};
    shellHooks::hooks().prtMessage = [this](const std::string& s) { messages.push_back(s); };
    shellHooks::hooks().writeDebugLine = [this](const std::string& s) { debugLines.push_back(s); };
  }
  // The host is a member and the hooks capture `this`, so both must be gone before the fixture is
  // destroyed.
  void TearDown() override {
    shell::setFlowHost(nullptr);
    shellHooks::hooks() = {};
  }
  FakeFlowHost host;
  std::vector<std::string> messages;
  std::vector<std::string> debugLines;
};

}  // namespace testsupport
