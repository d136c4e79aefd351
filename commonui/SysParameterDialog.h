#pragma once
// The system parameter dialog: three pages (general, display, environment
// variables) over the system parameters; "適用" checks and applies them and
// writes sysParameters.txt and the property file.
#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabWidget;
class QTextEdit;

class frmSysParameter : public QDialog {
 public:
  explicit frmSysParameter(QWidget* parent = nullptr);

  // "適用": false when a value was refused (nothing applied then).
  bool apply();
  void pressOk();
  void pressCancel();
  void pressDefault();
  void chooseEditor();
  void chooseColor(QLineEdit* box);

  // The colour chooser (RGB value in, chosen value out; false when
  // cancelled); the colour selection installs its own.
  using ColorChooser = std::function<bool(int32_t current, int32_t& chosen)>;
  static void setColorChooser(ColorChooser chooser);

  QTabWidget* tabs = nullptr;
  QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5, *Text6, *Text7, *Text8, *Text9;
  QScrollBar *VScroll1, *VScroll2;
  QCheckBox *Check1, *Check2, *Check3, *Check4, *Check5, *Check6, *Check7, *Check8, *Check9,
      *Check10, *Check11, *Check12, *Check13;
  QRadioButton *Option1, *Option2;
  QTextEdit* envText = nullptr;
  QPushButton *okButton, *applyButton, *cancelButton, *defaultButton, *editorButton;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void load();
  void spin(QScrollBar* bar, QLineEdit* box, int value);
  void checkText1();
  void checkText2();
  bool busy_ = false;
};
