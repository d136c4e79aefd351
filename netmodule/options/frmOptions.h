#pragma once
// The options dialog: five tabs (system, project, inference, learning,
// misc), each handed to its option page, which fills, checks and writes
// the settings file.
#include <QDialog>

namespace cvmodule {

class CommonDialog;
class clsInferenceOptions;
class clsLearningOptions;
class clsMiscOptions;
class clsProjectOptions;
class clsSysOptions;

class frmOptions : public QDialog {
  Q_OBJECT
 public:
  explicit frmOptions(QWidget* parent = nullptr);

  // Applies every page; the outcome is not reported.
  void SaveToFile();

 private:
  void buildSystemTab(QWidget* tab);
  void buildProjectTab(QWidget* tab);
  void buildInferenceTab(QWidget* tab);
  void buildLearningTab(QWidget* tab);
  void buildMiscTab(QWidget* tab);
  // Applies the pages in order up to the first that refuses; true when all
  // five accepted.
  bool applyAll();
  CommonDialog* cdgComDlg_ = nullptr;
  clsSysOptions* sys_ = nullptr;
  clsProjectOptions* project_ = nullptr;
  clsInferenceOptions* inference_ = nullptr;
  clsLearningOptions* learning_ = nullptr;
  clsMiscOptions* misc_ = nullptr;
};

}  // namespace cvmodule
