#pragma once
// The property dialog of one network node: name, type, description, states
// and attributes.  The dialog never changes the network; the caller makes a
// fresh instance, binds an existing node with Owner (none for a new node),
// shows it with showModal and, when OnOK is true, reads the results and
// turns them into commands.  OK with passing checks hides the dialog (it
// stays to be read); Cancel, Esc and the close box reject it.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "netmodule/commands/clsProject.h"
#include "netmodule/settings/modSafeArray.h"
#include "netmodule/windows/NodeDlgValues.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace platform {
class FlexGrid;
}

namespace cvmodule {

class frmNodeDlg : public QDialog {
  Q_OBJECT
 public:
  explicit frmNodeDlg(QWidget* parent = nullptr);
  ~frmNodeDlg() override;

  // The text of the name box.
  std::string nodeName() const;
  // 0 "Nature", 1 "Decision", 2 "Utility"; 0 for any other text.
  int32_t NodeType() const;
  // The position boxes as whole numbers.
  int32_t NodePosX() const;
  int32_t NodePosY() const;
  // The state names in grid order.
  std::vector<std::string> states() const;
  // The attributes to store: (0, i) key, (1, i) value, i from 0; "size"
  // first, then "description" when there is one, then the grid's rows.
  StringArray2D Attrs() const;
  // True once OK passed its checks.
  bool OnOK() const { return onOK_; }
  // Binds the dialog to an existing node and fills every control from it.
  void Owner(const NodePtr& node);
  const NodePtr& Owner() const { return owner_; }

  // Fills the controls with the defaults (once; showModal and Owner call it).
  void load();
  // Loads the dialog and shows it modally.
  int showModal();

 private:
  void ok();
  void addState();
  void delState();
  void addAttr();
  void delAttr();
  // The grid took the focus: with its edit box enabled the box takes the
  // focus and the text of the grid's current cell.
  void gridFocused(platform::FlexGrid* grid, QLineEdit* box);
  void setupStateGrid();
  void setupAttrGrid();
  void fillStates(const std::vector<std::string>& names);
  void fillAttrs(const NodeAttrRows& attrs);
  void applyLocks();
  NodeDlgInput input() const;

  QTabWidget* tabNodeProp_ = nullptr;
  QLineEdit* txtName_ = nullptr;
  QComboBox* cmbType_ = nullptr;
  QLineEdit* txtPos_[2] = {nullptr, nullptr};
  QLineEdit* txtSize_[2] = {nullptr, nullptr};
  QPlainTextEdit* txtDesc_ = nullptr;
  platform::FlexGrid* grdStates_ = nullptr;
  QLineEdit* txtStateName_ = nullptr;
  QPushButton* cmdAddState_ = nullptr;
  QPushButton* cmdDelState_ = nullptr;
  platform::FlexGrid* grdAttrs_ = nullptr;
  QLineEdit* txtAttr_ = nullptr;
  QPushButton* cmdAddAttr_ = nullptr;
  QPushButton* cmdDelAttr_ = nullptr;

  NodePtr owner_;
  NodeAttrRows boundAttrs_;
  bool discrete_ = false;
  // The position texts the bound node gave the read-only boxes.
  std::string boundPos_[2];
  bool loaded_ = false;
  bool onOK_ = false;
};

}  // namespace cvmodule
