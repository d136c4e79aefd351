#pragma once
// Asks for a place in the object browser and a name: a folder chosen in a
// copy of one branch of the browser's tree, and a name typed in a box.  The
// caller shows it modally (platform::execModal) and reads the results.
#include <QDialog>
#include <string>

#include "workspace/WorkspaceTree.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace workspace {

class frmObjBrwPathInput : public QDialog {
 public:
  explicit frmObjBrwPathInput(QWidget* parent = nullptr);

  // Fills the dialog from the branch of rootNode; always 0.
  int loadObject(const std::string& message, const TreeNode* rootNode, const std::string& defaultName,
                 const TreeNode* defaultNode, const std::string& imageName);

  bool m_okIsPressed = false;
  std::string m_result_path;  // the chosen folder's tree path, from the branch's own text
  std::string m_name;

  QTreeWidget* tree() const { return tree_; }
  QLineEdit* nameBox() const { return name_; }
  QLabel* messageLabel() const { return message_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }
  // Closing the window (its close box or Esc) answers as Cancel does.
  void reject() override;

 private:
  static std::string itemPath(const QTreeWidgetItem* item);
  static bool isFolderItem(const QTreeWidgetItem* item);
  void copyChildren(const TreeNode* source, QTreeWidgetItem* target, const std::string& defaultPath);
  void onOk();
  void onCancel();

  QLabel* message_;
  QTreeWidget* tree_;
  QLineEdit* name_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QIcon itemIcon_;
  QIcon folderClose_;
  QIcon folderOpen_;
  std::string imageName_;
};

}  // namespace workspace
