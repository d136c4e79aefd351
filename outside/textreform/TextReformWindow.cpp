/*
 * Shows the dialog that asks for the reform options and hooks it in as the prompt of loadObject.
 * The widgets start with the same values as a default ReformOptions, and options() turns their
 * state back into one once the dialog has ended.
 */
#include "outside/textreform/TextReformWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/Modal.h"

namespace textreform {
namespace {

// In the order of the entries of cmbDelimiter, since the index chosen there picks the character
// here; change both together.
const char kDelimiterChars[] = {',', '\t', ';', ' '};

}  // namespace

TextReformWindow::TextReformWindow(const std::string& file, QWidget* parent) : QDialog(parent) {
  setWindowTitle("テキスト整形");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromStdString(file), this));
  auto* form = new QFormLayout;
  cmbDelimiter = new QComboBox(this);
  cmbDelimiter->setObjectName("cmbDelimiter");
  cmbDelimiter->addItems({"カンマ", "タブ", "セミコロン", "スペース"});
  txtReplacement = new QLineEdit("，", this);
  txtReplacement->setObjectName("txtReplacement");
  chkTrim = new QCheckBox("前後の空白を削除", this);
  chkTrim->setObjectName("chkTrim");
  chkTrim->setChecked(true);
  form->addRow("区切り文字", cmbDelimiter);
  form->addRow("置換文字", txtReplacement);
  form->addRow("", chkTrim);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  cmdOK = new QPushButton("OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdCancel = new QPushButton("Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  buttons->addStretch();
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  layout->addLayout(buttons);
  connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

ReformOptions TextReformWindow::options() const {
  ReformOptions o;
  const int i = cmbDelimiter->currentIndex();
  // An index outside the table, such as -1 for no selection, falls back to the comma.
  o.delimiter = kDelimiterChars[i >= 0 && i < 4 ? i : 0];
  o.replacement = txtReplacement->text().toStdString();
  // An emptied field gives one space, so that the texts on both sides of a comma stay apart.
  if (o.replacement.empty()) o.replacement = " ";
  o.trim = chkTrim->isChecked();
  return o;
}

void registerTextReformWithWindow() {
  registerTextReform();
  setOptionsPrompt([](const std::string& file) -> std::optional<ReformOptions> {
    TextReformWindow window(file);
    const int answer = platform::execModal(window);
    // Cancelled only when neither the returned answer nor the dialog's own result says accepted.
    if (answer != QDialog::Accepted && window.result() != QDialog::Accepted) return std::nullopt;
    return window.options();
  });
}

}  // namespace textreform
