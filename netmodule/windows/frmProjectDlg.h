#pragma once
// The modal property dialog of one project: name, file path, description and
// key/value attributes.  "New" shows a fresh instance; the network window
// sets the summary text (info) and then binds the dialog to its project
// (Owner).  The dialog changes nothing itself: after a successful OK (the
// dialog hides and stays readable) the caller reads PrjName, FilePath and
// Attrs and queues the commands.  Cancel, Esc and the close box leave OnOK
// false.
#include <QDialog>
#include <string>

#include "netmodule/commands/clsProject.h"
#include "netmodule/settings/modSafeArray.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace platform {
class FlexGrid;
}

namespace cvmodule {

class AttributeGrid;

class frmProjectDlg : public QDialog {
  Q_OBJECT
 public:
  explicit frmProjectDlg(QWidget* parent = nullptr);
  ~frmProjectDlg() override;

  // The text of the name box.
  std::string PrjName() const;
  // The text of the file box.
  std::string FilePath() const;
  // "description" with the whole description box when it is not empty, then
  // every grid row whose key and value are both given, as they stand; an
  // array without elements when there is nothing.
  StringArray2D Attrs() const;
  bool OnOK() const { return onOK_; }
  // The summary appended to the description when Owner binds the dialog;
  // set it before Owner.
  void info(const std::string& text) { info_ = text; }
  // Binds the dialog to the project and fills the controls from it.
  void Owner(const ProjectPtr& prj);

  // The loading, once: the name "untitled", the attribute grid, and in the
  // workbench's start modes (1001, 1002) the file path locked.
  void load();
  // Loads the dialog and shows it modally.
  int showModal();

  // Design texts of the file dialog.
  static constexpr const char* kFileDialogTitle = "Corvane-Pro Project File";
  static constexpr const char* kFileDialogExtension = "xml";

 private:
  void chooseFile();
  void ok();

  QTabWidget* tabProjProp_ = nullptr;
  QLineEdit* txtName_ = nullptr;
  QLineEdit* txtFile_ = nullptr;
  QPushButton* cmdFile_ = nullptr;
  QPlainTextEdit* txtDesc_ = nullptr;
  platform::FlexGrid* grdAttrs_ = nullptr;
  QLineEdit* txtAttr_ = nullptr;
  QPushButton* cmdAddAttr_ = nullptr;
  QPushButton* cmdDelAttr_ = nullptr;
  AttributeGrid* attrs_ = nullptr;
  std::string info_;
  bool loaded_ = false;
  bool onOK_ = false;
};

}  // namespace cvmodule
