/*
 * Lays out a caption, a path and an OK button that ends the program's event loop.
 */
#include "framework/gui/frmProperty.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/gui/modOthersGui.h"
#include "platform/qt/Twips.h"

using platform::named;

frmProperty::frmProperty(const std::string& label1, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmProperty"));
  setWindowTitle(QStringLiteral("プロパティ"));
  setWindowIcon(modOthers::loadIconPicture());
  Label1 = named(new QLabel(QString::fromStdString(label1), this), "Label1");
  Label2 = named(new QLabel(this), "Label2");
  // Lets the user mark the path with the mouse and copy it.
  Label2->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Command1 = named(new QPushButton(QStringLiteral("OK"), this), "Command1");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Label2);
  layout->addWidget(Command1, 0, Qt::AlignRight);
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

bool frmProperty::loadObject(const std::string& filePath) {
  // Replaces the path shown before; the file itself is not looked at.
  Label2->setText(QString::fromStdString(filePath));
  return true;
}

void frmProperty::Command1_Click() {
  hide();
  // Makes the running event loop return 0, so the code after the program's exec call still runs.
  QCoreApplication::exit(0);
}
