#include "shell/automation/AutomationHooks.h"

#include <filesystem>

#include "execution/NodeRun.h"
#include "execution/NodeRunConnection.h"
#include "model/NodeIOData.h"
#include "model/qelNode.h"
#include "platform/Paths.h"
#include "shell/initGSUtil.h"

namespace fs = std::filesystem;

namespace kbxautomation {
namespace {

int outputCount(qelNode& node) { return node.myIoMatchInfo ? node.myIoMatchInfo->m_nOutput : 0; }

// The file of output i when a node has several: "<file>.<output name>" before
// the extension.
std::string outputFile(qelNode& node, const std::string& file, int i) {
  if (outputCount(node) <= 1) return file;
  const fs::path p(file);
  const std::string name = node.myIoMatchInfo->getMyOutputName(i);
  return (p.parent_path() / (p.stem().string() + "." + name + p.extension().string())).string();
}

// Stand-in: each output's data-sheet file copied to the target.
bool copyResultQdt(qelNode& node, const std::string& file, bool) {
  const int n = outputCount(node);
  if (n < 1) return false;
  for (int i = 1; i <= n; ++i) {
    const std::string qdt = node.getMyRealResultQdtPath(i);
    if (qdt.empty() || !platform::fileExists(qdt) || !initGS::myCopyFile(qdt, outputFile(node, file, i)))
      return false;
  }
  return true;
}

// Stand-in: each output written as text with its header line.
bool dumpResultText(qelNode& node, const std::string& file, bool, const std::string&, const std::string&, int16_t,
                    bool) {
  const int n = outputCount(node);
  if (n < 1) return false;
  for (int i = 1; i <= n; ++i)
    if (!node.dumpResultFile(outputFile(node, file, i), i)) return false;
  return true;
}

}  // namespace

Hooks& hooks() {
  static Hooks h;
  return h;
}

bool changeFileCore(PrjFlow& flow, const std::string& file, int16_t key) {
  auto& f = hooks().changeFileCore;
  return f && f(flow, file, key);
}

bool hasUnClosedDataViewWin(PrjFlow& flow) {
  auto& f = hooks().hasUnClosedDataViewWin;
  return f && f(flow);
}

bool saveResultToBinary(qelNode& node, const std::string& file) {
  auto& f = hooks().saveResultToBinary;
  return f && f(node, file, false);
}

bool saveResultToText(qelNode& node, const std::string& file) {
  auto& f = hooks().saveResultToText;
  return f && f(node, file, false, "", "", 0, true);
}

bool setEnvironmentForLoadModule(int32_t n, const std::vector<std::string>& files, const std::string& text) {
  auto& f = hooks().setEnvironmentForLoadModule;
  return f && f(n, files, text);
}

bool runNode(qelNode& node) {
  auto& f = hooks().runNode;
  return f && f(node);
}

bool newRunProc(qelNode& node) {
  auto& f = hooks().newRunProc;
  return f && f(node);
}

void installDefaults() {
  Hooks& h = hooks();
  if (!h.runNode)
    h.runNode = [](qelNode& node) {
      // A fresh connection to the node-run server, as every run takes.
      execution::connection::disconnectDllRunNode();
      if (!execution::connection::connectDllRunNode()) return false;
      int16_t flag = 0;
      return execution::nodeRun::run(node, flag);
    };
  if (!h.newRunProc) h.newRunProc = [](qelNode& node) { return execution::nodeRun::newRunProc(node, 0, 0); };
  if (!h.saveResultToBinary) h.saveResultToBinary = copyResultQdt;
  if (!h.saveResultToText) h.saveResultToText = dumpResultText;
}

}  // namespace kbxautomation
