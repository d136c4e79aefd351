#pragma once
// The two link dialogs of the active network: frmConnectNodesDlg names the
// parent and child of a new link, frmDisconnectNodesDlg the two ends of a
// link to remove.  Both list the network's nodes in two combo boxes (a name
// can be picked or typed) and test the names at OK; a failed test is shown by
// the module's error display and the dialog stays open.  After a successful
// OK the dialog closes; the caller then reads OnOK, NodeFrom and NodeTo.
#include <QDialog>
#include <QWidget>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace cvmodule {

// A combo box whose list stays open below its edit field.
class SimpleCombo : public QWidget {
  Q_OBJECT
 public:
  explicit SimpleCombo(QWidget* parent = nullptr);
  std::string text() const;
  void setText(const std::string& text);
  void addItem(const std::string& text);
  std::vector<std::string> items() const;
  QLineEdit* edit() const { return edit_; }
  QListWidget* list() const { return list_; }

 private:
  QLineEdit* edit_;
  QListWidget* list_;
};

class frmLinkNodesDlg : public QDialog {
  Q_OBJECT
 public:
  // The parent (first) and child (second) names of the last OK.
  const std::string& NodeFrom() const { return nodeFrom_; }
  const std::string& NodeTo() const { return nodeTo_; }
  bool OnOK() const { return onOK_; }

  // The loading, once: both lists get the active network's node names.
  void load();
  // Loads the dialog and shows it modally.
  int showModal();

  // cmbNodes(0) ("Node From:") and cmbNodes(1) ("Node To:").
  SimpleCombo* cmbNodes(int index) const { return cmbNodes_[index == 0 ? 0 : 1]; }

 protected:
  // connect: the link must not exist yet in either direction.
  frmLinkNodesDlg(const char* formName, const char* caption, bool connect, QWidget* parent);

 private:
  void ok();

  SimpleCombo* cmbNodes_[2] = {nullptr, nullptr};
  std::string nodeFrom_;
  std::string nodeTo_;
  bool connect_;
  bool loaded_ = false;
  bool onOK_ = false;
};

class frmConnectNodesDlg : public frmLinkNodesDlg {
  Q_OBJECT
 public:
  explicit frmConnectNodesDlg(QWidget* parent = nullptr);
};

class frmDisconnectNodesDlg : public frmLinkNodesDlg {
  Q_OBJECT
 public:
  explicit frmDisconnectNodesDlg(QWidget* parent = nullptr);
};

}  // namespace cvmodule
