/*
 * Binds the pop-up menu of the message window to that window. installPopUpMenuHolder registers a
 * caller for the menu's edit items and two save commands, and makes the window's context-menu
 * request open mnuMsgWnd. The commands look up Module1::msgWindow when they run, so they act on
 * the window of that moment and do nothing when there is none. Both save commands pick text or RTF
 * by the name's ending and share Module1::lastSaveFolder.
 */
#include "commonui/frmPopUpMenu.h"

#include <map>

#include "platform/Paths.h"
#include "platform/qt/FileDialog.h"
#include "system/ContextMenus.h"
#include "commonui/MessageWindow.h"
#include "system/SystemParameters.h"

namespace shell {

namespace {

// The kind of a file by its last three characters, as written (so "LOG.TXT"
// is neither).
bool endsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Menu items name their command as text, and the table turns the name into a member pointer; an
// unknown name is ignored.
void callMessageWindow(const std::string& member) {
  static const std::map<std::string, void (msgWndFrm::*)()> members = {
      {"mnuEditCut", &msgWndFrm::mnuEditCut},       {"mnuEditCopy", &msgWndFrm::mnuEditCopy},
      {"mnuEditPaste", &msgWndFrm::mnuEditPaste},   {"mnuEditDel", &msgWndFrm::mnuEditDel},
      {"mnuEditClear", &msgWndFrm::mnuEditClear},   {"mnuEditPrint", &msgWndFrm::mnuEditPrint},
      {"mnuEditPrintAll", &msgWndFrm::mnuEditPrintAll}, {"mnuEditFont", &msgWndFrm::mnuEditFont}};
  msgWndFrm* w = Module1::msgWindow;
  auto m = members.find(member);
  if (w && m != members.end()) (w->*(m->second))();
}

}  // namespace

void mnuMsgSave_Click() {
  msgWndFrm* w = Module1::msgWindow;
  if (!w) return;
  const std::string current = w->dataFile;
  if (endsWith(current, "txt")) return w->mnuSaveFileText(current);
  if (endsWith(current, "rtf")) return w->mnuSaveFileRTF(current);
  // Only a window whose file is neither txt nor rtf gets here and is asked for a name.
  platform::FileDialogSpec spec;
  spec.save = true;
  spec.filter = "textファイル形式 (*.txt)|*.txt|rtfファイル形式 (*.rtf)|*.rtf";
  spec.folder = Module1::lastSaveFolder;
  const std::string chosen = platform::chooseFile(spec, w);
  if (chosen.empty()) return;
  Module1::lastSaveFolder = platform::folderPartOf(chosen);
  if (endsWith(chosen, "txt")) w->mnuSaveFileText(chosen);
  else if (endsWith(chosen, "rtf")) w->mnuSaveFileRTF(chosen);
}

void mnuMsgSaveAs_Click() {
  msgWndFrm* w = Module1::msgWindow;
  if (!w) return;
  const std::string current = w->dataFile;
  platform::FileDialogSpec spec;
  spec.save = true;
  spec.filter = "rtfファイル形式 (*.rtf)|*.rtf|textファイル形式 (*.txt)|*.txt";
  const bool rtf = endsWith(current, "rtf");
  if (rtf || endsWith(current, "txt")) {
    spec.folder = platform::folderPartOf(current);
    spec.fileName = current;
    // filterIndex counts from 1 in the order of the filter above: rtf first, txt second.
    spec.filterIndex = rtf ? 1 : 2;
  } else {
    spec.folder = Module1::lastSaveFolder;
  }
  const std::string chosen = platform::chooseFile(spec, w);
  if (chosen.empty()) return;
  Module1::lastSaveFolder = platform::folderPartOf(chosen);
  // Here a name with any other ending is saved as text, unlike in mnuMsgSave_Click.
  if (endsWith(chosen, "rtf")) w->mnuSaveFileRTF(chosen);
  else w->mnuSaveFileText(chosen);
}

void installPopUpMenuHolder() {
  menuMemberCaller(MenuTarget::messageWindow) = callMessageWindow;
  holderCommands()["mnuMsgSave"] = mnuMsgSave_Click;
  holderCommands()["mnuMsgSaveAs"] = mnuMsgSaveAs_Click;
  msgWndFrm::setContextMenuHandler([](msgWndFrm&, const QPoint&) { popMenu("mnuMsgWnd"); });
}

}  // namespace shell
