/*
 * Reaches the node runs, result saves and flow window services through one process-wide table of
 * functions. Each wrapper tests its slot before calling it, so a missing service gives false or an
 * empty text. The defaults fill empty slots and leave a function put in earlier as it is. The data
 * view check and the load-module environment get no default here; until they are put in, both
 * answer false.
 */
#include "shell/automation/AutomationHooks.h"

#include "execution/NodeRun.h"
#include "execution/NodeRunConnection.h"
#include "execution/ResultSave.h"
#include "flow/PrjFlowEntryCommands.h"

namespace kbxautomation {

Hooks& hooks() {
  static Hooks h;
  return h;
}

bool changeFileCore(PrjFlow& flow, const std::string& file, int16_t key) {
  auto& f = hooks().changeFileCore;
  return f && f(flow, file, key);
}

std::string columnMismatch(PrjFlow& flow, const std::string& file, int16_t key) {
  auto& f = hooks().columnMismatch;
  // An empty answer therefore also covers a missing service and is no proof that the columns fit.
  return f ? f(flow, file, key) : std::string();
}

bool hasUnClosedDataViewWin(PrjFlow& flow) {
  auto& f = hooks().hasUnClosedDataViewWin;
  return f && f(flow);
}

bool saveResultToBinary(qelNode& node, const std::string& file) {
  auto& f = hooks().saveResultToBinary;
  // The false turns off the overwrite question, which would hold up an unattended batch.
  return f && f(node, file, false);
}

bool saveResultToText(qelNode& node, const std::string& file) {
  auto& f = hooks().saveResultToText;
  // Again no overwrite question; separator and precision are left empty, quote is 0 and the header
  // is on.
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
      // When the new connection fails, the run is not tried and counts as failed.
      if (!execution::connection::connectDllRunNode()) return false;
      int16_t flag = 0;
      return execution::nodeRun::run(node, flag);
    };
  if (!h.newRunProc) h.newRunProc = [](qelNode& node) { return execution::nodeRun::newRunProc(node, 0, 0); };
  if (!h.saveResultToBinary) h.saveResultToBinary = execution::resultSave::saveResultToBinary;
  if (!h.saveResultToText) h.saveResultToText = execution::resultSave::saveResultToText;
  if (!h.changeFileCore) h.changeFileCore = entrycmd::changeFileCore;
  if (!h.columnMismatch) h.columnMismatch = entrycmd::columnMismatch;
}

}  // namespace kbxautomation
