#pragma once
// The module's automation entry (ProgID "CVModule.clsCVProApp"): opens the
// network editor (the main window) and runs the batch jobs without a window.
// Node objects of the same process keep one and follow its two signals to
// know when the editor is open; clients of other processes reach it by
// ProgID (newCVProAppObject) and call its members late-bound.
//
// The editor is opened once per machine at a time: StartApp holds the
// platform instance lock "CVModule" while its window is open, so processes
// that only run batch jobs never count as a running editor.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/Object.h"
#include "platform/automation/Variant.h"

namespace cvmodule {

class frmMain;

// What the model-construction wizard hands back on Finish: the data file
// (another one when the user had to choose again) and the learning
// parameter object the user confirmed.
struct ModelWizardChoice {
  std::string dataFile;
  automation::ObjectPtr param;
};
// The model-construction wizard as LearningStructure shows it: given the
// data file, the user's choice, or nullopt when the user cancelled.
using ModelWizard = std::function<std::optional<ModelWizardChoice>(const std::string& dataFile)>;
// Installed by the wizard's form; without one a wizard request fails.
void setModelWizard(ModelWizard wizard);

// The name of the instance lock held while an editor is open.
inline constexpr const char* kEditorLockName = "CVModule";

class clsCVProApp : public QObject {
  Q_OBJECT
 public:
  explicit clsCVProApp(QObject* parent = nullptr);
  ~clsCVProApp() override;

  // Opens the editor in the start mode (1000 alone, 1001 for the learning
  // or CPT-update node, 1002 for the inference node) and returns at once.
  // Another process with an editor open (message 150) or a mode out of range
  // (message 151) is shown through the error display, and no window opens.
  // Mode 1000 names "<program folder>/CVPRO.HLP" as the help file.
  void StartApp(const std::string& inpQDTFile, const std::string& outdataFile, const std::string& outCPTFile,
                const std::string& propertyfile, int16_t AppMode);
  // Loads the network file (XMLBIF 0.3) as a project, then StartApp; a load
  // that fails is shown and opens no window.
  void StartAppFromFile(const std::string& networkFile, const std::string& inpQDTFile,
                        const std::string& outdataFile, const std::string& outCPTFile,
                        const std::string& propertyfile, int16_t AppMode);
  // Closes the editor through its exit question; nothing once it is closed.
  void ExitApp();

  // 0 success, -1 failure.  With Param null and withWizard, the wizard gives
  // the parameters and the data file; cancelled there: 0 and nothing learned.
  int32_t LearningStructure(const std::string& DataFile, const std::string& OutFile,
                            const automation::ObjectPtr& Param = nullptr, bool withWizard = false);
  int32_t ExecuteInference(const std::string& NetFile, const std::string& EvdFile, const std::string& BELFile,
                           const std::string& MAPFile, const automation::Variant& HdnExpr, int32_t AlgoType,
                           const automation::Variant& AlgoParam);
  // The inference settings dialog first; cancelled: 0 and nothing written.
  int32_t ExecuteInferenceWithDlg(const std::string& NetFile, const std::string& EvdFile,
                                  const std::string& BELFile, const std::string& MAPFile);
  int32_t UpdateCPT(const std::string& netf, const std::string& DataF, const std::string& outf);
  int32_t UpdateEM(const std::string& DataF, const std::string& infof, const std::string& outf,
                   const std::string& dllf);

  // The editor's window while it is open, else null.
  frmMain* mainForm() const;

 signals:
  // The editor has finished loading.
  void OnAppStart();
  // The editor has been unloaded.
  void OnAppEnd();

 private:
  void m_frmMain_OnFormStart();
  void m_frmMain_OnFormExit();

  QPointer<frmMain> m_frmMain;
};

// The automation object of a new clsCVProApp, as created by ProgID.
automation::ObjectPtr newCVProAppObject();

}  // namespace cvmodule
