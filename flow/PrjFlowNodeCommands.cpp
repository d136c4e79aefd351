// The node commands of the flow window's icon menus: edit by kind, property,
// help, rename, input matching, summary, the model-definition copy and save,
// the model-text editor choice, the environment-variable file and the
// script search.  Each acts on the node of the window's current icon.
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "execution/AddOnRun.h"
#include "execution/NodeRun.h"
#include "execution/NodeRunConnection.h"
#include "execution/RunEditorForm.h"
#include "execution/SplusNodeRun.h"
#include "execution/modSplus.h"
#include "execution/Module3.h"
#include "flow/FlowCommands.h"
#include "flow/IconNodeHooks.h"
#include "flow/ModuleIODefineForm.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowHost.h"
#include "flow/PrjFlowNodeCommands.h"
#include "flow/UsrIcon.h"
#include "flow/frmForEdit.h"
#include "flow/frmSearchScript.h"
#include "model/AddOnActiveX.h"
#include "model/CapType.h"
#include "model/DataFormatLink.h"
#include "model/InfoReaderAutomation.h"
#include "model/NodeServices.h"
#include "model/ProjectFlow.h"
#include "model/ProjectFolder.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"
#include "model/qelProject.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/Modal.h"
#include "system/Module2.h"
#include "system/ShellHooks.h"
#include "commonui/GetPathForm.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "system/TextCase.h"
#include "system/initGSUtil.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::ObjectPtr;
using automation::Variant;

namespace {

// The service hook is looked up again on each call, so a handler connected later takes over at
// once. Without one, the text goes to the shell's own message output.
void prtMessage(const std::string& text) {
  if (auto& p = nodeServices().prtMessage) return p(text);
  shellHooks::prtMessage(text);
}

bool isAddOnNode(const qelNode& node) { return nodekind::isAddOnKind(node.capType); }

// The late-bound object of an add-on node, told about its node through the
// shared info-file object; null when it cannot be made.
ObjectPtr createAddOnObject(qelNode& node) {
  // The info object is fetched for this node before the add-on is created, then handed over as
  // "infoObject" ahead of any other call, so the first command a caller sends already finds its
  // node.
  ObjectPtr infoObject = infoReaderAutomation::sharedReaderObjectFor(node);
  std::shared_ptr<AddOnObject> made = node.myIoMatchInfo->createActiveXObject("");
  // Only an add-on backed by an automation object gets through. A failed creation, another kind of
  // add-on or an empty object all end as null, which both callers turn into a kCannotCreate error
  // and so into their own message.
  auto* late = dynamic_cast<addon::AutomationAddOn*>(made.get());
  if (!late || !late->object()) return nullptr;
  automation::put(late->object(), "infoObject", Variant(infoObject));
  return late->object();
}

// True when the object answers the member with True; an object without the
// member (the spreadsheet link keeps its sheets in its own info file) gives
// nothing, which is no failure.
bool answersTrue(const ObjectPtr& obj, std::string_view member, Args& args) {
  try {
    return automation::call(obj, member, args).toBool();
  } catch (const automation::Error& e) {
    // Only the missing member counts as a plain "no". Every other automation error goes up to the
    // calling command, whose catch block ends the command with a message.
    if (e.number() == automation::kMemberNotFound) return false;
    throw;
  }
}

// The outputs and inputs the object gives; each side only when it answers
// True.
void takeInputsAndOutputs(const ObjectPtr& obj, qelNode& node, bool redraw, PrjFlow& f) {
  // Runs after the add-on has shown its dialog and before "disconnection", while the object can
  // still answer. The two sides are asked separately, so an object that gives only outputs leaves
  // the stored inputs as they were.
  qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  // The three slots are filled in by the object during the call: the count, the names and whether
  // that side may be changed. They are read back only after the object answered True, so the
  // starting values 0, empty and False never reach the node.
  Args out{int32_t(0), Variant(), Variant(false)};
  if (answersTrue(obj, "getOutputInfo", out)) {
    io.setIOInfoOutputX(execution::addOnRun::firstTexts(out.positional[1], out.positional[0].toLong()));
    io.activeX_outputChangeAble = out.positional[2].toBool();
  }
  Args in{int32_t(0), Variant(), Variant(false)};
  if (answersTrue(obj, "getInputInfo", in)) {
    io.setIOInfoInputX(execution::addOnRun::firstTexts(in.positional[1], in.positional[0].toLong()));
    io.activeX_inputChangeAble = in.positional[2].toBool();
    // The arrows are rebuilt only when inputs were taken and the caller asked for it. Editing
    // passes true and the property display passes false, so the latter stores a new layout without
    // redrawing.
    if (redraw) f.reCreateAllArrow();
  }
}

// Runs the add-on's own editor: create the object, give it the run server and the external editor,
// call "mnuEdit", then take over the layout it reports. Anything thrown on the way that derives
// from std::exception ends in the one message below.
void editAddOnNode(PrjFlow& f, qelNode& node) {
  try {
    ObjectPtr obj = createAddOnObject(node);
    if (!obj) throw automation::Error(automation::kCannotCreate, "no object");
    // The run server is connected only when none is there yet. This has to come before the next
    // line, which passes the server's object to the add-on.
    if (!modTransDataFormat::dllRunNode()) execution::connection::connectDllRunNode();
    automation::put(obj, "dllRunNode", Variant(modTransDataFormat::dllRunNode()));
    automation::call(obj, "setExternalEditor", Args{Module1::externalEditorPath});
    // The answer matters only for an optimisation node, and there only when it is a real Boolean
    // False. An empty answer or one of another type counts as edited.
    const Variant edited = automation::call(obj, "mnuEdit", Args{addon::propertyFilePath(), node.getMyInfoFullPath()});
    // An optimisation object finds its body through the info file and
    // refuses without one.
    if (node.isZeltoIcon() && edited.type() == automation::VarType::Bool && !edited.toBool())
      execution::addOnRun::reportMissingInfoFile(node);
    takeInputsAndOutputs(obj, node, true, f);
    automation::call(obj, "disconnection");
  } catch (const std::exception&) {
    prtMessage("「" + node.captionN() + "」の編集はできませんでした．");
  }
}

// Shows the module's sub-project window and gives it the focus.
void showModuleFlow(qelNode& node) {
  // The sub-project comes back as a ProjectFlow, and the cast finds the widget side of the same
  // object. A module without a sub-project, or one whose flow is not a window, gives null and
  // nothing happens.
  if (auto* w = dynamic_cast<QWidget*>(ProjectFlow::subProjectOf(node))) {
    w->show();
    w->raise();
    w->activateWindow();
  }
}

void editModuleIONode(qelNode& node) {
  ModuleIODefineForm form;
  // The form must load the node before it is shown. When it refuses, the modal loop is never
  // entered and the user gets the message instead.
  if (!form.formLoad(&node, "")) {
    prtMessage(node.captionN() + " は編集できません。");
    return;
  }
  platform::execModal(form);
}

void editZeltoModelNode(PrjFlow& f, qelNode& node) {
  // The project's editor is used only when it is set and the file is still there. In every other
  // case, including a window without a project, control drops to the hook at the end.
  const std::string editor = f.getProject() ? f.getProject()->getEditorForZelto() : std::string();
  if (!editor.empty() && fs::is_regular_file(editor)) {
    // The watch lives while the editor runs; it copies each save back.
    static std::vector<std::unique_ptr<RunEditorForm>> watches;
    auto watch = std::make_unique<RunEditorForm>();
    // A watch is stored in the static list only after its editor has started. One that failed is
    // destroyed on return, while a stored one outlives this call, which returns without waiting
    // for the editor.
    if (!watch->startEditor(editor, &node)) {
      platform::msgBox("internal error : PrjFlow::editZeltoModelNode()");
      return;
    }
    watches.push_back(std::move(watch));
    return;
  }
  // A hook that was never connected and a hook that answers false lead to the same message, so
  // connecting it is optional.
  auto& form = iconNodeHooks().editZeltoModelNode;
  if (!form || !form(node)) prtMessage("Sabrelモデル " + node.captionN() + " は編集できません。");
}

// Chooses the editor by the node's kind. Kinds without a case of their own reach the default,
// which serves the add-on kinds and silently ignores the rest.
void mnuNodeEdit(PrjFlow& f) {
  // Set before the node is looked up, so the flow counts as edited whatever the editor does
  // afterwards.
  f.EditFLG = true;
  qelNode* node = f.curNode();
  if (!node) return;
  switch (node->capType) {
    case nodekind::Script:
    case nodekind::SScript:
    case nodekind::RScript:
      return f.openScriptEditor(*node);
    case nodekind::OptimisationModel:
      return editZeltoModelNode(f, *node);
    case nodekind::ModuleInput:
    case nodekind::ModuleOutput:
      return editModuleIONode(*node);
    case nodekind::Module:
      return showModuleFlow(*node);
    default:
      if (isAddOnNode(*node)) editAddOnNode(f, *node);
  }
}

// Takes one of three ways: spreadsheet nodes are passed on as another menu command, add-on nodes
// show their own property dialog, and all others use the common property form.
void mnuIconProperty(PrjFlow& f) {
  qelNode* node = f.curNode();
  if (!node) return;
  if (node->isExcelIcon()) {
    // Sent through the command chain rather than called directly, because "mnuReSpecIOName" is not
    // in this file's table. Whichever handler further down the chain knows the name will run it.
    if (auto& c = flowCommands().menuCommand) c(f, "mnuReSpecIOName", 0);
  } else if (isAddOnNode(*node)) {
    try {
      ObjectPtr obj = createAddOnObject(*node);
      if (!obj) throw automation::Error(automation::kCannotCreate, "no object");
      automation::call(obj, "setExternalEditor", Args{Module1::externalEditorPath});
      // The message window is optional. Without a provider an empty object pointer is passed, so
      // "dispProperty" still gets its two arguments.
      ObjectPtr messages = addon::links().messageWindow ? addon::links().messageWindow() : ObjectPtr();
      automation::call(obj, "dispProperty", Args{node->getMyInfoFullPath(), Variant(messages)});
      // The optimisation objects show nothing for a node without its info
      // file; those that keep one say so by refusing to let it be deleted.
      if (node->isZeltoIcon() && !execution::addOnRun::hasInfoFile(*node)) {
        // Only an explicit False counts as "keeps an info file". An object without the member, or
        // one answering with another type, is left alone and the missing file is not reported.
        const auto keeps = automation::tryCall(obj, "deletableInfoFile");
        if (keeps && keeps->type() == automation::VarType::Bool && !keeps->toBool())
          execution::addOnRun::reportMissingInfoFile(*node);
      }
      if (node->isAddOnProcIcon()) takeInputsAndOutputs(obj, *node, false, f);
      automation::call(obj, "disconnection");
    } catch (const std::exception&) {
      prtMessage("「" + node->captionN() + "」のプロパーティ表示はできませんでした．");
      // Leaves before the flag below, so a property display that failed does not mark the flow as
      // edited.
      return;
    }
  } else {
    execution::nodeRun::runPropertyForm(*node, 1);
  }
  f.EditFLG = true;
}

void mnuIconHelp(PrjFlow& f) {
  qelNode* node = f.curNode();
  if (!node) return;
  if (node->capType == nodekind::SMenuFunction) {
    std::string key = node->name;
    // A function without a known help topic opens nothing; the command still ends here and does
    // not fall back to the general help.
    if (auto topic = Module3::getSplusHelpTopic(key))
      modSplus::callSCommand("help(" + modSplus::sStringLiteral(*topic) + ")");
    return;
  }
  if (node->capType == nodekind::Script) return Module2::showNodeHelp("スクリプト", false);
  if (node->capType == nodekind::SScript) return Module2::showNodeHelp("S-スクリプト", false);
  if (isAddOnNode(*node)) {
    const qelNodeIOMatchInfo& io = *node->myIoMatchInfo;
    // The extension decides who shows the help. With a help file "lm.S-PLUS-HELP" the stem "lm"
    // becomes the topic of an S help call; any other file goes to the help-file hook together with
    // its context, if that hook is connected.
    if (!shell::equalsNoCase(projectfolder::extensionOf(projectfolder::fileNameOf(io.activeX_helpFile)), "S-PLUS-HELP")) {
      if (auto& help = shellHooks::hooks().prtHelpByHelpFile) help(io.activeX_helpFile, io.activeX_helpContext, false);
    } else {
      modSplus::callSCommand("help(" + modSplus::sStringLiteral(fs::path(io.activeX_helpFile).stem().string()) + ")");
    }
    return;
  }
  const std::string& name = node->name;
  // The help topic is the part after the last dot: "a.b.glm" gives "glm", and a name without a dot
  // is used whole.
  const size_t dot = name.rfind('.');
  Module2::showNodeHelp(dot == std::string::npos ? name : name.substr(dot + 1), false);
}

void mnuIconNameEdit(PrjFlow& f) {
  qelNode* node = f.curNode();
  if (!node) return;
  // A script node whose editor window is open may not be renamed. The check comes before the icon
  // is touched, so the name box never appears for it.
  if (nodekind::isScriptKind(node->capType) && f.get_editwin_by_vnode(node)) {
    platform::msgBox("編集中アイコン名を変更できません");
    return;
  }
  // The icon is found through the node's key and may be missing. The icon also decides whether its
  // caption can be changed; if not, nothing is shown.
  UsrIcon* icon = f.icon(node->key());
  if (icon && icon->renameAbleCaptionName()) icon->showNameEditBox();
}

// Copies this model node's definition over every namesake model node.
void mnuIconNodeDefineCopy(PrjFlow& f) {
  qelNode* node = f.curNode();
  if (!node || node->capType != nodekind::OptimisationModel) return;
  if (platform::msgBox("ボード上の全てのSabrelモデルアイコン " + node->captionN() +
                           " にモデル定義をコピーします。よろしいですか？",
                       platform::vbYesNo) != platform::vbYes)
    return;
  const std::string source = node->myNodeZeltoModelDefPathName();
  qelProject* project = f.getProject();
  // Nodes are numbered from 1 to nNode(). The project test sits in the loop condition, so a window
  // without a project simply copies nothing.
  for (int k = 1; project && k <= project->nNode(); ++k) {
    qelNode* other = project->getNode(k);
    if (!other || other == node || !other->isValid() || other->capType != nodekind::OptimisationModel) continue;
    if (other->captionN() != node->captionN()) continue;
    // Tested for each target rather than up front, so the missing-file message appears only when
    // there is at least one other node with the same caption.
    if (!fs::is_regular_file(source)) {
      prtMessage("Sabrelモデル定義ファイル " + source + " が存在しません。");
      return;
    }
    std::error_code ec;
    // Without overwrite_existing the copy would be refused for each target that already has a
    // definition file, which is the case this command is for. The error code form keeps a refused
    // copy from throwing out of the menu command.
    fs::copy_file(source, other->myNodeZeltoModelDefPathName(), fs::copy_options::overwrite_existing, ec);
    // Results computed from the former definition no longer belong to the node, so they are
    // dropped.
    other->funForgetResult(false, false);
  }
}

void mnuIconZeltoModelSave(PrjFlow& f) {
  qelNode* node = f.curNode();
  if (!node) return;
  platform::FileDialogSpec spec;
  spec.title = "モデルを保存する";
  // The dialog opens in the shared last save folder, but this command does not update that folder
  // afterwards.
  spec.folder = Module1::lastSaveFolder;
  spec.filter = "Sabrelモデルファイル (*.sbm)|*.sbm";
  spec.save = true;
  const std::string target = platform::chooseFile(spec, &f);
  if (target.empty()) return;
  const std::string source = node->myNodeZeltoModelDefPathName();
  // The source is checked only after a target was chosen, so a cancelled dialog ends without any
  // message.
  if (!fs::is_regular_file(source)) {
    platform::msgBox("Sabrelモデルファイルが存在しません。");
    return;
  }
  std::error_code ec;
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
}

// The model-text editor of the project: an existing program, or the default
// editor for the fixed choice; any other text changes nothing.
void mnuEditZeltoOptionEditorSelect(PrjFlow& f) {
  qelProject* project = f.getProject();
  if (!project) return;
  const std::string useDefault = "デフォルトの編集エディタを使用";
  // An empty stored editor means the default one. It is shown as the fixed text in the form and
  // turned back into an empty string when chosen, which is the value editZeltoModelNode() tests
  // for.
  const std::string current = project->getEditorForZelto();
  GetPathForm form(&f);
  std::string chosen;
  if (!form.formRun("Sabrelモデル編集エディタ指定", "Sabrelモデル編集エディタ", current.empty() ? useDefault : current, 1,
                    {useDefault}, chosen, "Editor (*.exe)|*.exe"))
    return;
  if (chosen == useDefault) {
    project->setEditorForZelto("");
  } else if (fs::is_regular_file(chosen)) {
    project->setEditorForZelto(chosen);
  }
}

void mnuEnvVarScrn(PrjFlow& f) {
  NodeFlowWindow* root = &f;
  // The file belongs to the root project, so a module's window first looks for its root. Without
  // the hook the window itself stands in as root, and a null answer falls back to the window's own
  // work path.
  if (auto& find = nodeServices().findRootPrjFlow) root = find(&f);
  std::string work = root ? root->getWorkPath() : f.getWorkPath();
  for (char& c : work)
    if (c == '\\') c = '/';
  frmForEdit editor(&f);
  editor.loadObject(work + "/EnvironmentVarDef.txt");
  editor.setWindowTitle(QStringLiteral("プロジェクト環境変数設定"));
  // The flag is set before the dialog is shown, because Qt hides a visible widget when its window
  // flags change.
  editor.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  platform::execModal(editor);
}

// The project's folders and every valid node, a module's sub-project after
// its module node.
void dumpDebugInfo(ProjectFlow& flow, std::ostream& out) {
  // Recursive: a module's sub-project writes its own start and end lines between those of its
  // parent, so nested projects can be told apart by name in the dump.
  out << " \r\n"
      << "Project start name==" << flow.getPrjName() << "\r\n"
      << "-> work_path=" << flow.getWorkPath() << "\r\n"
      << "-> proj_path=" << flow.getPrjPath() << "\r\n"
      << " \r\n";
  qelProject* project = flow.getProject();
  for (int k = 1; project && k <= project->nNode(); ++k) {
    qelNode* node = project->getNode(k);
    if (!node || !node->isValid()) continue;
    node->dump_debug_info(out);
    if (node->capType == nodekind::Module)
      if (ProjectFlow* sub = ProjectFlow::subProjectOf(*node)) dumpDebugInfo(*sub, out);
  }
  out << "Project end name=" << flow.getPrjName() << "\r\n";
}

// The debug dump of the window, written under the user root.
void startDumpDebugInfo(PrjFlow& f) {
  // Binary mode keeps the CR LF pairs written by the dump as they are; text mode on Windows would
  // turn each into CR CR LF. An earlier dump is overwritten.
  std::ofstream out(initGS::systemUserRoot + "/kbx_debug_msg.txt", std::ios::binary);
  if (out) dumpDebugInfo(f, out);
}

}  // namespace

namespace flow {

void reportUserSFunctionChange(PrjFlow& f, const std::string& name) {
  qelProject* pj = f.getProject();
  if (!pj) return;
  // Every S-Script node of that S function takes its new layout and starts
  // again without results or parameters.
  for (int k = 1; k <= pj->nNode(); ++k) {
    // Valid S-Script nodes are matched by the exact function name, case included. The others keep
    // their layout and results.
    qelNode* nd = pj->getNode(k);
    if (!nd || !nd->isValid() || nd->capType != nodekind::SScript || nd->name != name) continue;
    nd->initEachCapType();
    nd->funForgetResult(true, false);
  }
  // Done once after the loop, since any number of nodes may have changed the inputs and outputs
  // that the arrows are attached to.
  f.reCreateAllArrow();
}

bool CheckS(PrjFlow& f, std::string& outName) {
  // Without a current node the result is false and outName keeps the caller's value; with one, the
  // name is written whatever the kind, so it can be used even after a false answer.
  qelNode* nd = f.getQelNode(f.curIcon());
  if (!nd) return false;
  outName = nd->name;
  return nd->capType == nodekind::NotSet;
}

void installNodeCommands() {
  auto& fc = flowCommands();
  // This entry is replaced outright, unlike the menu command further down, which keeps the handler
  // it found.
  fc.scriptSearch = [](PrjFlow& f) { scriptsearch::mnuScriptSearch(f); };
  using Cmd = void (*)(PrjFlow&);
  // The table has static storage, so the handler below can use it without capturing it and it
  // stays valid after this function returns.
  static const std::map<std::string, Cmd> commands = {
      {"mnuNodeEdit", mnuNodeEdit},
      {"mnuIconProperty", mnuIconProperty},
      {"mnuIconHelp", mnuIconHelp},
      {"mnuIconNameEdit", mnuIconNameEdit},
      {"mnuIconIOMatching",
       [](PrjFlow& f) {
         if (qelNode* n = f.curNode()) execution::nodeRun::runMatchingForm(*n);
       }},
      {"mnuFuncSummary",
       [](PrjFlow& f) {
         if (qelNode* n = f.curNode()) execution::splusNode::runSysFunSummary(*n);
       }},
      {"mnuIconNodeDefineCopy", mnuIconNodeDefineCopy},
      {"mnuIconZeltoModelSave", mnuIconZeltoModelSave},
      {"mnuEnvVarScrn", mnuEnvVarScrn},
      {"mnuEditZeltoOptionEditorSelect", mnuEditZeltoOptionEditorSelect},
      {"start_dump_debug_info", startDumpDebugInfo},
      // the change-file items of the data menu and the chooser do nothing here
      {"mnuIconChangeFile", [](PrjFlow&) {}},
      {"mnuIconChangeObj", [](PrjFlow&) {}},
  };
  // The handler already connected is copied into the new one, forming a chain. Connecting in a
  // different order changes only who is asked first.
  auto previous = fc.menuCommand;
  fc.menuCommand = [previous](PrjFlow& f, const std::string& command, int arg) {
    // A name in the table ends the search, even when its entry does nothing, so earlier handlers
    // never see it. The entries take only the window, and arg is passed on solely for names not in
    // the table.
    if (auto c = commands.find(command); c != commands.end()) return c->second(f);
    if (previous) previous(f, command, arg);
  };
}

}  // namespace flow
