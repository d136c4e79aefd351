/*
 * Learns a network from the input table, or builds one from chosen columns, and then either writes
 * the result tables or opens the editor on the model. loadObject derives the file names and reads
 * the column kinds, which Run later passes on in a LearningJob. Show stores the dialog's choices
 * in selection_ and the info file before calling Run, because Run reads its settings back from
 * that file. startType_ picks the branch in Run, and showEditor_ decides who produces the tables.
 * Run reports its failures to the host, while errors in Show itself reach the caller.
 */
#include "netmodule/nodes/clsKBXILearning.h"

#include "bnengine/com/Network.h"
#include "bnengine/com/ParamLearning.h"
#include "model/InfoReaderAutomation.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/nodes/HostMessages.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "netmodule/windows/clsCVProApp.h"
#include "platform/automation/Automation.h"

namespace netnodes {

using automation::Args;
using automation::Variant;
namespace kbx = cvmodule::modKBXUtil;
using cvmodule::modUtility::fileExists;
using cvmodule::modUtility::replaceQdtExtension;

namespace {
constexpr const char* kCaption = "ベイジアンネット構築";
constexpr const char* kInfoFunction = "Model:CVModule.clsKBXILearning";
constexpr int kMsgInputCount = 147;  // "入力データの数は 0 または 1 である必要があります"
constexpr int16_t kNodeEditorMode = 1001;
}  // namespace

clsKBXILearning::clsKBXILearning()
    : EditorNodeObject({2000, "cvpro-lrng32.ico", false, {"table"}, {"result", "cpt"}}) {
  method("loadObject", [this](Args& a) {
    return Variant(loadObject(a[0].toString(), a[1].toLong(), a[2], a[5], a[7].toString()));
  }, {"propertyfile", "nInput", "inputFile", "inputDsp", "nOutput", "outputFile", "outputDsp", "ifoFile"});
  // The workbench tells the captions of the input nodes: the learned
  // network is named after the data node.
  method("setInputCaptionName", [this](Args& a) {
    // Accepts an array of captions or a single string; from an array only the first is taken, as
    // the node has at most one input.
    dataCaption_ = a[1].isArray() ? fileAt(a[1], 0) : a[1].toString();
    return Variant();
  }, {"nIn", "captions"});
}

clsKBXILearning::~clsKBXILearning() = default;

bool clsKBXILearning::loadObject(const std::string& propertyfile, int32_t nInput, const Variant& inputFile,
                                 const Variant& outputFile, const std::string& ifoFile) {
  try {
    cvmodule::g_infoReader = infoReaderAutomation::newReaderObject();
    cvmodule::modSingleton::getSystem().AppMode(kNodeEditorMode);
    if (nInput > 1) cvmodule::modCVError::raiseAppError(2, cvmodule::loadResString(kMsgInputCount), "");
    // No input is allowed: with nInput 0 both the table name and its CSV name stay empty.
    inputFile_ = nInput < 1 ? std::string() : fileAt(inputFile, 0);
    inputCsv_ = inputFile_.empty() ? std::string() : cvmodule::modUtility::removeExtension(inputFile_) + ".csv";
    resultFile_ = fileAt(outputFile, 0);
    resultCsv_ = replaceQdtExtension(resultFile_, ".csv");
    cptFile_ = fileAt(outputFile, 1);
    cptCsv_ = replaceQdtExtension(cptFile_, ".csv");
    // The model lies beside the result table: "out.qdt" gives "out.csv" for the text copy and
    // "out.mod" for the model.
    modelFile_ = replaceQdtExtension(resultFile_, ".mod");
    ifoFile_ = ifoFile;
    propertyFile_ = propertyfile;
    // Set on each load, so an edit choice from an earlier Show does not carry over to the newly
    // loaded files.
    startType_ = eStartTypeLearning;
    kbx::replaceByIfoMod(modelFile_);
    // From here on the steps use g_sysInfo, so the property file has to be read first. A failure
    // returns false with no message.
    if (!kbx::readNodePropertyFile(propertyfile, cvmodule::g_sysInfo)) return false;
    checkTempInfoFile("learning", ifoFile_);
    // Emptied first so that no columns of a previously loaded table remain beside the new ones.
    inputColumns_.clear();
    inputColumnKinds_.clear();
    if (!kbx::getColumnKinds(inputFile_, cvmodule::g_sysInfo, inputColumns_, inputColumnKinds_)) {
      // The runner's failure, when there was one, is the pending error.
      cvmodule::modCVError::showErrInfo(nullptr);
      return false;
    }
    cvmodule::modSingleton::getSystem().Init(cvmodule::g_sysInfo.systemRoot, cvmodule::g_sysInfo.systemUserRoot);
    makeApp();
    nameHelpFile();
    return true;
  } catch (...) {
    cvmodule::modCVError::showErrInfo(std::current_exception());
    return false;
  }
}

// Show allows a missing info file and then reads the older form with an empty name; Run does not,
// and goes straight to the version check. That check picks the reader for the current or the older
// form. Both readers are also given selection_, so it belongs to the same settings as the returned
// parameters.
std::shared_ptr<cvapi::CParamLearning> clsKBXILearning::readSettings(bool settingsWithoutFile) {
  if (settingsWithoutFile && !fileExists(ifoFile_)) return readOldLearningInfo("", selection_);
  if (kbx::checkInfoFileVersion("learning", ifoFile_)) return readLearningInfo(ifoFile_, selection_);
  return readOldLearningInfo(ifoFile_, selection_);
}

void clsKBXILearning::Show() {
  auto params = readSettings(true);
  kbx::convertTableFile(cvmodule::g_sysInfo, inputFile_, inputCsv_);
  // A new dialog replaces the one from an earlier Show, and the member keeps it alive for Run. A
  // null means none could be made.
  learningDialog_ = makeLearningDialog();
  if (!learningDialog_)
    throw automation::Error(automation::kCannotCreate, "the structure-learning dialog is not available");
  learningDialog_->setDividMethod(selection_.divisionMethod);
  learningDialog_->Init(inputFile_, propertyFile_, selection_.nodeDivisions, params);
  learningDialog_->showModal();
  if (!learningDialog_->OnOK()) {
    cvmodule::g_resultInvalid = true;
    return;
  }
  // Taken over before the range table and the info file are made, since both are built from
  // selection_.
  selection_.nodeDivisions = learningDialog_->getSelNodesDivids();
  selection_.divisionMethod = learningDialog_->DividMethod();
  cvmodule::g_rangeTable = makeRangeTable(inputFile_, selection_);
  if (learningDialog_->startType() == eStartTypeEdit) startType_ = eStartTypeEdit;

  auto chosen = learningDialog_->LearningParam();
  // The dialog may return no parameters; the ones it was opened with are then written.
  if (!chosen) chosen = params;
  rewriteInfoFile(ifoFile_, "learning", kInfoFunction, kCaption,
                  [&](int16_t fileNo) { writeLearningInfo(*chosen, selection_, fileNo); });

  // Stays set for later runs of this object, so they open the editor too instead of writing the
  // tables directly.
  showEditor_ = true;
  // The message box appears only if an error description is pending.
  if (!Run() && !cvmodule::modCVError::lastDescription().empty()) cvmodule::modCVError::showErrInfo(nullptr);
}

bool clsKBXILearning::Run() {
  try {
    auto params = readSettings(false);
    cvmodule::g_isStructureFixed = false;
    switch (startType_) {
      case eStartTypeEdit:
      case eStartTypeEditNew: {
        // The column choice exists only in the dialog, so these start types cannot run without a
        // preceding Show.
        if (!learningDialog_) throw automation::Error(automation::kObjectRequired, "Object required");
        auto chosen = learningDialog_->LearningParam();
        buildModelFromSelection(chosen ? *chosen : *params, learningDialog_->getSelNodes(), modelFile_);
        if (showEditor_) startEditor();
        return true;
      }
      case eStartTypeLearning: {
        // The job starts with the parameters read from the info file; a dialog's own parameters
        // replace them below when it has some.
        LearningJob job{inputFile_, modelFile_, selection_, inputColumns_, inputColumnKinds_, params, false,
                        dataCaption_};
        if (learningDialog_) {
          job.fromDialog = true;
          if (auto chosen = learningDialog_->LearningParam()) job.params = chosen;
        }
        if (!learnModel(job)) {
          printFailureToHost();
          return false;
        }
        if (showEditor_) {
          // The editor is given the result and cpt paths, so this branch does not call
          // writeOutputs.
          startEditor();
          return true;
        }
        if (writeOutputs()) return true;
        printFailureToHost();
        return false;
      }
      default:
        return true;
    }
  } catch (...) {
    // Exceptions become a line in the host's message window and a false result, so Run does not
    // throw them on to the workbench.
    printFailureToHost(std::current_exception());
    return false;
  }
}

bool clsKBXILearning::writeOutputs() {
  return writeModelTables(modelFile_, {resultFile_, resultCsv_, cptFile_, cptCsv_});
}

void clsKBXILearning::startEditor() {
  // Relies on the application object that makeApp creates near the end of loadObject.
  app()->StartAppFromFile(modelFile_, inputFile_, resultFile_, cptFile_, propertyFile_, kNodeEditorMode);
}

automation::ObjectPtr newKBXILearningObject() { return std::make_shared<clsKBXILearning>(); }

}  // namespace netnodes
