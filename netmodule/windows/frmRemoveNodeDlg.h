#pragma once
// The dialog that chooses nodes of the active network to delete: a list of
// the node names in which several can be selected.  OK with nothing selected
// shows 104 and stays open; otherwise the dialog hides and the caller reads
// OnOK and Nodes.
#include <QDialog>
#include <string>
#include <vector>

class QListWidget;

namespace cvmodule {

class frmRemoveNodeDlg : public QDialog {
  Q_OBJECT
 public:
  explicit frmRemoveNodeDlg(QWidget* parent = nullptr);

  // The selected names of the last OK, in list order; empty for none.
  const std::vector<std::string>& Nodes() const { return nodes_; }
  bool OnOK() const { return onOK_; }

  // The loading, once: the list gets the active network's node names.
  void load();
  // Loads the dialog and shows it modally.
  int showModal();

  QListWidget* lstNodes() const { return lstNodes_; }

 private:
  void ok();

  QListWidget* lstNodes_ = nullptr;
  std::vector<std::string> nodes_;
  bool loaded_ = false;
  bool onOK_ = false;
};

}  // namespace cvmodule
