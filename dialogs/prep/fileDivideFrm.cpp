/*
 * Takes a two-part division ratio and a random seed setting, and hands them to the library export
 * "divide". The widgets hold the values: params collects them into a DivideParams and setParams
 * puts them back, for loadObject to restore a saved file and for run to write one. The ratio boxes
 * correct their own text on every change, so set-up, restored and typed values all pass the same
 * filter. loadObject must come before run, since it sets the table and file path that run uses.
 */
#include "dialogs/prep/fileDivideFrm.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "platform/MsgBox.h"
#include "platform/qt/Twips.h"
#include "platform/TextConvert.h"
#include "platform/qt/QtText.h"

namespace {

using platform::qtext::q;

// A ratio box keeps a positive number: any other text becomes "1" at once.
void keepPositive(QLineEdit* box) {
  // textChanged also fires for setText, so a correction enters this function again. The comparison
  // ends that once ratioPart returns the text unchanged; without it each call would set the text
  // anew.
  QObject::connect(box, &QLineEdit::textChanged, box, [box](const QString& text) {
    const std::string kept = filedivide::ratioPart(text.toStdString());
    if (kept != text.toStdString()) box->setText(q(kept));
  });
}

}  // namespace

fileDivideFrm::fileDivideFrm(QWidget* parent) : NodeForm(parent) {
  setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinMaxButtonsHint) |
                 Qt::MSWindowsFixedSizeDialogHint);
  Frame1 = platform::named(new QGroupBox("分割比", this), "Frame1");
  Label3 = platform::named(new QLabel("学習用", Frame1), "Label3");
  Text1 = platform::named(new QLineEdit(Frame1), "Text1");
  VScroll1 = platform::named(new QScrollBar(Qt::Vertical, Frame1), "VScroll1");
  Label2 = platform::named(new QLabel("：", Frame1), "Label2");
  Label4 = platform::named(new QLabel("検証用", Frame1), "Label4");
  Text2 = platform::named(new QLineEdit(Frame1), "Text2");
  VScroll2 = platform::named(new QScrollBar(Qt::Vertical, Frame1), "VScroll2");
  Frame3 = platform::named(new QGroupBox("乱数の初期値", this), "Frame3");
  // The two options share Frame3 as parent, and radio buttons with one parent exclude each other,
  // so checking one clears the other.
  Option4 = platform::named(new QRadioButton("自動", Frame3), "Option4");
  Option5 = platform::named(new QRadioButton("手動", Frame3), "Option5");
  Text5 = platform::named(new QLineEdit("0", Frame3), "Text5");
  Command1 = platform::named(new QPushButton("OK", this), "Command1");
  Command2 = platform::named(new QPushButton("Cancel", this), "Command2");
  Command3 = platform::named(new QPushButton("Help", this), "Command3");

  // Controls inside a frame are placed relative to that frame. Each scroll bar starts where its
  // box ends: Text1 covers 850 to 1450, and VScroll1 begins at 1450.
  platform::placeTwips(Frame1, 120, 120, 4200, 1000);
  platform::placeTwips(Label3, 150, 450, 700, 255);
  platform::placeTwips(Text1, 850, 400, 600, 315);
  platform::placeTwips(VScroll1, 1450, 400, 255, 315);
  platform::placeTwips(Label2, 1900, 450, 200, 255);
  platform::placeTwips(Label4, 2200, 450, 700, 255);
  platform::placeTwips(Text2, 2900, 400, 600, 315);
  platform::placeTwips(VScroll2, 3500, 400, 255, 315);
  platform::placeTwips(Frame3, 120, 1250, 4200, 1000);
  platform::placeTwips(Option4, 200, 450, 900, 300);
  platform::placeTwips(Option5, 1200, 450, 900, 300);
  platform::placeTwips(Text5, 2200, 420, 1200, 315);
  platform::placeTwips(Command1, 120, 2450, 1200, 375);
  platform::placeTwips(Command2, 1620, 2450, 1200, 375);
  platform::placeTwips(Command3, 3120, 2450, 1200, 375);
  setFixedSize(platform::twipsToPixels(4560), platform::twipsToPixels(3000));

  // Connected before initEnvSet runs at the end of the constructor, so the starting values go
  // through the filter too.
  keepPositive(Text1);
  keepPositive(Text2);
  bindSpin(VScroll1, Text1, filedivide::stepRatio);
  bindSpin(VScroll2, Text2, filedivide::stepRatio);
  // clicked comes from the user's action and not from setChecked, so initEnvSet and setParams have
  // to switch Text5 themselves.
  connect(Option4, &QRadioButton::clicked, this, [this] { Text5->setEnabled(false); });
  connect(Option5, &QRadioButton::clicked, this, [this] { Text5->setEnabled(true); });
  connect(Command1, &QPushButton::clicked, this, [this] { run(true); });
  connect(Command2, &QPushButton::clicked, this, [this] { hide(); });
  connect(Command3, &QPushButton::clicked, this, [this] { showHelp(filedivide::kCaption); });
  connect(this, &QDialog::rejected, this, [this] { hide(); });
  setWindowTitle(q(filedivide::kCaption));
  initEnvSet();
}

// Sets the ratio to 8 to 2 with an automatic seed. The text in the seed box is kept and only
// disabled.
void fileDivideFrm::initEnvSet() {
  Text1->setText("8");
  Text2->setText("2");
  VScroll1->setValue(1);
  VScroll2->setValue(1);
  Frame1->setVisible(true);
  Option4->setChecked(true);
  Text5->setEnabled(false);
}

// Copies the texts as they stand; whether the ratio parts are numbers is tested in run.
filedivide::DivideParams fileDivideFrm::params() const {
  filedivide::DivideParams p;
  p.learn = Text1->text().toStdString();
  p.check = Text2->text().toStdString();
  p.autoSeed = Option4->isChecked();
  p.seed = Text5->text().toStdString();
  return p;
}

// The seed text is filled in even for an automatic seed, so it is there when the user changes to
// the manual option.
void fileDivideFrm::setParams(const filedivide::DivideParams& p) {
  Text1->setText(q(p.learn));
  Text2->setText(q(p.check));
  (p.autoSeed ? Option4 : Option5)->setChecked(true);
  Text5->setText(q(p.seed));
  Text5->setEnabled(!p.autoSeed);
}

bool fileDivideFrm::loadObject(NodeIOData* data, const std::string& infofile, const std::string& tName,
                               bool parflg) {
  state_.parflg = parflg;
  state_.inputData = data;
  if (!nodedlg::readTableInfo(data, state_.table)) return false;
  state_.infoPath = tName;
  if (nodedlg::savedFileFits(tName, state_.table)) {
    // Starting from the boxes' present values means that whatever the saved file doesn't set stays
    // as shown.
    filedivide::DivideParams p = params();
    filedivide::restoreSaved(p, tName);
    setParams(p);
  }
  return true;
}

// Both ratio parts must parse as numbers, or the run ends without a message and the dialog stays
// open. The seed text is not tested here. The argument has no effect.
bool fileDivideFrm::run(bool withShowMe) {
  const filedivide::DivideParams p = params();
  if (!platform::parseNumber(p.learn) || !platform::parseNumber(p.check)) return false;
  nodedlg::fillCallRecord(call_, state_.table.handle, state_.infoPath);
  // The parameter file must be written before the library is called; a failed write stops here and
  // leaves the dialog open.
  if (!writeParameters(filedivide::kCaption,
                       [&] { filedivide::writeParameterFile(state_.infoPath, myQelnode, p, state_.table); }))
    return false;
  // Only the file was wanted in this mode, so false here means that the library was not run.
  if (state_.parflg) {
    hide();
    return false;
  }
  call_.dllPath = nodedlg::commandLibrary("SplitPlug.dll");
  call_.funName = "divide";
  runLibrary(filedivide::kCaption);
  // Marks the run as done before the dialog closes; the early returns above leave the flag alone.
  state_.started = true;
  hide();
  return true;
}
