// The path input dialog over a branch of the object browser's tree.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "tests/support/AppWindow.h"
#include "WorkspaceFixture.h"
#include "platform/qt/Modal.h"
#include "workspace/gui/frmObjBrwPathInput.h"

using namespace workspace;

namespace {

// The fixture is declared before the browser, so it is built first and destroyed last, and its
// folders are there as long as the browser is. The settings callback captures this, so a Branch
// must stay where it was constructed.
struct Branch {
  wsfixture::Fixture f{"pathinput"};
  ObjectBrowser b;
  Branch() {
    testsupport::ensureAppWithMainWindow();
    b.setSettingsSource([this] { return f.settings(); });
    b.makeTree();
  }
  // Items and folders are found by separate lookups, so the caller has to say which kind the path
  // names. The parent argument is required by both calls but not used here.
  TreeNode* at(const std::string& path, bool folder) {
    TreeNode* parent = nullptr;
    return folder ? b.getTreeFolderNodeByName(path, parent) : b.getTreeNodeByName(path, parent);
  }
};

// Without MatchRecursive Qt would compare top-level items only. The first match is taken, so the
// text should be unique in the tree; nullptr means no match.
QTreeWidgetItem* findItem(QTreeWidget* tree, const QString& text) {
  auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

}  // namespace

TEST(PathInput, OkWithAnItemGivesItsFolderAndTheTypedName) {
  Branch t;
  frmObjBrwPathInput dialog;
  EXPECT_EQ(dialog.loadObject("ディレクトリ名を選択し、データ名を入力して下さい。", t.at("プロジェクト", true),
                              "既定", t.at("プロジェクト\\グループ\\b.pr0", false), "module"),
            0);
  EXPECT_EQ(dialog.windowTitle(), "オブジェクトパス選択");
  EXPECT_EQ(dialog.messageLabel()->text(), "ディレクトリ名を選択し、データ名を入力して下さい。");
  EXPECT_EQ(dialog.nameBox()->text(), "既定");
  QTreeWidgetItem* selected = dialog.tree()->currentItem();
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->text(0), "b.pr0");
  EXPECT_TRUE(selected->parent()->isExpanded());
  // A click on an item copies its text; a click on a folder changes nothing.
  emit dialog.tree()->itemClicked(selected, 0);
  EXPECT_EQ(dialog.nameBox()->text(), "b.pr0");
  emit dialog.tree()->itemClicked(findItem(dialog.tree(), "グループ"), 0);
  EXPECT_EQ(dialog.nameBox()->text(), "b.pr0");
  dialog.nameBox()->setText("新しい名前");
  // The responder takes the place of the user while execModal runs: it presses OK and returns the
  // dialog's result. The cast holds because only this dialog is executed before the responder is
  // cleared again.
  platform::setModalResponder([](QDialog& d) {
    static_cast<frmObjBrwPathInput&>(d).okButton()->click();
    return d.result();
  });
  platform::execModal(dialog);
  platform::setModalResponder(nullptr);
  EXPECT_TRUE(dialog.m_okIsPressed);
  // The selected node is the item b.pr0, so the path stops at the folder holding it. The name
  // comes from the box, not from the item.
  EXPECT_EQ(dialog.m_result_path, "プロジェクト\\グループ");
  EXPECT_EQ(dialog.m_name, "新しい名前");
  EXPECT_FALSE(dialog.isVisible());
}

TEST(PathInput, FolderChoiceDefaultOutsideTheBranchAndCancel) {
  Branch t;
  frmObjBrwPathInput dialog;
  dialog.loadObject("m", t.at("共通\\プロジェクト", true), "", t.at("データ\\天気.csv", false), "module");
  QTreeWidgetItem* top = dialog.tree()->topLevelItem(0);
  EXPECT_EQ(top->text(0), "プロジェクト");
  EXPECT_EQ(dialog.tree()->currentItem(), top);  // the default lies elsewhere
  EXPECT_EQ(top->childCount(), 1);
  dialog.okButton()->click();
  // The path starts at the top of the displayed branch, so the leading 共通 is absent although the
  // branch was taken from there.
  EXPECT_EQ(dialog.m_result_path, "プロジェクト");
  // Loading the same dialog again replaces the branch: グループ can only be found because the user's
  // project tree is now displayed.
  dialog.loadObject("m", t.at("プロジェクト", true), "", nullptr, "module");
  dialog.tree()->setCurrentItem(findItem(dialog.tree(), "グループ"));
  dialog.okButton()->click();
  // A selected folder is itself the result, whereas a selected item gives the folder around it.
  EXPECT_EQ(dialog.m_result_path, "プロジェクト\\グループ");
  dialog.cancelButton()->click();
  EXPECT_FALSE(dialog.m_okIsPressed);
  // Closing the window after an earlier OK answers as Cancel does.
  dialog.okButton()->click();
  dialog.reject();
  EXPECT_FALSE(dialog.m_okIsPressed);
}
