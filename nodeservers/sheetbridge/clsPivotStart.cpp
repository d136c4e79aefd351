#include "nodeservers/sheetbridge/clsPivotStart.h"

#include "nodeservers/framework/ServerGlobals.h"
#include "nodeservers/framework/ServerObjects.h"
#include "nodeservers/sheetbridge/Module1.h"
#include "nodeservers/sheetbridge/SheetBridgeState.h"
#include "nodeservers/sheetbridge/modExcel.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Server.h"

using automation::Args;
using automation::SafeArray;
using automation::Variant;

namespace sheetbridge {

PivotForm* ensurePivotForm() {
  if (!pivotForm && makePivotForm) pivotForm = makePivotForm();
  return pivotForm.get();
}

clsPivotStart::clsPivotStart() {
  serverGlobals::isCalledByBatch = false;
  property("runIsSucc", [this] { return Variant(runIsSucc); }, [this](const Variant& v) { runIsSucc = v.toBool(); });
  method("disconnection", [](Args&) {
    modExcel::closeWorkbook();
    automation::endServer();
    return Variant();
  });
  method("StartApp", [this](Args&) {
    startApp();
    return Variant();
  });
  method("EndApp", [this](Args&) {
    endApp();
    return Variant();
  });
  method("loadObject", [this](Args& a) {
    return Variant(loadObject(a[0].toString(), a[1].toLong(), a.ref(2), a.ref(3), a[4].toLong(), a.ref(5), a.ref(6),
                              a[7].toString()));
  }, {"propertyFile", "nInput", "inputFile", "inputDsp", "nOutput", "outputFile", "outputDsp", "ifoFile"});
  method("run", [this](Args&) { return Variant(run()); });
  method("show", [this](Args&) {
    show();
    return Variant();
  });
  method("getResult", [this](Args& a) { return Variant(getResult(a.ref(0))); }, {"dsp"});
  property("isRunning", [] { return Variant(running); });
  property("messageBox", [] { return Variant(serverGlobals::msgWindow); },
           [](const Variant& v) { serverGlobals::msgWindow = v.toObject(); });
  property("infoObject", [] { return Variant(infoObject); }, [](const Variant& v) { infoObject = v.toObject(); });
  method("getHelpInfo", [](Args& a) {
    a.ref(0) = Variant(serverGlobals::systemCmd + "/kobixstudioHELP.chm");
    a.ref(1) = Variant(int32_t{1522});
    return Variant();
  }, {"helpFile", "helpContext"});
  method("getIconImageFileName", [](Args& a) {
    for (size_t i = 0; i < 3; ++i) a.ref(i) = Variant("toXls.ico");
    return Variant("");
  }, {"image1", "image2", "image3"});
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
  for (const char* name : {"getInputFormat", "getOutputFormat"})
    method(name, [](Args& a) {
      a.ref(0) = Variant("kbx");
      return Variant(false);
    }, {"format"});
  method("getPopupMenu", [](Args& a) {
    a.ref(0) = Variant(int32_t{0});
    a.ref(1) = Variant(SafeArray(1, 1));
    return Variant(false);
  }, {"nMenu", "menuCaption"});
  method("runMenu", [](Args&) { return Variant(false); }, {"menuCaption"});
  // The workbench calls these with five arguments; nothing is done either way.
  method("export", [](Args&) { return Variant(false); }, {"infoFilePath", "exportTargetDir"});
  method("import", [](Args&) { return Variant(false); }, {"infoFilePath", "importTargetDir"});
  method("setIsCalledByBatch", [](Args& a) {
    serverGlobals::isCalledByBatch = a[0].toBool();
    return Variant();
  }, {"isCalledByBatch", "valKbxDllNodeProcessName"});

  keepOnly({"runIsSucc", "disconnection", "StartApp", "EndApp", "loadObject", "run", "show", "getResult",
            "dllRunNode", "isRunning", "messageBox", "infoObject", "getHelpInfo", "setMsgWindow", "setIsStandAlone",
            "setHostInfo", "getIconImageFileName", "getInputInfo", "getInputFormat", "getOutputInfo",
            "getOutputFormat", "getPopupMenu", "runMenu", "export", "import", "setIsCalledByBatch"});
}

clsPivotStart::~clsPivotStart() { modExcel::closeWorkbook(); }

bool clsPivotStart::loadObject(const std::string& propertyFile, int32_t nInput, Variant& inputFile, Variant& inputDsp,
                               int32_t nOutput, Variant& outputFile, Variant& outputDsp, const std::string& ifoFile) {
  runIsSucc = false;
  if (!Module1::readPropertyFile(propertyFile)) return false;
  if (!bindNodeIO(nInput, inputFile, inputDsp, nOutput, outputFile, outputDsp, "Sheet-Bridge")) return false;
  nodeIO.infoFile = ifoFile;
  PivotForm* form = ensurePivotForm();
  if (!form) return false;
  form->setCaption("Excelピボットテーブル作成");
  return form->loadObject();
}

bool clsPivotStart::run() {
  running = true;
  bool result = false;
  try {
    PivotForm* form = ensurePivotForm();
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
  if (auto form = pivotForm) form->showModal();
  running = false;
}

void clsPivotStart::startApp() {
  ensurePivotForm();
  if (auto form = pivotForm) form->showModal();
}

void clsPivotStart::endApp() {
  if (!pivotForm) return;
  pivotForm->unload();
  pivotForm.reset();
}

bool clsPivotStart::getResult(Variant& dsp) {
  dsp = Variant(automation::makeArray(std::vector<int32_t>{0}));
  if (pivotCancelled) return false;
  return runIsSucc;
}

}  // namespace sheetbridge
