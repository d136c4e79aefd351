#pragma once
// What a node run needs of the windows and of the node kinds that are built
// elsewhere: the flow window's icons, the main window, the progress window,
// the node dialogs and the kind routines.  Each owner connects its entry at
// start-up; an entry that is not connected takes the branch written beside it.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "framework/DllCallRecord.h"

class qelNode;
class NodeFlowWindow;

namespace execution {

// A kind routine: runs the node with the parameter-setting flag (1 or more:
// the node's dialog is shown); true on success.
using KindRoutine = std::function<bool(qelNode& node, int16_t& setParFlg)>;

struct RunServices {
  // ---- flow window (not connected: nothing is drawn)
  std::function<void(NodeFlowWindow*, int key)> startBlink;
  std::function<void(NodeFlowWindow*, int key)> stopBlink;
  std::function<void(NodeFlowWindow*)> refreshIcon;
  // Zeroes the in-memory data-sheet handles of every node of the flow.  Not
  // connected: nothing.
  std::function<void(NodeFlowWindow*)> clearQelNodeDataSheetPointer;
  // Enabled state of the flow window.  Not connected: enabled, no change.
  std::function<bool(NodeFlowWindow*)> isFlowEnabled;
  std::function<void(NodeFlowWindow*, bool)> setFlowEnabled;
  // The node's I/O box on the canvas.  Not connected: nothing is drawn.
  std::function<void(NodeFlowWindow*, int key)> iconIOInfoDrow;
  std::function<void(NodeFlowWindow*, int key)> iconIOInfoDelete;
  // Writes the flow's list of icon names ("<work>/iconNameListFile.txt")
  // that scripts read.  Not connected: nothing is written.
  std::function<void(NodeFlowWindow*)> makeListOfIconName;

  // ---- main window (not connected: nothing happens)
  // Window state (0 normal, 1 minimised, 2 maximised) read and restored.
  std::function<int()> mainWindowState;
  std::function<void(int)> setMainWindowState;
  // Disables and hides (false) or enables and shows (true) the main window.
  std::function<void(bool)> setMainWindowShown;
  std::function<void()> focusMainWindow;
  // The flow canvas's wheel hook: installed?, removed, installed again.
  std::function<bool()> wheelHookInstalled;
  std::function<void()> removeWheelHook;
  std::function<void()> installWheelHook;
  std::function<void()> beep;

  // ---- progress window
  // Answer mask and folder of the result files fetched back in client/server
  // mode.  Not connected: nothing.
  std::function<void(const std::string& mask, const std::string& folder)> setSrvAnswer;
  // Runs the call record filled by the caller through the progress window
  // with that caption ("" leaves the caption as it is); the routine's output
  // values come back into the record.  False when it could not be run (told
  // in the message window).  Not connected: false.
  std::function<bool(DllCallRec&, const std::string& caption)> runDll;
  // Runs work (which must not throw) while the progress window, with that
  // caption, offers Stop; Stop calls stop, which must make the work end.
  // Not connected: work runs alone.
  std::function<void(const std::string& caption, const std::function<void()>& work,
                     const std::function<void()>& stop)>
      runStoppable;
  // The progress (percent) that work under runStoppable reports; the window's
  // bar shows it.  Not connected: nothing is shown.
  std::function<void(float percent)> showRunProgress;

  // ---- client/server package
  // Size of a file on the server; nullopt when it has none.  Not connected:
  // none.
  std::function<std::optional<long long>(const std::string& serverPath)> serverFileSize;

  // ---- script engine
  // Runs a script text through the script engine with no input sheet and
  // one output named outputName.  Not connected: the engine library's
  // exprEval through runDll (see ScriptRun.h).
  std::function<bool(const std::string& scriptText, const std::string& outputName,
                     const std::string& caption)>
      runExprEvalOnText;

  // ---- node kinds built elsewhere
  // Kind routines by capType (the dispatch table's "what runs").  A kind
  // without an entry runs nothing and answers false.  Method kinds (9 to 16,
  // 18, 19, 24, 26 to 30, 50, 52, 55, 59, 60) receive the flag as given; the
  // routine gets the node dialog and runs it.
  std::map<int32_t, KindRoutine> kindRoutines;
  // Module kinds, text-processing chains: run before their parents.
  KindRoutine runModule, runModuleInput, runModuleOutput, runPerlTextProc;
  // Data-folder set-up of a folder parent; not connected: true.
  std::function<bool(qelNode&)> doInitSetForFolder;
  // Optimisation add-on nodes up the flow that changed forget their
  // results.  Not connected: nothing.
  std::function<void(qelNode&)> checkHasChangedForAddOnActiveX;
  // The module parameter dialog of a module node (loads or defaults, shown
  // when doShow); true when OK was pressed.  Not connected: nothing, false.
  std::function<bool(qelNode&, bool doShow)> runModuleParameterForm;
  // Whether the program runs as the optimisation front end.  Not connected:
  // the application title is "ZELTO".
  std::function<bool()> isZeltoGui;
};

RunServices& runServices();

}  // namespace execution
