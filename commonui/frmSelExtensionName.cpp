/*
 * Shows a frameless list of captions and returns the row the user clicks. The static choose is the
 * whole cycle: it builds a fresh form, fills it, runs it modally and reads the row that the click
 * handler stored.
 */
#include "commonui/frmSelExtensionName.h"

#include <QListWidget>
#include <QVBoxLayout>

#include "platform/qt/Modal.h"
#include "commonui/ShellGui.h"

frmSelExtensionName::frmSelExtensionName(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool) {
  setObjectName("frmSelExtensionName");
  setStyleSheet("background-color: white;");
  resize(2775 / 15, 1395 / 15);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  list_ = new QListWidget(this);
  list_->setObjectName("List1");
  layout->addWidget(list_);
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // Stored before accept, which ends the modal run that choose waits in.
    chosen_ = list_->row(item);
    accept();
  });
}

int frmSelExtensionName::choose(const std::vector<std::string>& captions) {
  frmSelExtensionName form;
  for (const auto& c : captions) form.list_->addItem(QString::fromStdString(c));
  initGS::centerOnScreen(form);
  platform::execModal(form);
  return form.chosenRow();
}
