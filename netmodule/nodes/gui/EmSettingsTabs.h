#pragma once
// The three-page tab control the CPT-update and EM dialogs share: the
// inference settings ("Inference"), the missing-value markers ("Evidence")
// and the EM iteration settings ("  EM   ").  It shows an EmControls and
// reads the controls back into one; the checks and files are EmSettings'.
#include <QTabWidget>

#include "netmodule/nodes/EmSettings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace netnodes {

class EmSettingsTabs : public QTabWidget {
  Q_OBJECT
 public:
  explicit EmSettingsTabs(EmSettings& settings, QWidget* parent = nullptr);

  // Shows the settings' controls.
  void showControls();
  // Takes what the controls hold into the settings' controls.
  void readControls();

  // The help file's topic of the twin dialogs; nothing without a help file.
  static void openHelp();

 private:
  void epsilonClicked();
  void initChosen();
  void add();
  void remove();

  EmSettings& settings_;
  QComboBox* cmbAlgo_ = nullptr;
  QComboBox* cmbType_ = nullptr;
  QLineEdit* txtValue_ = nullptr;
  QListWidget* lstHidden_ = nullptr;
  QLineEdit* txtHidden_ = nullptr;
  QLineEdit* txtItr_ = nullptr;
  QComboBox* cmbInit_ = nullptr;
  QLineEdit* txtSeed_ = nullptr;
  QCheckBox* chkEps_ = nullptr;
  QLineEdit* txtEps_ = nullptr;
};

// A dialog button that Enter in a box does not press.
QPushButton* dialogButton(const char* text, const char* name, QWidget* parent);

}  // namespace netnodes
