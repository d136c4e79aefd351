/*
 * Takes the inference node from its file arguments to the MAP and belief tables. loadObject
 * resolves and checks the paths and must succeed before Show or Run has anything to work on. Show
 * lets the user edit the settings, saves them to the info file and then calls Run, which can also
 * be called directly without a dialog. Exceptions in these three methods are caught and displayed,
 * and g_resultInvalid tells the inherited getResult whether the belief file counts.
 */
#include "netmodule/nodes/clsKBXIInference.h"

#include "model/InfoReaderAutomation.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/nodes/HostMessages.h"
#include "netmodule/nodes/InferenceNodeRun.h"
#include "netmodule/options/frmInferenceDlg.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/gui/modKBXUtilGui.h"
#include "netmodule/toolbox/NodeGlobals.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "netmodule/windows/CommandProgress.h"
#include "platform/automation/Automation.h"

namespace netnodes {

using automation::Args;
using automation::Variant;
namespace kbx = cvmodule::modKBXUtil;
using cvmodule::modUtility::removeExtension;

namespace {
constexpr const char* kInferenceStep = "確率推論";
constexpr const char* kInferenceCaption = "ベイジアンネット推論";
}  // namespace

clsKBXIInference::clsKBXIInference()
    : EditorNodeObject({5000, "cvpro-prpgt32.ico", true, {"model", "table"}, {"MAP", "Belief"}}) {
  kbx::installNormalizeQuestion();
  propertyPut("infoObject", [](const Variant& v) { cvmodule::g_infoReader = v.toObject(); });
  // Of the eight arguments only the property file, the two file arrays and the info file are used,
  // at positions 0, 2, 5 and 7.
  method("loadObject", [this](Args& a) {
    return Variant(loadObject(a[0].toString(), a[2], a[5], a[7].toString()));
  }, {"propertyFile", "nInput", "inputFiles", "inputHandles", "nOutput", "outputFiles", "outputHandles", "infoFile"});
}

clsKBXIInference::~clsKBXIInference() = default;

bool clsKBXIInference::loadObject(const std::string& propertyFile, const Variant& inputFiles,
                                  const Variant& outputFiles, const std::string& infoFile) {
  try {
    cvmodule::g_infoReader = infoReaderAutomation::newReaderObject();
    cvmodule::modSingleton::getSystem().AppMode(1002);
    // The model is looked for beside the first input under the same base name, so "net.qdt" leads
    // to "net.mod".
    paths_.model = removeExtension(fileAt(inputFiles, 0)) + ".mod";
    kbx::replaceByIfoMod(paths_.model);
    paths_.table = removeExtension(fileAt(inputFiles, 1)) + ".qdt";
    paths_.tableCsv = removeExtension(paths_.table) + ".csv";
    infoFile_ = infoFile;
    if (cvmodule::modUtility::fileExists(infoFile)) {
      std::vector<std::string> values;
      kbx::readInfoValues(infoFile, {"runmodel"}, values, "=");
      // A runmodel entry in the info file overrides the path derived from the input. This relies
      // on readInfoValues leaving one value for the one key asked for.
      if (!values[0].empty()) paths_.model = values[0];
    }
    if (paths_.model.empty() || !cvmodule::modUtility::fileExists(paths_.model))
      cvmodule::modCVError::raiseAppError(1, "モデルが存在しません", "");
    if (paths_.table.empty() || !cvmodule::modUtility::fileExists(paths_.table))
      cvmodule::modCVError::raiseAppError(1, "証拠状態ファイルが存在しません", "");
    // Must precede the conversion, Init and the column check, which all work with g_sysInfo. A
    // failure here returns false without a message from this method.
    if (!kbx::readNodePropertyFile(propertyFile, cvmodule::g_sysInfo)) return false;
    kbx::convertTableFile(cvmodule::g_sysInfo, paths_.table, paths_.tableCsv);
    paths_.map = fileAt(outputFiles, 0);
    paths_.mapCsv = removeExtension(paths_.map) + ".csv";
    paths_.belief = fileAt(outputFiles, 1);
    paths_.beliefCsv = removeExtension(paths_.belief) + ".csv";
    cvmodule::modSingleton::getSystem().Init(cvmodule::g_sysInfo.systemRoot, cvmodule::g_sysInfo.systemUserRoot);
    checkTempInfoFile("inference", infoFile);
    if (!kbx::checkInputColumns(paths_.table, paths_.model, cvmodule::g_sysInfo)) {
      // No exception is in flight here, so the null pointer asks for the error already pending.
      cvmodule::modCVError::showErrInfo(nullptr);
      return false;
    }
    makeApp();
    nameHelpFile();
    return true;
  } catch (...) {
    cvmodule::modCVError::showErrInfo(std::current_exception());
    return false;
  }
}

void clsKBXIInference::Show() {
  try {
    // The dialog is created once and kept, because Run reads the settings from it after it has
    // closed.
    if (!dialog_) dialog_ = std::make_unique<cvmodule::frmInferenceDlg>();
    dialog_->Init(paths_.tableCsv, cvmodule::modUtility::fileExists(infoFile_) ? infoFile_ : "");
    kbx::setTopMostWindow(dialog_.get(), true);
    dialog_->showModal();
    if (!dialog_->OnOK()) {
      // Without this, getResult would still report a belief file left by an earlier run.
      cvmodule::g_resultInvalid = true;
      return;
    }
    // Saved before the run, so that a later Run in an object without a dialog finds the same
    // settings in the info file.
    rewriteInfoFile(infoFile_, "inference", kInferenceProgId, kInferenceCaption,
                    [this](int16_t fileNo) { dialog_->WriteParam(fileNo); });
    Run();
  } catch (...) {
    cvmodule::modCVError::showErrInfo(std::current_exception());
  }
}

bool clsKBXIInference::Run() {
  try {
    // Cleared at the start and set again on every way out except success, so a failed run also
    // voids older tables.
    cvmodule::g_resultInvalid = false;
    printStepStart(kInferenceStep);
    InferenceSettings settings;
    // Once Show has created the dialog its values win; otherwise the settings come from the info
    // file.
    const bool withDialog = dialog_ != nullptr;
    if (withDialog) {
      settings.algoType = dialog_->AlgoType();
      settings.algoParam = dialog_->AlgoParam();
      settings.hidden = dialog_->HiddenExpr();
    } else {
      settings = readInferenceSettings(infoFile_);
    }
    InferencePaths paths{paths_.model, paths_.table, paths_.map, paths_.mapCsv, paths_.belief, paths_.beliefCsv};
    // The inference command shows its progress and Stop while it runs (the
    // process has no editor whose window would).
    cvmodule::CommandProgress progress;
    progress.follow(&cvmodule::modSingleton::getSystem());
    if (runInference(paths, settings, withDialog)) return true;
  } catch (...) {
    cvmodule::modCVError::showErrInfo(std::current_exception());
  }
  // The result tables of an earlier run are not this run's result.
  cvmodule::g_resultInvalid = true;
  return false;
}

automation::ObjectPtr newKBXIInferenceObject() { return std::make_shared<clsKBXIInference>(); }

}  // namespace netnodes
