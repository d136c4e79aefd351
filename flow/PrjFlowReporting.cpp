/*
 * Collects the memo texts and the marked nodes of a flow and hands them to an outside report
 * writer and its options dialog. The menu command starts at the root flow, and a recursive walk
 * through the module sub-projects writes the node files while it builds up one memo text. That
 * text goes to the writer first; the dialog follows and may leave a log to show. The connecting
 * function must run for the menu commands and icon ticks to reach this code, and it passes
 * commands it does not know to the handler found before it.
 */
#include "flow/PrjFlowReporting.h"

#include <QTextEdit>
#include <filesystem>

#include "execution/NodeRunConnection.h"
#include "execution/Reporting.h"
#include "flow/FlowCommands.h"
#include "flow/IconNodeHooks.h"
#include "flow/PrjFlow.h"
#include "flow/UsrIcon.h"
#include "model/CapType.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/automation/Automation.h"
#include "commonui/MessageWindow.h"
#include "system/Module2.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace prjreport {
namespace {

namespace rep = execution::reporting;

// The plain text of a memo box, lines ended by CR LF.
std::string memoText(QTextEdit& box) {
  // Qt ends the lines of plain text with a single LF, so each is widened here to CR LF.
  QString text = box.toPlainText();
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return text.toStdString();
}

// A box still at position (0, 0) counts as unused. One moved along a single axis, say to (0, 20),
// is in use.
bool inUse(QTextEdit& box) { return !(box.x() == 0 && box.y() == 0); }

// "プロジェクト\Project1.pr0" → "Project1".
std::string projectBaseName(const std::string& name) {
  const size_t slash = name.find_last_of("\\/");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const size_t dot = base.rfind('.');
  // Only the last extension goes: "a.b.pr0" gives "a.b". A name whose only dot comes first, such
  // as ".pr0", is kept whole instead of becoming empty.
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

}  // namespace

std::string getReportingMessage(PrjFlow& f, const qelNode* node) {
  std::string out;
  for (int i = 1; i <= PrjFlow::kMemoBoxes; ++i) {
    // Slots that were never loaded are skipped before the box itself is asked for.
    if (!f.rtBoxLoaded(i)) continue;
    QTextEdit* box = f.rtBox(i);
    if (!box || !inUse(*box)) continue;
    const qelNode* attached = f.memoNode(i);
    if (node) {
      if (attached == node) return memoText(*box);
      continue;
    }
    if (attached) continue;
    // The separator is added only once there is text, so "A" and "B" give "A", CR LF, "B", with no
    // line break in front.
    if (!out.empty()) out += "\r\n";
    out += memoText(*box);
  }
  return out;
}

// Walks one flow and calls itself for each module. The memo grows across the whole walk through
// the reference, while root is only handed down.
bool mnuReportingOptionCore(ProjectFlow& f, const std::string& root, std::string& memo) {
  // Only a real flow window has memo boxes; a flow of another type adds no memo of its own, but
  // its nodes are still visited.
  if (auto* canvas = dynamic_cast<PrjFlow*>(&f)) memo += getReportingMessage(*canvas, nullptr);
  qelProject* pj = f.getProject();
  if (!pj) return false;
  bool any = false;
  for (int k = 1; k <= pj->nNode(); ++k) {
    qelNode* nd = pj->getNode(k);
    if (!nd || !nd->isValid()) continue;
    if (nd->capType == nodekind::Module) {
      if (ProjectFlow* sub = ProjectFlow::subProjectOf(*nd)) {
        // The mark is written before the sub-project is visited, so its memos follow its name. It
        // appears even when that sub-project has no marked node.
        memo += "\r=====" + sub->getPrjName() + "=====\r";
        // The call stands first in the condition, so every sub-project is visited even after a
        // marked node was found.
        if (mnuReportingOptionCore(*sub, root, memo)) any = true;
      }
    }
    if (rep::getReportingFG(*nd)) {
      rep::makeReportingFile(*nd);
      any = true;
    }
  }
  return any;
}

void mnuReportingOption(PrjFlow& window) {
  // Started from a module's window, the command still covers the whole project. If no root window
  // is found, the given window is used.
  PrjFlow* top = dynamic_cast<PrjFlow*>(execution::connection::findRootPrjFlow(&window));
  PrjFlow& f = top ? *top : window;
  const std::string work = f.getWorkPath();
  std::string memo;
  if (!mnuReportingOptionCore(f, work, memo)) {
    nodeservice::prtMessage("レポート出力対象アイコンを指定して下さい");
    return;
  }
  {
    // The block releases the writer before the dialog object is created.
    automation::ObjectPtr writer = automation::createObject(rep::kWriterProgId);
    if (!writer) return;
    automation::tryCall(writer, "SetRootPath", {work});
    std::string optionFile;
    if (auto v = automation::tryGet(writer, "CommonOptionFileName")) {
      // A value that cannot be turned into text leaves the option file name empty and the report
      // goes on.
      try {
        optionFile = v->toString();
      } catch (...) {
        platform::logCaught("reading the common option file name; none is used");
      }
    }
    automation::tryCall(writer, "OutputCommonOption", {optionFile, projectBaseName(f.getPrjName()), memo, false});
  }
  // The dialog writes the log; only a log it wrote is shown.
  const std::string log = Module2::getTempFileName();
  std::error_code ec;
  // The file must be gone before the dialog runs, since its existence afterwards is the sign that
  // the dialog wrote it.
  if (!log.empty()) fs::remove(log, ec);
  execution::connection::connectDllRunNode();

  automation::ObjectPtr dialog = automation::createObject(kOptionDialogProgId);
  try {
    // Paths, environment and log name must all be set before "ShowDialog". An automation error in
    // any of these calls ends the command quietly.
    automation::call(dialog, "SetRootPath", {f.getPrjPath(), work});
    automation::call(dialog, "SetHTMLCommonFilesPath", {initGS::systemRoot + "/HTMLCommonFiles"});
    automation::call(dialog, "SetEnvList", {initGS::systemRoot, initGS::systemCmd, initGS::systemIcon,
                                             initGS::systemTemp, Module1::maxWorkMemory});
    automation::call(dialog, "SetLogFileName", {log});
    automation::call(dialog, "ShowDialog");
  } catch (const automation::Error&) {
    return;
  }
  // Lets go of the dialog object before its log is looked for.
  dialog.reset();
  if (!log.empty() && fs::exists(log, ec)) {
    if (msgWndFrm* w = Module1::msgWindow) w->addMessage(log);
    fs::remove(log, ec);
  }
}

void mnuIconSetReporting(PrjFlow& f, bool flag) {
  qelNode* nd = f.getQelNode(f.curIcon());
  if (!nd || !nd->isValid()) return;
  // The node's flag and the mark on its icon are two separate states and have to be changed
  // together.
  rep::setReportingFlg(*nd, flag);
  if (UsrIcon* ic = f.icon(nd->key())) ic->setReportingMark(flag);
  f.EditFLG = true;
}

void install() {
  auto& hooks = iconNodeHooks();
  hooks.getReportingFG = [](qelNode& nd) { return rep::getReportingFG(nd); };
  hooks.setReportingFlg = [](qelNode& nd, bool flag) { rep::setReportingFlg(nd, flag); };
  // A memo can be found only in a real flow window; for any other flow the node's memo text is
  // empty.
  rep::reportingHooks().reportingMessage = [](NodeFlowWindow* flow, qelNode& nd) {
    auto* f = dynamic_cast<PrjFlow*>(flow);
    return f ? getReportingMessage(*f, &nd) : std::string();
  };
  auto& fc = flowCommands();
  auto previous = fc.menuCommand;
  // For the tick command arg carries the new state, with any value but 0 setting it. Names not
  // handled here go to the earlier handler with arg unchanged.
  fc.menuCommand = [previous](PrjFlow& f, const std::string& command, int arg) {
    if (command == "mnuReportingOption") return mnuReportingOption(f);
    if (command == "mnuIconSetReporting") return mnuIconSetReporting(f, arg != 0);
    if (previous) previous(f, command, arg);
  };
}

}  // namespace prjreport
