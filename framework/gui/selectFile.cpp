/*
 * Shows a path box with a browse button and hands the text back only after OK. Browsing just fills
 * the box through a second modal dialog, so the user can still edit the path before leaving. The
 * function selectFile builds a new Form for each call, and okPressed carries the answer from the
 * button to it.
 */
#include "framework/gui/selectFile.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/gui/modOthersGui.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/Modal.h"
#include "platform/qt/Twips.h"

using platform::named;

namespace selectFile {

Form::Form(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("selectFile"));
  setWindowIcon(modOthers::loadIconPicture());
  Text1_filePath = named(new QLineEdit(this), "Text1_filePath");
  Command1_ref = named(new QPushButton(QStringLiteral("参照"), this), "Command1_ref");
  m_Button_OK = named(new QPushButton(QStringLiteral("OK"), this), "m_Button_OK");
  m_Button_Cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "m_Button_Cancel");
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(Text1_filePath, 1);
  row->addWidget(Command1_ref);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_Button_OK);
  buttons->addWidget(m_Button_Cancel);
  layout->addLayout(buttons);
  resize(platform::twipsToPixels(6000), platform::twipsToPixels(1300));
  connect(Command1_ref, &QPushButton::clicked, this, [this] { Command1_ref_Click(); });
  connect(m_Button_OK, &QPushButton::clicked, this, [this] {
    // Only this button sets the flag; Cancel, Escape and closing the window leave it false.
    okPressed = true;
    accept();
  });
  connect(m_Button_Cancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Any file may be chosen: a program on this platform has no fixed extension.
void Form::Command1_ref_Click() {
  const QFileInfo current(Text1_filePath->text());
  // Browsing starts from the typed path: "/a/b.csv" opens folder /a with b.csv selected, and
  // "/a/b/" opens /a/b with nothing selected. An empty box names no folder.
  QFileDialog dialog(this, QString(), Text1_filePath->text().isEmpty() ? QString() : current.absolutePath(),
                     QStringLiteral("ファイル (*)"));
  dialog.setObjectName(QStringLiteral("CommonDialog1"));
  platform::fitFileDialog(dialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (!current.fileName().isEmpty()) dialog.selectFile(current.fileName());
  // Leaving the file dialog without a choice keeps the typed path.
  if (platform::execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QFileInfo chosen(dialog.selectedFiles().first());
  if (chosen.fileName().isEmpty()) return;
  Text1_filePath->setText(chosen.absoluteFilePath());
}

bool selectFile(const std::string& captionName, const std::string& defaultFilePath, std::string& selectFilePath) {
  Form form;
  form.setWindowTitle(QString::fromStdString(captionName));
  form.Text1_filePath->setText(QString::fromStdString(defaultFilePath));
  platform::execModal(form);
  if (!form.okPressed) return false;
  // The text is returned as it stands in the box; it may be empty or name no existing file, so the
  // caller has to check it.
  selectFilePath = form.Text1_filePath->text().toStdString();
  return true;
}

}  // namespace selectFile
