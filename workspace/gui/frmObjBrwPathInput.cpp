/*
 * Shows a copy of one branch of the workspace tree beside a name box and turns the user's choice
 * into a folder path and a name. loadObject fills the widgets and must run before the dialog is
 * shown modally. Each copied item carries an image name, and that name, not the icon, decides
 * whether it counts as a folder. OK stores the results in the public members; every way out sets
 * m_okIsPressed, which callers test before reading the rest.
 */
#include "workspace/gui/frmObjBrwPathInput.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "flow/mGetFileIcon.h"
#include "system/SystemPaths.h"
#include "platform/qt/QtText.h"

namespace workspace {

namespace {

// Qt::UserRole itself holds the node's key, so the image name takes the next role.
constexpr int kImageRole = Qt::UserRole + 1;

using platform::qtext::qs;

QIcon iconFile(const std::string& name) {
  const QPixmap picture = mGetFileIcon::getFileIconPicture(initGS::systemIcon + "/" + name + ".ico", 1);
  return picture.isNull() ? QIcon() : QIcon(picture);
}

}  // namespace

frmObjBrwPathInput::frmObjBrwPathInput(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      message_(new QLabel(QStringLiteral("ディレクトリ名を選択し、プロジェクト名を入力して下さい。"))),
      tree_(new QTreeWidget),
      name_(new QLineEdit),
      ok_(new QPushButton(QStringLiteral("OK"))),
      cancel_(new QPushButton(QStringLiteral("キャンセル"))) {
  setWindowTitle(QStringLiteral("オブジェクトパス選択"));
  tree_->setHeaderHidden(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(message_);
  layout->addWidget(new QLabel(QStringLiteral("ディレクトリ")));
  layout->addWidget(tree_);
  layout->addWidget(new QLabel(QStringLiteral("名前")));
  layout->addWidget(name_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  folderClose_ = iconFile("close");
  folderOpen_ = iconFile("open");
  connect(ok_, &QPushButton::clicked, this, [this] { onOk(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { onCancel(); });
  // Clicking an existing entry offers its name for reuse; clicking a folder leaves the typed name
  // alone.
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    if (!isFolderItem(item)) name_->setText(item->text(0));
  });
  connect(tree_, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem* item) { if (isFolderItem(item)) item->setIcon(0, folderOpen_); });
  connect(tree_, &QTreeWidget::itemCollapsed, this,
          [this](QTreeWidgetItem* item) { if (isFolderItem(item)) item->setIcon(0, folderClose_); });
}

// Both names count because expanding or collapsing swaps only the icon; the stored image name
// stays as loaded. An imageName of "close" or "open" passed to loadObject would make plain items
// look like folders.
bool frmObjBrwPathInput::isFolderItem(const QTreeWidgetItem* item) {
  const QString image = item->data(0, kImageRole).toString();
  return image == QLatin1String("close") || image == QLatin1String("open");
}

// Walks up to the top item, putting each parent's text in front: b under a under データ gives
// "データ\a\b".
std::string frmObjBrwPathInput::itemPath(const QTreeWidgetItem* item) {
  std::string path = item->text(0).toStdString();
  for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent()) path = p->text(0).toStdString() + "\\" + path;
  return path;
}

int frmObjBrwPathInput::loadObject(const std::string& message, const TreeNode* rootNode,
                                   const std::string& defaultName, const TreeNode* defaultNode,
                                   const std::string& imageName) {
  imageName_ = imageName;
  itemIcon_ = iconFile(imageName);
  QThread::msleep(25);
  name_->setText(qs(defaultName));
  message_->setText(qs(message));
  tree_->clear();
  // With no root the tree stays empty, and OK then yields an empty m_result_path.
  if (!rootNode) return 0;
  auto* top = new QTreeWidgetItem(tree_);
  top->setText(0, qs(rootNode->text));
  top->setData(0, Qt::UserRole, qs(rootNode->text));
  top->setData(0, kImageRole, QStringLiteral("open"));
  top->setIcon(0, folderOpen_);
  top->setExpanded(true);
  tree_->setCurrentItem(top);
  // Lowered once here for a comparison that ignores ASCII case. The root is never compared, but it
  // is already current, so passing it as defaultNode works too.
  const std::string defaultPath = defaultNode ? lowerAscii(WorkspaceTree::fullPath(defaultNode)) : std::string();
  copyChildren(rootNode, top, defaultPath);
  return 0;
}

void frmObjBrwPathInput::copyChildren(const TreeNode* source, QTreeWidgetItem* target,
                                      const std::string& defaultPath) {
  for (const TreeNode* child : source->children) {
    auto* item = new QTreeWidgetItem(target);
    item->setText(0, qs(child->text));
    item->setData(0, Qt::UserRole, qs(child->key));
    const bool folder = child->isFolder();
    item->setData(0, kImageRole, qs(folder ? child->image : imageName_));
    item->setIcon(0, folder ? (child->image == "open" ? folderOpen_ : folderClose_) : itemIcon_);
    // Opens the way down to the default node. If a folder and an item share the path, the one
    // visited last stays current.
    if (!defaultPath.empty() && lowerAscii(WorkspaceTree::fullPath(child)) == defaultPath) {
      for (QTreeWidgetItem* p = item; p; p = p->parent()) p->setExpanded(true);
      tree_->setCurrentItem(item);
    }
    copyChildren(child, item, defaultPath);
  }
}

void frmObjBrwPathInput::onOk() {
  const QTreeWidgetItem* chosen = tree_->currentItem();
  // A plain item stands for the folder holding it: with "データ\a\x" chosen, the result is "データ\a".
  if (chosen && !isFolderItem(chosen) && chosen->parent()) chosen = chosen->parent();
  m_result_path = chosen ? itemPath(chosen) : std::string();
  m_name = name_->text().toStdString();
  m_okIsPressed = true;
  hide();
  setResult(QDialog::Accepted);
  done(QDialog::Accepted);
}

void frmObjBrwPathInput::onCancel() {
  m_okIsPressed = false;
  hide();
  done(QDialog::Rejected);
}

// Clears the flag so that an earlier OK on the same dialog can't be taken for this answer.
void frmObjBrwPathInput::reject() {
  m_okIsPressed = false;
  QDialog::reject();
}

}  // namespace workspace
