#include "workspace/gui/SelPrjName.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "flow/PrjFlow.h"
#include "platform/MsgBox.h"
#include "platform/qt/Twips.h"
#include "shell/OpenPrjFlows.h"
#include "shell/gui/ShellGui.h"
#include "workspace/ObjectBrowser.h"

namespace workspace {

SelPrjName::SelPrjName(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Label1(new QLabel),
      Text1(new QLineEdit),
      List1(new QListWidget),
      Command1(new QPushButton(QStringLiteral("OK"))),
      Command2(new QPushButton(QStringLiteral("Cancel"))) {
  setObjectName(QStringLiteral("SelPrjName"));
  setWindowIcon(Module1::getAppIcon());
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Text1);
  layout->addWidget(List1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Command1);
  buttons->addWidget(Command2);
  layout->addLayout(buttons);
  setMinimumSize(platform::twipsToPixels(3810), platform::twipsToPixels(4455));
  connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Text1->setText(item->text()); });
  connect(List1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    Text1->setText(item->text());
    onOk();
  });
  connect(Command1, &QPushButton::clicked, this, [this] { onOk(); });
  connect(Command2, &QPushButton::clicked, this, [this] { reject(); });
}

void SelPrjName::selectProject(const ObjectBrowser& browser, PrjFlow& flow) {
  setWindowTitle(QStringLiteral("プロジェクト選択"));
  Label1->setText(QStringLiteral("プロジェクト名"));
  flow_ = &flow;
  projectIsOpened_ = false;
  std::vector<std::string> paths, keys;
  browser.TrVwPrjList(paths, keys);
  List1->clear();
  for (const std::string& p : paths) List1->addItem(QString::fromStdString(p));
}

void SelPrjName::onOk() {
  const std::string name = Text1->text().toStdString();
  if (!name.empty() && flow_) {
    if (Module1::findOpenPrjFlow(name)) {
      platform::msgBox("既に同名のプロジェクト「" + name + "」は開かれています。");
      projectIsOpened_ = false;
    } else {
      // The caller closes its window when nothing was opened.
      projectIsOpened_ = flow_->mnuPrjFlowOpen(name);
    }
  }
  accept();
}

}  // namespace workspace
