/*
 * Binds a node to the process's single parameter form and reports what the form's run achieved.
 * loadObject fills the node record first and then lets the form load itself; after that either run
 * executes without showing anything, or show lets the user start the run with OK. Both leave their
 * outcome in runIsSucc, which getResult combines with the cancel flag. Because the form and that
 * flag belong to the process, objects of this class share them.
 */
#include "nodeservers/sheetbridge/clsPivotStart.h"

#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "nodeservers/sheetbridge/Module1.h"
#include "nodeservers/sheetbridge/SheetBridgeState.h"
#include "nodeservers/sheetbridge/modExcel.h"
#include "platform/automation/Automation.h"

using automation::Args;
using automation::SafeArray;
using automation::Variant;

namespace sheetbridge {

// Reuses the existing form and calls the factory only when there is none. Callers must check for
// null, which comes back when no factory is installed or the factory makes nothing.
PivotForm* ensurePivotForm() {
  if (!pivotForm && makePivotForm) pivotForm = makePivotForm();
  return pivotForm.get();
}

clsPivotStart::clsPivotStart() {
  // Creating a node object puts the process back to interactive mode; a batch caller has to call
  // setIsCalledByBatch afterwards.
  serverGlobals::isCalledByBatch = false;
  property("runIsSucc", [this] { return Variant(runIsSucc); }, [this](const Variant& v) { runIsSucc = v.toBool(); });
  method("StartApp", [this](Args&) {
    startApp();
    return Variant();
  });
  method("EndApp", [this](Args&) {
    endApp();
    return Variant();
  });
  method("getInputInfo", [](Args& a) {
    a.ref(0) = Variant(int32_t{1});
    SafeArray names(2, 1);
    names.at(1) = Variant("table");
    a.ref(1) = Variant(names);
    a.ref(2) = Variant(false);
    return Variant(false);
  }, {"nInput", "inputName", "changeAble"});
  method("getOutputInfo", [](Args& a) {
    a.ref(0) = Variant(int32_t{0});
    SafeArray names(1, 1);
    names.at(1) = Variant("result");
    a.ref(1) = Variant(names);
    a.ref(2) = Variant(false);
    return Variant(false);
  }, {"nOutput", "outputName", "changeAble"});
  // The workbench calls these with five arguments; nothing is done either way.
  method("export", [](Args&) { return Variant(false); }, {"infoFilePath", "exportTargetDir"});
  method("import", [](Args&) { return Variant(false); }, {"infoFilePath", "importTargetDir"});

  // This must come after the last registration, since it filters what the base class and this
  // constructor have registered. A new member also needs its name in this list.
  keepOnly({"runIsSucc", "disconnection", "StartApp", "EndApp", "loadObject", "run", "show", "getResult",
            "dllRunNode", "isRunning", "messageBox", "infoObject", "getHelpInfo", "setMsgWindow", "setIsStandAlone",
            "setHostInfo", "getIconImageFileName", "getInputInfo", "getInputFormat", "getOutputInfo",
            "getOutputFormat", "getPopupMenu", "runMenu", "export", "import", "setIsCalledByBatch"});
}

bool clsPivotStart::loadObject(const std::string& propertyFile, int32_t nInput, Variant& inputFile, Variant& inputDsp,
                               int32_t nOutput, Variant& outputFile, Variant& outputDsp, const std::string& ifoFile) {
  // Cleared before the first step that can fail, so a failed load cannot leave the success of an
  // earlier run for getResult to report.
  runIsSucc = false;
  if (!Module1::readPropertyFile(propertyFile)) return false;
  if (!bindNodeIO(nInput, inputFile, inputDsp, nOutput, outputFile, outputDsp, "Sheet-Bridge")) return false;
  nodeIO.infoFile = ifoFile;
  PivotForm* form = ensurePivotForm();
  if (!form) return false;
  form->setCaption("Excelピボットテーブル作成");
  // Comes last because the form reads the inputs and the info file, which the steps above have
  // just put into nodeIO.
  return form->loadObject();
}

bool clsPivotStart::run() {
  running = true;
  bool result = false;
  try {
    PivotForm* form = ensurePivotForm();
    // The chain stops at the first false: without a form nothing is called, and a failed check
    // keeps the form's run from starting.
    result = form && form->errCheck() && form->run();
  } catch (const std::exception& e) {
    prtMessage(std::string("SheetBridge: ") + e.what());
    result = false;
  }
  runIsSucc = result;
  running = false;
  return result;
}

void clsPivotStart::show() {
  running = true;
  // Held here: the form's Cancel drops the program's reference meanwhile.
  // The form's OK runs the pivot: that run is this node's result.
  runIsSucc = false;
  // Uses the form made by loadObject and makes none itself, so a show without a loaded form ends
  // with runIsSucc false.
  if (auto form = pivotForm) {
    form->showModal();
    runIsSucc = form->okRunSucceeded();
  }
  running = false;
}

void clsPivotStart::startApp() {
  ensurePivotForm();
  // The local copy keeps the form alive until showModal returns, even if pivotForm is reset in the
  // meantime.
  if (auto form = pivotForm) form->showModal();
}

void clsPivotStart::endApp() {
  if (!pivotForm) return;
  // The form is unloaded while still referenced and dropped after that; the next ensurePivotForm
  // then makes a new one.
  pivotForm->unload();
  pivotForm.reset();
}

bool clsPivotStart::getResult(Variant& dsp) {
  // This node has no outputs, so the caller gets an array holding a single 0 as its handles. A
  // cancel outweighs an earlier success, whatever runIsSucc says.
  dsp = Variant(automation::makeArray(std::vector<int32_t>{0}));
  if (pivotCancelled) return false;
  return runIsSucc;
}

}  // namespace sheetbridge
