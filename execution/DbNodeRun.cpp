/*
 * Imports a table from a parent database node through a dialog and turns what the dialog leaves
 * behind into the node's result. Both runs share one helper that loads the dialog and shows it or
 * runs it with stored parameters. The call record copied from it and the run-result file then go
 * to postRunDllProc, which decides the answer. Without a connected dialog maker both runs return
 * false.
 */
#include "execution/DbNodeRun.h"

#include <filesystem>

#include "execution/MethodRun.h"
#include "execution/RunServices.h"
#include "model/CapType.h"
#include "model/NodeFlowWindow.h"
#include "model/qelNode.h"
#include "platform/Paths.h"
#include "system/RunResult.h"
#include "system/SystemPaths.h"

namespace execution {

DbNodeServices& dbNodeServices() {
  static DbNodeServices services;
  return services;
}

namespace dbNode {
namespace {


// Steps 1 to 3 of both runs: the backup, the dialog loaded and shown or run.
// The dialog is handed back (null when it was unloaded on the way).
// record: the dialog's call record after it ran.
std::unique_ptr<DbNodeDialog> runDialog(qelNode& node, int16_t dbKind, bool& loaded, DllCallRec& record) {
  loaded = false;
  std::error_code ec;
  // A result file left by an earlier run would otherwise be taken for this one's; the error code
  // keeps a missing file from throwing.
  std::filesystem::remove(initGS::runResultFilePath(), ec);
  auto& make = dbNodeServices().makeDialog;
  std::unique_ptr<DbNodeDialog> dialog = make ? make(node.capType, node) : nullptr;
  qelNode* source = node.getParent(1);
  if (!dialog || !source || !source->isValid()) return nullptr;
  if (!dialog->loadDb(*source, node.getMyInfoFullPath(), dbKind, false)) {
    dialog->unload();
    return nullptr;
  }
  loaded = true;
  if (node.setPar) {
    dialog->showModal();
  } else if (methodRun::hasRunParameters(node, false)) {
    if (!dialog->runStored()) {
      // Unloading comes before the record is read, because closing a dialog that never ran records
      // a cancel. loaded stays true, so the callers still go on to the result step.
      dialog->unload();
      record = dialog->callRecord();
      dialog.reset();
    }
  } else {
    dialog->showModal();
    node.setPar = true;  // the node now runs in parameter mode
  }
  if (dialog) record = dialog->callRecord();
  return dialog;
}

void redrawResultMark(qelNode& node) {
  if (NodeFlowWindow* flow = node.getPrjFlow()) flow->HasResult(node.key(), node.HasResult(), node.memoN());
}

}  // namespace

bool runDbTable(qelNode& node, int16_t dbKind) {
  bool loaded = false;
  DllCallRec record;
  std::unique_ptr<DbNodeDialog> dialog = runDialog(node, dbKind, loaded, record);
  if (!loaded) return false;
  dialog.reset();
  const bool answer = methodRun::postRunDllProc(node, record, initGS::runResultFilePath());
  if (answer) redrawResultMark(node);
  return answer;
}

bool runDbSql(qelNode& node, int16_t dbKind) {
  bool loaded = false;
  DllCallRec record;
  std::unique_ptr<DbNodeDialog> dialog = runDialog(node, dbKind, loaded, record);
  // Null here means runDialog has already unloaded it.
  if (dialog) dialog->unload();
  dialog.reset();
  if (!loaded) return false;
  bool answer = false;
  // Unlike the table run, no result file means failure without asking postRunDllProc.
  if (platform::fileExists(initGS::runResultFilePath())) answer = methodRun::postRunDllProc(node, record, initGS::runResultFilePath());
  if (answer) redrawResultMark(node);
  return answer;
}

void install() {
  // Without a parent the kind is 0, and runDialog then refuses the run.
  auto parentKind = [](const qelNode& node) -> int16_t {
    const qelNode* first = node.getParent(1);
    return static_cast<int16_t>(first ? first->capType : 0);
  };
  runServices().kindRoutines[nodekind::TableSelection] = [parentKind](qelNode& node, int16_t&) {
    return runDbTable(node, parentKind(node));
  };
  runServices().kindRoutines[nodekind::SqlQuery] = [parentKind](qelNode& node, int16_t&) {
    return runDbSql(node, parentKind(node));
  };
}

}  // namespace dbNode
}  // namespace execution
