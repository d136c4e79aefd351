// "編集" and "ヘルプ" of the tree menu: a stored script definition opened in
// a script editor of its own, and the help of palette and add-on items.
#include <QLabel>

#include "execution/Module3.h"
#include "execution/modSplus.h"
#include "flow/NodeSpecDefineForm.h"
#include "model/AddOnActiveX.h"
#include "model/CapType.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "platform/qt/Help.h"
#include "system/FsMove.h"
#include "system/Module2.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "system/MainWindowHooks.h"
#include "system/ShellHooks.h"
#include "system/initGSUtil.h"
#include "workspace/TreeFolderOps.h"
#include "workspace/gui/TrVw.h"
#include "platform/FailureLog.h"

namespace workspace {

namespace {

constexpr const char* kSharedAddOn = "prjSharedNode.clsStart";

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The caption suffix of the script editor by the definition's kind area.
const char* editorCaptionSuffix(const std::string& kindArea) {
  if (kindArea == "外部ソフト\\S-スクリプト") return " - S-スクリプト定義";
  if (kindArea == "外部ソフト\\R-スクリプト") return " - R-スクリプト定義";
  if (kindArea == "スクリプト") return " - スクリプト定義";
  return nullptr;
}

// S-PLUS help on the topic of a statistics-function key.
void showSplusHelpOfKey(const std::string& nodeKey) {
  std::string key = nodeKey;
  if (auto topic = Module3::getSplusHelpTopic(key))
    modSplus::callSCommand("help(" + modSplus::sStringLiteral(*topic) + ")");
}

// The add-on's definition file: under "アドオン" its own path, elsewhere the
// tree path's elements joined by ".".
std::string addOnDefinitionFile(const std::string& treeFullPath) {
  const auto sep = treeFullPath.find('\\');
  if (sep == std::string::npos) return {};
  const std::string area = treeFullPath.substr(0, sep);
  std::string rest = treeFullPath.substr(sep + 1);
  for (char& c : rest)
    if (c == '\\') c = area == "アドオン" ? '/' : '.';
  return initGS::systemUserRoot + "/" + area + "/" + rest + ".ado";
}

// The help the add-on's object names: its help file at its context, or the
// S-PLUS help of a file of the extension "S-PLUS-HELP".
void showAddOnHelp(const IconInfo& info) {
  const auto lines = platform::readTextLines(addOnDefinitionFile(info.treeFullPath));
  if (!lines || lines->size() < 6) return;
  const std::string name = (*lines)[5];
  automation::ObjectPtr object;
  platform::attempt([&] {
    if (startsWith(name, std::string(kSharedAddOn) + ":")) {
      object = automation::createObject(kSharedAddOn);
      if (object)
        automation::tryCall(object, "initialSetForCommonActiveX",
                            automation::Args{name.substr(name.find(':') + 1), addon::propertyFilePath(),
                                             info.captionN});
    } else {
      object = automation::createObject(name);
    }
  });
  if (!object) return;
  std::string helpFile;
  int32_t context = 0;
  platform::attempt([&] {
    automation::Args help{std::string(), int32_t(0)};
    if (!automation::tryCall(object, "getHelpInfo", help)) return;
    helpFile = help.positional[0].toString();
    context = help.positional[1].toLong();
  });
  platform::attempt([&] {
    if (helpFile.empty()) return;
    const auto dot = helpFile.rfind('.');
    if (dot != std::string::npos && helpFile.substr(dot + 1) == "S-PLUS-HELP") {
      const std::string base = platform::fileNameOf(helpFile.substr(0, dot));
      modSplus::callSCommand("help(" + modSplus::sStringLiteral(base) + ")");
      return;
    }
    const std::string file = platform::fileExists(helpFile) ? helpFile : initGS::systemCmd + "/" + helpFile;
    auto& mainHelp = shellHooks::hooks().prtHelpByHelpFile;
    if (shell::mainWindow() && mainHelp) mainHelp(file, static_cast<int16_t>(context), false);
    else platform::showHelp(file, platform::HelpCommand::Topic, context);
  });
  automation::tryCall(object, "disconnection");
}

}  // namespace

void TrVw::TrVwEditNode() {
  const bool opened = platform::attempt([&] {
    IconInfoPtr info = recordOfNode(selectedNode());
    if (!info) return;
    const std::string file = info->iconPath;
    // A read-only definition becomes writable.
    if (platform::fileExists(file)) shell::makeWritable(file);
    const char* suffix = editorCaptionSuffix(getAreaOfPath(file));
    if (!suffix) return;
    // A window of its own, bound to no node of any flow.
    auto* editor = new NodeSpecDefineForm();
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->formLoad(file, {}, nullptr);
    editor->setWindowTitle(editor->m_TextBox_name->text() + QString::fromUtf8(suffix));
    editor->set_disp_in_front(Module1::scriptEditorOnTop);
    editor->formShow();
  });
  if (!opened) shellHooks::prtMessage("定義ファイルを編集できませんでした。");
}

void TrVw::TrVwHelp() {
  const bool shown = platform::attempt([&] {
    TreeNode* node = selectedNode();
    if (!node) return;
    if (startsWith(node->key, "menu")) {
      showSplusHelpOfKey(node->key);
      return;
    }
    if (const auto& info = browser_.selectedIconInfoObj; info && nodekind::isAddOnKind(info->capType)) {
      showAddOnHelp(*info);
      return;
    }
    const std::string area = areaOf(WorkspaceTree::fullPath(node));
    if (area == "スクリプト") Module2::showNodeHelp("スクリプト", false);
    else if (browser_.isSScriptKey(node)) Module2::showNodeHelp("S-スクリプト", false);
    else if (area != "統計(S-PLUS)") Module2::showNodeHelp(node->text, false);
    else showSplusHelpOfKey(node->key);
  });
  if (!shown) shellHooks::prtMessage("ヘルプを表示できませんでした。");
}

}  // namespace workspace
