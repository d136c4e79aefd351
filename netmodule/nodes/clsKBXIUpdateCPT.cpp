/*
 * Updates the probability tables of an existing network from a data table, in one of three ways:
 * by hand in the editor, from complete data, or by EM for incomplete data. The first entry of the
 * info file selects the way, and Show can change it through the dialog. Both data-driven ways pass
 * through prepareTable, which fits the table to the network, and the new network goes to
 * updatedModel, from which Run writes the output tables. Run keeps a caught exception in
 * runError_, so that Show can display it while a direct call just gets false.
 */
#include "netmodule/nodes/clsKBXIUpdateCPT.h"

#include <cstdlib>
#include <filesystem>

#include "bnengine/com/Network.h"
#include "model/InfoReaderAutomation.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/nodes/EmSettingsFile.h"
#include "netmodule/nodes/HostMessages.h"
#include "netmodule/nodes/LearningModel.h"
#include "netmodule/nodes/UpdateCptDialog.h"
#include "netmodule/nodes/clsKBXILearning.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "netmodule/windows/clsCVProApp.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"
#include "platform/FailureLog.h"
#include "platform/ScopeGuard.h"

namespace netnodes {

using automation::Args;
using automation::Variant;
namespace kbx = cvmodule::modKBXUtil;
using cvmodule::modUtility::fileExists;
using cvmodule::modUtility::removeExtension;
using cvmodule::modUtility::replaceQdtExtension;
using cvmodule::toolbox::removeFile;

namespace {

constexpr const char* kUpdateCptCaption = "ベイジアンネットCPT更新";
constexpr const char* kUpdateCptInfoFunction = "Model:CVModule.clsKBXIUpdateCPT";
constexpr const char* kCompleteStep = "CPT 更新";
constexpr const char* kEmStep = "不完全データによる CPT 更新";
constexpr const char* kCompleteFailed = "CPT更新に失敗しました";
constexpr const char* kEmFailed = "不完全データによる CPT 更新 に失敗しました";
constexpr int16_t kUpdateCptEditorMode = 1001;

}  // namespace

clsKBXIUpdateCPT::clsKBXIUpdateCPT()
    : EditorNodeObject({3000, "cvpro-lrng32.ico", true, {"model", "table"}, {"result", "cpt"}}) {
  // Only the property file, the two file arrays and the info file are read from the eight
  // arguments, at positions 0, 2, 5 and 7.
  method("loadObject", [this](Args& a) {
    return Variant(loadObject(a[0].toString(), a[2], a[5], a[7].toString()));
  }, {"propertyFile", "nInput", "inputFiles", "inputHandles", "nOutput", "outputFiles", "outputHandles", "infoFile"});
}

clsKBXIUpdateCPT::~clsKBXIUpdateCPT() = default;

// Needs the reader that loadObject puts into g_infoReader. An unreadable file, an unknown kind or
// an exception all end in the plain CPT update. The kind "cpt update" that Show writes has no test
// of its own and reaches the same final return.
int32_t clsKBXIUpdateCPT::readUpdateMode(const std::string& infoFile) {
  try {
    const automation::ObjectPtr reader = cvmodule::g_infoReader;
    if (!automation::call(reader, "read_info_file", {Variant(infoFile)}).toBool()) return eStartTypeCPTUpdate;
    std::string kind = automation::call(reader, "get_full_content", {Variant(int32_t{0})}).toString();
    // Keeps the text before the first comma, so "edit,x" becomes "edit"; without a comma the whole
    // text remains.
    kind = kind.substr(0, kind.find(','));
    if (kind == "edit") return eStartTypeEdit;
    if (kind == "learning") return eStartTypeLearning;
    if (kind == "em algorithm") return eStartTypeEM;
  } catch (...) {
    platform::logCaught("reading the start type");
  }
  return eStartTypeCPTUpdate;
}

bool clsKBXIUpdateCPT::loadObject(const std::string& propertyFile, const Variant& inputFiles,
                                  const Variant& outputFiles, const std::string& infoFile) {
  try {
    cvmodule::g_infoReader = infoReaderAutomation::newReaderObject();
    cvmodule::modSingleton::getSystem().AppMode(kUpdateCptEditorMode);
    paths_.model = removeExtension(fileAt(inputFiles, 0)) + ".mod";
    kbx::replaceByIfoMod(paths_.model);
    // The table keeps its extension here; only the CSV name is derived, so "ev.qdt" gives
    // "ev.csv".
    paths_.table = fileAt(inputFiles, 1);
    paths_.tableCsv = removeExtension(paths_.table) + ".csv";
    infoFile_ = infoFile;
    propertyFile_ = propertyFile;
    if (fileExists(infoFile)) {
      std::vector<std::string> values;
      kbx::readInfoValues(infoFile, {"runmodel"}, values, "=");
      // A runmodel entry takes precedence over the model path derived from the first input.
      if (!values[0].empty()) paths_.model = values[0];
    }
    if (paths_.model.empty() || !fileExists(paths_.model))
      cvmodule::modCVError::raiseAppError(1, "モデルが存在しません", "");
    // Comes after the reader has been created above, because readUpdateMode calls it.
    startType_ = readUpdateMode(infoFile);
    if (!kbx::readNodePropertyFile(propertyFile, cvmodule::g_sysInfo)) return false;
    // Only the ".qdt" extension of the output paths changes.
    paths_.result = fileAt(outputFiles, 0);
    paths_.resultCsv = replaceQdtExtension(paths_.result, ".csv");
    paths_.cpt = fileAt(outputFiles, 1);
    paths_.cptCsv = replaceQdtExtension(paths_.cpt, ".csv");
    // The updated network gets its own file beside the result table: "r.qdt" leads to "r.mod".
    paths_.updatedModel = replaceQdtExtension(paths_.result, ".mod");
    cvmodule::modSingleton::getSystem().Init(cvmodule::g_sysInfo.systemRoot, cvmodule::g_sysInfo.systemUserRoot);
    if (!kbx::checkInputColumns(paths_.table, paths_.model, cvmodule::g_sysInfo)) {
      // Failures of loading go to the host's message window; the null pointer says that no
      // exception was caught.
      printFailureToHost(nullptr);
      return false;
    }
    makeApp();
    nameHelpFile();
    return true;
  } catch (...) {
    printFailureToHost(std::current_exception());
    return false;
  }
}

void clsKBXIUpdateCPT::Show() {
  // Read again because an earlier Show may have rewritten the info file since loadObject.
  startType_ = readUpdateMode(infoFile_);
  kbx::convertTableFile(cvmodule::g_sysInfo, paths_.table, paths_.tableCsv);
  // The dialog lives only for this call, so whatever Run needs from it must first reach startType_
  // or the info file.
  std::unique_ptr<UpdateCptDialog> dialog = makeUpdateCptDialog();
  if (!dialog) throw automation::Error(automation::kCannotCreate, "the CPT-update dialog is not available");
  dialog->loadFile(paths_.tableCsv, paths_.updatedModel, infoFile_, paths_.model, startType_);
  dialog->showModal();
  if (cvmodule::g_isUpdateDlgCanceled) {
    // Makes getResult answer false even though the result file of an earlier run may exist.
    cvmodule::g_resultInvalid = true;
    return;
  }
  startType_ = dialog->startType();
  // The info file is rewritten only for the two data-driven updates. For EM this must happen
  // before Run, since updateByEm reads the dialog's values back from it. The dialog leaves out its
  // section line there, as rewriteInfoFile has already written the header.
  if (startType_ == eStartTypeCPTUpdate)
    rewriteInfoFile(infoFile_, "cpt update", kUpdateCptInfoFunction, kUpdateCptCaption, [](int16_t) {});
  else if (startType_ == eStartTypeEM)
    rewriteInfoFile(infoFile_, "em algorithm", kUpdateCptInfoFunction, kUpdateCptCaption,
                    [&dialog](int16_t fileNo) { dialog->makeInfoFile(fileNo, false); });
  // A failure with neither a stored exception nor a pending description brings up no message box.
  if (!Run() && (runError_ || !cvmodule::modCVError::lastDescription().empty()))
    cvmodule::modCVError::showErrInfo(runError_);
}

bool clsKBXIUpdateCPT::Run() {
  runError_ = nullptr;
  try {
    // Nothing to run on before a successful loadObject.
    if (!app()) throw automation::Error(automation::kObjectRequired, "Object required");
    bool updated = false;
    switch (startType_) {
      case eStartTypeEdit:
        // Set before the editor starts, in contrast to the learning node, whose Run clears the
        // same flag.
        cvmodule::g_isStructureFixed = true;
        app()->StartAppFromFile(paths_.updatedModel, paths_.table, paths_.result, paths_.cpt, propertyFile_,
                                kUpdateCptEditorMode);
        updated = true;
        break;
      case eStartTypeCPTUpdate:
        // A failed update returns before the tables are written, so they are not rebuilt from a
        // model that was not updated.
        if (!updateFromCompleteData()) return false;
        updated = true;
        break;
      case eStartTypeEM:
        if (!updateByEm()) return false;
        updated = true;
        break;
      default:
        break;
    }
    const ModelTables tables{paths_.result, paths_.resultCsv, paths_.cpt, paths_.cptCsv};
    // The tables are written first and the flag tested second, so a start type without a case
    // above still gets its tables from the model file but yields false.
    return writeModelTables(paths_.updatedModel, tables) && updated;
  } catch (...) {
    runError_ = std::current_exception();
    return false;
  }
}

// Works in two stages: the table is discretized into transe with the network's own node ranges,
// then the columns the table lacks are added and the outcome goes to revise. The second stage
// reads the first one's file, so it is skipped when discretizing fails.
bool clsKBXIUpdateCPT::prepareTable(const std::string& transe, const std::string& revise) {
  // Show has normally made the CSV already; a direct Run may find none.
  if (!fileExists(paths_.tableCsv)) kbx::convertTableFile(cvmodule::g_sysInfo, paths_.table, paths_.tableCsv);
  auto network = cvmodule::modSingleton::getSystem().LoadNetFile(paths_.model, 0);
  cvmodule::g_rangeTable = kbx::getNodeRanges(*network);
  return kbx::discretizeTable(paths_.table, transe, cvmodule::g_sysInfo, cvmodule::g_rangeTable) &&
         kbx::addMissingColumns(transe, *network, cvmodule::g_sysInfo, revise);
}

bool clsKBXIUpdateCPT::updateFromCompleteData() {
  const std::string base = removeExtension(paths_.table);
  // Both work files lie beside the table: "ev.qdt" gives "ev.transe.qdt" and "ev.revise.csv".
  const std::string transe = base + ".transe.qdt", revise = base + ".revise.csv";
  // The work files go when the step ends, whatever its outcome.
  const auto removeWork = platform::onScopeExit([&] {
    removeFile(transe);
    removeFile(revise);
  });
  printStepStart(kCompleteStep);
  if (!prepareTable(transe, revise)) return false;
  // A return value of 0 means success.
  const bool updated = app()->UpdateCPT(paths_.model, revise, paths_.updatedModel) == 0;
  if (updated) printStepEnd(kCompleteStep);
  else printToHost(kCompleteFailed);
  return updated;
}

bool clsKBXIUpdateCPT::updateByEm() {
  const std::string base = removeExtension(paths_.table);
  const std::string transe = base + ".transe.qdt", revise = base + ".revise.csv";
  const std::string settings = removeExtension(paths_.tableCsv) + ".em.ifo";
  // Declared ahead of the guard, which reads it by reference when the scope ends; declared later
  // it would be out of the guard's reach.
  bool updated = false;
  // The work files go when the step ends, whatever its outcome; the updated
  // model too unless the update succeeded.
  const auto removeWork = platform::onScopeExit([&, updatedModel = paths_.updatedModel] {
    for (const std::string* f : {&transe, &revise, &settings}) removeFile(*f);
    if (!updated) removeFile(updatedModel);
  });
  printStepStart(kEmStep);
  // Changes the environment of the whole process, replacing an existing value, and is not undone
  // afterwards. On failure the update is skipped and the failure line at the end is still printed.
  if (::setenv("ROOTDIR", cvmodule::g_sysInfo.systemUserRoot.c_str(), 1) != 0) {
    platform::msgBox("環境変数の設定に失敗しました", platform::vbOKOnly, cvmodule::modCVError::kTitle);
  } else {
    if (!prepareTable(transe, revise)) return false;
    const automation::ObjectPtr reader = cvmodule::g_infoReader;
    // The user's settings are loaded, then the three file entries are replaced in the reader's
    // content, so the work files and the updated model take the place of the stored names. This
    // has to be done before the settings file is made.
    automation::call(reader, "read_info_file", {Variant(infoFile_)});
    automation::call(reader, "replace_content", {Variant("input file"), Variant(revise)});
    automation::call(reader, "replace_content", {Variant("output file"), Variant(paths_.updatedModel)});
    automation::call(reader, "replace_content", {Variant("model file"), Variant(paths_.model)});
    // A settings file that could not be written fails the update.
    if (makeEMInfoFile(settings)) {
      // UpdateEM is given this copy as its model argument. Overwriting is allowed because an
      // earlier run may have left a file of that name.
      std::filesystem::copy_file(paths_.model, paths_.updatedModel,
                                 std::filesystem::copy_options::overwrite_existing);
      // Only a return value of 0 sets the flag; otherwise the guard deletes the copy, which would
      // look like an updated model.
      updated = app()->UpdateEM(paths_.table, settings, paths_.updatedModel,
                                cvmodule::g_sysInfo.systemCmd + "/Lernix.dll") == 0;
    }
  }
  if (updated) printStepEnd(kEmStep);
  else printToHost(kEmFailed);
  return updated;
}

automation::ObjectPtr newKBXIUpdateCPTObject() { return std::make_shared<clsKBXIUpdateCPT>(); }

}  // namespace netnodes
