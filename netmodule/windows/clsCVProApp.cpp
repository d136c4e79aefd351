/*
 * Opens and closes the main network window and offers this, together with the batch operations, as
 * an automation object. StartApp takes an instance lock, creates the window and passes its start
 * and exit on as signals; StartAppFromFile first loads a project through the command queue. The
 * editors open in the process share one count, and the lock is given up when it falls to zero. The
 * batch calls go to cvproBatch, in two cases after a wizard or a dialog has gathered the
 * parameters.
 */
#include "netmodule/windows/clsCVProApp.h"

#include <memory>

#include "netmodule/commands/clsProjectFileCmds.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/options/AppHelpFile.h"
#include "netmodule/options/frmInferenceDlg.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/windows/CVProBatch.h"
#include "netmodule/windows/frmMain.h"
#include "platform/Instance.h"
#include "platform/Paths.h"
#include "platform/automation/Dispatch.h"

namespace cvmodule {
namespace {

constexpr int kMsgAlreadyRunning = 150;  // "corvane module GUI は既に起動されています"
constexpr int32_t kAppXmlBif = 0;

// A static inside the function is built on first use, so setting the wizard does not depend on the
// order in which other static objects are initialised.
ModelWizard& modelWizard() {
  static ModelWizard wizard;
  return wizard;
}

// Editors open in this process; the instance lock is held while any is.
int& openEditors() {
  static int count = 0;
  return count;
}

void releaseEditor() {
  // With two editors open, the first call brings the count to 1 and keeps the lock, and the second
  // brings it to 0 and releases it. A call at zero does nothing.
  if (openEditors() > 0 && --openEditors() == 0) platform::releaseInstance(kEditorLockName);
}

}  // namespace

// Has to be called before LearningStructure is asked to use the wizard, which otherwise returns
// -1.
void setModelWizard(ModelWizard wizard) { modelWizard() = std::move(wizard); }

clsCVProApp::clsCVProApp(QObject* parent) : QObject(parent) {}

clsCVProApp::~clsCVProApp() {
  // Cuts only the signals to this object. The window stays open, and its own exit handler, which
  // has the window as its context, still gives back its share of the lock.
  if (m_frmMain) disconnect(m_frmMain, nullptr, this, nullptr);
}

void clsCVProApp::StartApp(const std::string& inpQDTFile, const std::string& outdataFile,
                           const std::string& outCPTFile, const std::string& propertyfile, int16_t AppMode) {
  bool counted = false;
  frmMain* form = nullptr;
  try {
    // A refusal leaves from here before the count is raised, so there is no share of the lock to
    // give back.
    if (!platform::holdInstance(kEditorLockName))
      modCVError::raiseAppError(2, loadResString(kMsgAlreadyRunning), "");
    ++openEditors();
    counted = true;
    if (AppMode == 1000) appHelpFile() = platform::programFolder() + "/CVPRO.HLP";
    clsSystem& system = modSingleton::getSystem();
    system.AppMode(AppMode);

    form = new frmMain;
    // A later StartApp replaces this reference, so mainForm and ExitApp reach only the window
    // opened last.
    m_frmMain = form;
    // The signals are connected before load() and show(), since one emitted during those calls
    // reaches only the connections already made.
    connect(form, &frmMain::OnFormStart, this, &clsCVProApp::m_frmMain_OnFormStart);
    connect(form, &frmMain::OnFormExit, this, &clsCVProApp::m_frmMain_OnFormExit);
    // The window holds its count of the lock until it is unloaded.
    connect(form, &frmMain::OnFormExit, form, [] { releaseEditor(); });
    counted = false;
    form->setOwner(&system);
    form->setInputQDTFile(inpQDTFile);
    form->setOutFile(outdataFile);
    form->setCptFile(outCPTFile);
    form->setPropertyfile(propertyfile);
    form->load();
    form->show();
  } catch (...) {
    if (form && !form->isVisible()) {
      delete form;
      releaseEditor();
    }
    if (counted) releaseEditor();
    modCVError::showErrInfo(std::current_exception());
  }
}

void clsCVProApp::StartAppFromFile(const std::string& networkFile, const std::string& inpQDTFile,
                                   const std::string& outdataFile, const std::string& outCPTFile,
                                   const std::string& propertyfile, int16_t AppMode) {
  // The project is loaded before any window exists; if that fails, the error is shown and no
  // window is opened.
  try {
    auto load = std::make_shared<clsLoadProjectCmd>();
    load->SetArg(networkFile, kAppXmlBif);
    modSingleton::getSystem().AddCommand(load);
  } catch (...) {
    modCVError::showErrInfo(std::current_exception());
    return;
  }
  StartApp(inpQDTFile, outdataFile, outCPTFile, propertyfile, AppMode);
}

frmMain* clsCVProApp::mainForm() const { return m_frmMain.data(); }

void clsCVProApp::ExitApp() {
  // This is a request that the window may turn down; OnAppEnd follows only from the window's exit
  // signal.
  if (m_frmMain) m_frmMain->close();
}

void clsCVProApp::m_frmMain_OnFormStart() { emit OnAppStart(); }

void clsCVProApp::m_frmMain_OnFormExit() {
  // The unloaded window goes away; ExitApp has nothing left to close.
  m_frmMain.clear();
  emit OnAppEnd();
}

// The wizard is asked only when Param is null and withWizard is set; otherwise the arguments go to
// the batch call as given. A wizard that returns no choice ends the call with 0. One that is not
// set or throws gives -1, with the error saved instead of shown.
int32_t clsCVProApp::LearningStructure(const std::string& DataFile, const std::string& OutFile,
                                       const automation::ObjectPtr& Param, bool withWizard) {
  automation::ObjectPtr param = Param;
  std::string dataFile = DataFile;
  if (!param && withWizard) {
    if (!modelWizard()) {
      modCVError::saveErrInfo(
          std::make_exception_ptr(automation::Error(automation::kObjectRequired, "Object required")));
      return -1;
    }
    std::optional<ModelWizardChoice> chosen;
    try {
      chosen = modelWizard()(DataFile);
    } catch (...) {
      modCVError::saveErrInfo(std::current_exception());
      return -1;
    }
    if (!chosen) return 0;
    param = chosen->param;
    // An empty name from the wizard keeps the caller's data file.
    if (!chosen->dataFile.empty()) dataFile = chosen->dataFile;
  }
  return cvproBatch::LearningStructure(dataFile, OutFile, param);
}

int32_t clsCVProApp::ExecuteInference(const std::string& NetFile, const std::string& EvdFile,
                                      const std::string& BELFile, const std::string& MAPFile,
                                      const automation::Variant& HdnExpr, int32_t AlgoType,
                                      const automation::Variant& AlgoParam) {
  return cvproBatch::ExecuteInference(NetFile, EvdFile, BELFile, MAPFile, HdnExpr, AlgoType, AlgoParam);
}

int32_t clsCVProApp::ExecuteInferenceWithDlg(const std::string& NetFile, const std::string& EvdFile,
                                             const std::string& BELFile, const std::string& MAPFile) {
  try {
    frmInferenceDlg dlg;
    dlg.setEvidenceFile(EvdFile);
    dlg.showModal();
    if (!dlg.OnOK()) return 0;
    const automation::Variant hidden(automation::makeArray(dlg.HiddenExpr()));
    // Any non-zero result becomes -1. A result of 0 means either that the batch call returned 0 or
    // that the dialog was left without OK.
    return ExecuteInference(NetFile, EvdFile, BELFile, MAPFile, hidden, dlg.AlgoType(), dlg.AlgoParam()) != 0
               ? -1
               : 0;
  } catch (...) {
    return -1;
  }
}

int32_t clsCVProApp::UpdateCPT(const std::string& netf, const std::string& DataF, const std::string& outf) {
  return cvproBatch::UpdateCPT(netf, DataF, outf);
}

int32_t clsCVProApp::UpdateEM(const std::string& DataF, const std::string& infof, const std::string& outf,
                              const std::string& dllf) {
  return cvproBatch::UpdateEM(DataF, infof, outf, dllf);
}

// ---- the automation object

namespace {

// Publishes the methods of clsCVProApp by name. Each handler converts the variants it is passed
// and wraps the result; the names listed after a handler belong to its arguments by position, so
// they must keep the order of the indexes it reads. The handlers hold a pointer to this object and
// must not outlive it.
class CVProAppObject : public automation::Dispatch {
 public:
  CVProAppObject() {
    using automation::Args;
    using automation::Variant;
    // The handlers copy this helper, because they run after the constructor's local variables are
    // gone.
    const auto text = [](const Args& a, size_t i) { return a[i].toString(); };
    method("StartApp", [this, text](Args& a) {
      app_.StartApp(text(a, 0), text(a, 1), text(a, 2), text(a, 3), a[4].toInt());
      return Variant();
    }, {"inpQDTFile", "outdataFile", "outCPTFile", "propertyfile", "AppMode"});
    method("StartAppFromFile", [this, text](Args& a) {
      app_.StartAppFromFile(text(a, 0), text(a, 1), text(a, 2), text(a, 3), text(a, 4), a[5].toInt());
      return Variant();
    }, {"networkFile", "inpQDTFile", "outdataFile", "outCPTFile", "propertyfile", "AppMode"});
    method("ExitApp", [this](Args&) {
      app_.ExitApp();
      return Variant();
    });
    method("LearningStructure", [this, text](Args& a) {
      return Variant(app_.LearningStructure(text(a, 0), text(a, 1), a[2].toObject(), a[3].toBool()));
    }, {"DataFile", "OutFile", "Param", "withWizard"});
    method("ExecuteInference", [this, text](Args& a) {
      // An AlgoType left empty is passed on as -1; HdnExpr and AlgoParam go through as variants,
      // unconverted.
      const int32_t algo = a[5].isEmpty() ? -1 : a[5].toLong();
      return Variant(app_.ExecuteInference(text(a, 0), text(a, 1), text(a, 2), text(a, 3), a[4], algo, a[6]));
    }, {"NetFile", "EvdFile", "BELFile", "MAPFile", "HdnExpr", "AlgoType", "AlgoParam"});
    method("ExecuteInferenceWithDlg", [this, text](Args& a) {
      return Variant(app_.ExecuteInferenceWithDlg(text(a, 0), text(a, 1), text(a, 2), text(a, 3)));
    }, {"NetFile", "EvdFile", "BELFile", "MAPFile"});
    method("UpdateCPT", [this, text](Args& a) {
      return Variant(app_.UpdateCPT(text(a, 0), text(a, 1), text(a, 2)));
    }, {"netf", "DataF", "outf"});
    method("UpdateEM", [this, text](Args& a) {
      return Variant(app_.UpdateEM(text(a, 0), text(a, 1), text(a, 2), text(a, 3)));
    }, {"DataF", "infof", "outf", "dllf"});
  }

 private:
  // Destroyed with this object, which leaves a window it opened on the screen.
  clsCVProApp app_;
};

}  // namespace

// Each call creates an object with an application of its own, but all of them share the process's
// editor count and wizard.
automation::ObjectPtr newCVProAppObject() { return std::make_shared<CVProAppObject>(); }

}  // namespace cvmodule
