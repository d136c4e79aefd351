#pragma once
// The dialog that edits the names of a module's inputs (on its module-input
// node) or outputs (on its module-output node), stored in the node's ".mio"
// file, and makes the sub-project and the module node follow.  The file
// routines also serve without the dialog being shown.
#include <QDialog>
#include <string>
#include <vector>

class NameGridEditor;
class QLineEdit;
class QPushButton;
class qelNode;

namespace platform {
class FlexGrid;
}

class ModuleIODefineForm : public QDialog {
 public:
  explicit ModuleIODefineForm(QWidget* parent = nullptr);

  static constexpr int get_m_nodeType_Input() { return 1; }
  static constexpr int get_m_nodeType_Output() { return 2; }

  // The node's definition (definePath, or the node's own ".mio" when that
  // does not exist) into the grid; false when it cannot be read.
  bool formLoad(qelNode* node, const std::string& definePath);
  void setGUIData(const std::vector<std::string>& names, int type);
  static bool dataSaveToFile(const std::string& path, const std::vector<std::string>& names, int type);
  static bool createInitIOFile(const std::string& path, int type);
  bool isInputType() const { return m_type == 1; }
  int dataGetNodeType() const { return m_type == 1 || m_type == 2 ? m_type : -1; }
  // The non-empty names of the grid in row order.
  std::vector<std::string> dataGetNodeIoArg() const;
  // Writes the grid's names and applies them to both flows.
  void reflection();
  // Applies the names to the target node, its sub-project and the module
  // node; a module input's change deletes the module's loop parameter file
  // when asked.
  static void applyToFlows(qelNode* target, const std::vector<std::string>& names, int type, bool deleteLoopFile);

  qelNode* m_targetNode = nullptr;

  // ---- the controls, for callers and tests
  platform::FlexGrid* grid() const { return m_grid; }
  QLineEdit* editBox() const { return m_edit; }
  QPushButton* okButton() const { return m_ok; }
  QPushButton* cancelButton() const { return m_cancel; }
  NameGridEditor* nameEditor() const { return m_names; }
  void okClicked();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  platform::FlexGrid* m_grid = nullptr;
  QLineEdit* m_edit = nullptr;
  NameGridEditor* m_names = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_help = nullptr;
  std::string m_path;
  int m_type = 0;
};
