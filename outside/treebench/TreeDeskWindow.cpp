/*
 * Asks for the target column, the input columns and the limits of a decision tree, starting from
 * an earlier spec. The choice leaves through the accepted callback, or cancelled is called
 * instead; done_ lets only the first ending report, whether it comes from a button or from closing
 * the window.
 */
#include "outside/treebench/TreeDeskWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace treebench {

TreeDeskWindow::TreeDeskWindow(const std::vector<std::string>& columns, const GrowSpec& initial) {
  setWindowTitle(QString::fromLatin1(kTitle));
  // The window deletes itself when closed, so it must be made with new, and a holder needs a
  // pointer that notices this, as the QPointer in TreeDesk does.
  setAttribute(Qt::WA_DeleteOnClose);
  target_ = new QComboBox(this);
  target_->setObjectName("cmbTarget");
  inputs_ = new QListWidget(this);
  inputs_->setObjectName("lstInputs");
  for (const std::string& c : columns) {
    target_->addItem(QString::fromStdString(c));
    auto* item = new QListWidgetItem(QString::fromStdString(c), inputs_);
    const bool on = std::find(initial.inputs.begin(), initial.inputs.end(), c) != initial.inputs.end();
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  // A stored target the sheet no longer has leaves the first column selected.
  if (int i = target_->findText(QString::fromStdString(initial.target)); i >= 0) target_->setCurrentIndex(i);
  depth_ = new QSpinBox(this);
  depth_->setObjectName("spnDepth");
  depth_->setRange(1, 30);
  // Values outside the range are pulled into it: a depth of 0 shows as 1, one of 50 as 30.
  depth_->setValue(std::max(1, initial.maxDepth));
  leaf_ = new QSpinBox(this);
  leaf_->setObjectName("spnLeaf");
  leaf_->setRange(1, 1000000);
  leaf_->setValue(std::max(1, initial.minLeaf));
  auto* ok = new QPushButton(QStringLiteral("実行"), this);
  ok->setObjectName("cmdOK");
  auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
  cancel->setObjectName("cmdCancel");
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("目的変数"), target_);
  form->addRow(QStringLiteral("説明変数"), inputs_);
  form->addRow(QStringLiteral("木の深さ"), depth_);
  form->addRow(QStringLiteral("葉の最小件数"), leaf_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* all = new QVBoxLayout(this);
  all->addLayout(form);
  all->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { finish(true); });
  connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
}

GrowSpec TreeDeskWindow::spec() const {
  GrowSpec s;
  s.target = target_->currentText().toStdString();
  for (int i = 0; i < inputs_->count(); ++i) {
    const QListWidgetItem* item = inputs_->item(i);
    // The target is never its own input: with A, B and C checked and B as target, the inputs are A
    // and C.
    if (item->checkState() == Qt::Checked && item->text() != target_->currentText())
      s.inputs.push_back(item->text().toStdString());
  }
  s.maxDepth = depth_->value();
  s.minLeaf = leaf_->value();
  return s;
}

void TreeDeskWindow::finish(bool ok) {
  if (done_) return;
  // Set before the callback and close(), or closeEvent would report a cancel after an accepted
  // run.
  done_ = true;
  if (ok && accepted) accepted(spec());
  if (!ok && cancelled) cancelled();
  close();
}

void TreeDeskWindow::closeEvent(QCloseEvent* event) {
  if (!done_) {
    done_ = true;
    if (cancelled) cancelled();
  }
  event->accept();
}

}  // namespace treebench
