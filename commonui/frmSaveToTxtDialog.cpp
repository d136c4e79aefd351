/*
 * Asks for the file, separator, real-number format, quoting and header row of a text export.
 * loadObject sets the path and clears the cancel flag before the dialog is shown; the boxes keep
 * whatever the last use left in them. The check boxes of a group act together through Check1_Click
 * and Check6_Click, which also enable the free-text field of その他. cmdOK_Click copies the widgets
 * into the m_ results before it accepts, so the results count after OK only; Cancel leaves them as
 * they were.
 */
#include "commonui/frmSaveToTxtDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Encoding.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/FitContent.h"
#include "platform/qt/Twips.h"

using platform::named;
using platform::placeTwips;

frmSaveToTxtDialog::frmSaveToTxtDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSaveToTxtDialog"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(platform::twipsToPixels(6210), platform::twipsToPixels(3570));
  Label1 = named(new QLabel(QStringLiteral("出力ファイル"), this), "Label1");
  placeTwips(Label1, 120, 150, 1100, 255);
  filePath = named(new QLineEdit(this), "filePath");
  placeTwips(filePath, 1260, 90, 4260, 315);
  Command1 = named(new QPushButton(QStringLiteral("…"), this), "Command1");
  placeTwips(Command1, 5580, 90, 480, 315);

  auto* separators = new QGroupBox(QStringLiteral("区切り文字"), this);
  placeTwips(separators, 120, 540, 2900, 2000);
  const char* sepCaptions[5] = {"カンマ", "セミコロン", "タブ", "スペース", "その他"};
  for (int k = 0; k < 5; ++k) {
    Check1[k] = new QCheckBox(QString::fromUtf8(sepCaptions[k]), separators);
    Check1[k]->setObjectName(QStringLiteral("Check1_%1").arg(k));
    placeTwips(Check1[k], 120, 240 + 330 * k, 1500, 300);
    // clicked is not emitted by setChecked, so the handler can set the other boxes without calling
    // itself again.
    connect(Check1[k], &QCheckBox::clicked, this, [this, k] { Check1_Click(k); });
  }
  Check1[0]->setChecked(true);
  Text1 = named(new QLineEdit(separators), "Text1");
  // Check1_Click enables the field only while その他 is checked.
  Text1->setEnabled(false);
  placeTwips(Text1, 1560, 1550, 1100, 300);

  auto* precision = new QGroupBox(QStringLiteral("実数フォーマット"), this);
  placeTwips(precision, 3120, 540, 2940, 1100);
  const char* precCaptions[2] = {"デフォルト", "その他"};
  for (int k = 0; k < 2; ++k) {
    Check6[k] = new QCheckBox(QString::fromUtf8(precCaptions[k]), precision);
    Check6[k]->setObjectName(QStringLiteral("Check6_%1").arg(k));
    placeTwips(Check6[k], 120, 240 + 360 * k, 1300, 300);
    connect(Check6[k], &QCheckBox::clicked, this, [this, k] { Check6_Click(k); });
  }
  Check6[0]->setChecked(true);
  // This text reaches m_precisionStr only when デフォルト is unchecked.
  Text2 = named(new QLineEdit(QStringLiteral("%.3f"), precision), "Text2");
  Text2->setEnabled(false);
  placeTwips(Text2, 1440, 600, 1300, 300);

  Check8 = named(new QCheckBox(QStringLiteral("文字列セルにダブルクォートを付ける"), this), "Check8");
  placeTwips(Check8, 3120, 1740, 2940, 300);
  Check2 = named(new QCheckBox(QStringLiteral("列名を含む"), this), "Check2");
  Check2->setChecked(true);
  placeTwips(Check2, 3120, 2100, 2940, 300);
  cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
  placeTwips(cmdOK, 3720, 2700, 1095, 375);
  Command2 = named(new QPushButton(QStringLiteral("Cancel"), this), "Command2");
  placeTwips(Command2, 4920, 2700, 1095, 375);
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] {
    cancelButtonIsPressed = true;
    reject();
  });
  // The captions in a Japanese font are wider than the places made for them.
  platform::fitToContent(this);
}

void frmSaveToTxtDialog::loadObject(const std::string& fileName, const std::string& defaultPath) {
  folder_ = defaultPath;
  proposed_ = fileName;
  setWindowTitle(QStringLiteral("KobixStudio テキストファイルへの保存"));
  // A blank name leaves the field empty instead of showing a bare folder.
  filePath->setText(platform::trimBlanks(fileName).empty() ? QString()
                                                           : QString::fromStdString(defaultPath + "/" + fileName));
  cancelButtonIsPressed = false;
}

void frmSaveToTxtDialog::Command1_Click() {
  platform::FileDialogSpec spec;
  spec.save = true;
  spec.title = "ファイルを保存する";
  spec.folder = folder_;
  spec.fileName = proposed_;
  spec.filter = "データファイル (*.csv,*.txt)|*.csv;*.txt";
  const std::string chosen = platform::chooseFile(spec, this);
  // An empty answer means no file was chosen, and the path already in the field stays.
  if (!chosen.empty()) filePath->setText(QString::fromStdString(chosen));
}

// Checking one box clears the others of its group; unchecking one checks
// all the others.
void frmSaveToTxtDialog::Check1_Click(int k) {
  const bool on = Check1[k]->isChecked();
  // Example: unchecking カンマ (k = 0) checks boxes 1 to 4 and so enables Text1; checking カンマ again
  // clears them. At least one box is therefore checked after every click.
  for (int i = 0; i < 5; ++i)
    if (i != k) Check1[i]->setChecked(!on);
  Text1->setEnabled(Check1[4]->isChecked());
}

void frmSaveToTxtDialog::Check6_Click(int k) {
  const bool on = Check6[k]->isChecked();
  // With two boxes, both directions come down to the opposite state, so exactly one is checked
  // after a click.
  Check6[1 - k]->setChecked(!on);
  Text2->setEnabled(Check6[1]->isChecked());
}

void frmSaveToTxtDialog::cmdOK_Click() {
  m_filePath = filePath->text().toStdString();
  // The tab is handed over as a backslash and the letter t, two characters, not as a tab
  // character.
  const char* fixed[4] = {",", ";", "\\t", " "};
  // The first checked box wins: with boxes 1 to 4 checked the separator is the semicolon.
  // trimBlanks is applied to その他 only, so the space of box 3 survives.
  for (int k = 0; k < 5; ++k) {
    if (!Check1[k]->isChecked()) continue;
    m_seperatorStr = k < 4 ? fixed[k] : platform::trimBlanks(Text1->text().toStdString());
    break;
  }
  // デフォルト: each real as the shortest text that reads back as the same
  // double (""), whatever the screens' print format; only その他 rounds, to
  // the user's own format.
  m_precisionStr = Check6[0]->isChecked() ? std::string() : platform::trimBlanks(Text2->text().toStdString());
  m_dbQt = Check8->isChecked();
  m_includeHeader = Check2->isChecked();
  accept();
}
