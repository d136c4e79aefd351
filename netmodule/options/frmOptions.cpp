/*
 * Assembles the options dialog from five tabs, each built by its own method, which creates the
 * controls, lays them out and hands them to a page object. The page loads its stored settings into
 * those controls during Init, so the dialog is filled by the time the constructor ends. OK, Apply
 * and SaveToFile all go through applyAll, which lets the pages check and store their settings in
 * tab order. The common dialog is created before the tabs because the system and project pages
 * receive its pointer.
 */
#include "netmodule/options/frmOptions.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "netmodule/gui/modUtilityGui.h"
#include "netmodule/options/NamedControl.h"
#include "netmodule/options/CommonDialog.h"
#include "netmodule/options/clsInferenceOptions.h"
#include "netmodule/options/clsLearningOptions.h"
#include "netmodule/options/clsMiscOptions.h"
#include "netmodule/options/clsProjectOptions.h"
#include "netmodule/options/clsSysOptions.h"

namespace cvmodule {
namespace {

QLabel* label(const char* text) { return new QLabel(QString::fromUtf8(text)); }
QPushButton* button(const char* name, const char* text) {
  // The name becomes the widget's object name, separate from the caption, so the caption can
  // change without affecting a lookup by name.
  return named(new QPushButton(QString::fromUtf8(text)), name);
}
QLineEdit* box(const char* name) { return named(new QLineEdit, name); }
QComboBox* list(const char* name) { return named(new QComboBox, name); }
ColorSwatch* swatch(const char* name) { return named(new ColorSwatch, name); }

// The tab captions hold their string numbers until the form is localised.
const char* const kTabs[] = {"1102", "1103", "1104", "1105", "1117"};

}  // namespace

frmOptions::frmOptions(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmOptions"));
  setProperty("Tag", QStringLiteral("1052"));
  cdgComDlg_ = new CommonDialog(this);

  auto* tabs = named(new QTabWidget(this), "tabOpts");
  QWidget* pages[5];
  // The assignment inside the call keeps each new page in pages while the tab widget takes
  // ownership of it. The position in kTabs decides which build method fills the page further down.
  for (int i = 0; i < 5; ++i) tabs->addTab(pages[i] = new QWidget, QString::fromLatin1(kTabs[i]));

  auto* cmdOK = button("cmdOK", "OK");
  auto* cmdCancel = button("cmdCancel", "ｷｬﾝｾﾙ");
  auto* cmdApply = button("cmdApply", "適用(&A)");
  // Makes Enter press OK when no other button has the focus.
  cmdOK->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  buttons->addWidget(cmdApply);
  auto* main = new QVBoxLayout(this);
  main->addWidget(tabs);
  main->addLayout(buttons);
  connect(cmdOK, &QPushButton::clicked, this, [this] {
    // The dialog closes only when every page was stored; after a failure it stays open so the
    // input can be corrected.
    if (applyAll()) accept();
  });
  connect(cmdApply, &QPushButton::clicked, this, [this] { applyAll(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });

  // At this point the form holds just the tab widget with empty pages and the three buttons. The
  // contents of the tabs are built afterwards, with the literal texts given in the build methods.
  modUtility::localizeForm(this);
  // The page indexes must keep to the order of kTabs, or a tab would carry the caption of another
  // one.
  buildSystemTab(pages[0]);
  buildProjectTab(pages[1]);
  buildInferenceTab(pages[2]);
  buildLearningTab(pages[3]);
  buildMiscTab(pages[4]);
}

void frmOptions::buildSystemTab(QWidget* tab) {
  auto* frame = new QGroupBox(QStringLiteral("Log"));
  auto* txtLogPath = box("txtLogPath");
  auto* cmdLogPath = button("cmdLogPath", "...");
  auto* txtLogLines = box("txtLogLines");
  auto* cmbLogLvl = list("cmbLogLvl");
  auto* grid = new QGridLayout(frame);
  grid->addWidget(label("File Path:"), 0, 0);
  grid->addWidget(txtLogPath, 0, 1);
  grid->addWidget(cmdLogPath, 0, 2);
  grid->addWidget(label("Max Lines:"), 1, 0);
  grid->addWidget(txtLogLines, 1, 1);
  grid->addWidget(label("Level:"), 2, 0);
  grid->addWidget(cmbLogLvl, 2, 1);
  // Giving the tab a layout makes the frame a child of the tab, so the controls inside it are
  // shown and deleted with the form.
  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(frame);
  layout->addStretch();
  // The page object is a child of the dialog, which deletes it, and the member is just a pointer
  // for applyAll. The other build methods follow the same pattern.
  sys_ = new clsSysOptions(this);
  // Init comes after the controls exist, because it connects them and writes the stored values
  // into them straight away.
  sys_->Init(txtLogPath, cmdLogPath, txtLogLines, cmbLogLvl, cdgComDlg_);
}

void frmOptions::buildProjectTab(QWidget* tab) {
  auto* window = new QGroupBox(QStringLiteral("Project Window"));
  auto* pcbPWBCol = swatch("pcbPWBCol");
  auto* cmdPWSelColor = button("cmdPWSelColor", "...");
  auto* windowGrid = new QGridLayout(window);
  windowGrid->addWidget(label("Back Color:"), 0, 0);
  windowGrid->addWidget(pcbPWBCol, 0, 1);
  windowGrid->addWidget(cmdPWSelColor, 0, 2);

  auto* node = new QGroupBox(QStringLiteral("Node"));
  auto* pcbNodeBGClr = swatch("pcbNodeBGClr");
  auto* cmdNodeBGClr = button("cmdNodeBGClr", "...");
  auto* pcbNodeNmClr = swatch("pcbNodeNmClr");
  auto* cmdNodeNmClr = button("cmdNodeNmClr", "...");
  auto* txtNodeFont = box("txtNodeFont");
  // The box shows just the family name, while the page keeps the whole font with its style and
  // size. Typing here could not change that font, so the button beside it is the way to choose
  // one.
  txtNodeFont->setReadOnly(true);
  auto* cmdNodeFont = button("cmdNodeFont", "...");
  auto* txtNodeW = box("txtNodeW");
  auto* txtNodeH = box("txtNodeH");
  auto* nodeGrid = new QGridLayout(node);
  nodeGrid->addWidget(label("Back Color:"), 0, 0);
  nodeGrid->addWidget(pcbNodeBGClr, 0, 1);
  nodeGrid->addWidget(cmdNodeBGClr, 0, 2);
  nodeGrid->addWidget(label("Name Color:"), 1, 0);
  nodeGrid->addWidget(pcbNodeNmClr, 1, 1);
  nodeGrid->addWidget(cmdNodeNmClr, 1, 2);
  nodeGrid->addWidget(label("Font:"), 2, 0);
  nodeGrid->addWidget(txtNodeFont, 2, 1);
  nodeGrid->addWidget(cmdNodeFont, 2, 2);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(label("W:"));
  sizeRow->addWidget(txtNodeW);
  sizeRow->addWidget(label("H:"));
  sizeRow->addWidget(txtNodeH);
  nodeGrid->addWidget(label("Size:"), 3, 0);
  // Spans columns 1 and 2, since the size row has no button of its own and needs space for two
  // boxes.
  nodeGrid->addLayout(sizeRow, 3, 1, 1, 2);

  auto* link = new QGroupBox(QStringLiteral("Link"));
  auto* pcbLinkClr = swatch("pcbLinkClr");
  auto* cmdLinkClr = button("cmdLinkClr", "...");
  auto* txtLinkW = box("txtLinkW");
  auto* linkGrid = new QGridLayout(link);
  linkGrid->addWidget(label("Color:"), 0, 0);
  linkGrid->addWidget(pcbLinkClr, 0, 1);
  linkGrid->addWidget(cmdLinkClr, 0, 2);
  linkGrid->addWidget(label("Width:"), 1, 0);
  linkGrid->addWidget(txtLinkW, 1, 1);

  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(window);
  layout->addWidget(node);
  layout->addWidget(link);
  layout->addStretch();
  project_ = new clsProjectOptions(this);
  // Many of these arguments share a type, so the compiler cannot notice two that are swapped.
  // Exchanging txtNodeW and txtNodeH, for instance, would compile and store a size of 80,40 as
  // 40,80.
  project_->Init(pcbPWBCol, cmdPWSelColor, pcbNodeBGClr, cmdNodeBGClr, pcbNodeNmClr, cmdNodeNmClr, txtNodeFont,
                 cmdNodeFont, txtNodeW, txtNodeH, pcbLinkClr, cmdLinkClr, txtLinkW, cdgComDlg_);
}

void frmOptions::buildInferenceTab(QWidget* tab) {
  auto* cmbInfAlgo = list("cmbInfAlgo");
  auto* fraInfParamMSSM = named(new QGroupBox(QStringLiteral("Parameter")), "fraInfParamMSSM");
  auto* cmbInfParTypeMSSM = list("cmbInfParTypeMSSM");
  auto* txtInfParValueMSSM = box("txtInfParValueMSSM");
  auto* paramGrid = new QGridLayout(fraInfParamMSSM);
  paramGrid->addWidget(label("Type:"), 0, 0);
  paramGrid->addWidget(cmbInfParTypeMSSM, 0, 1);
  paramGrid->addWidget(label("Value:"), 1, 0);
  paramGrid->addWidget(txtInfParValueMSSM, 1, 1);

  auto* hidden = new QGroupBox(QStringLiteral("Hidden State"));
  auto* txtExpr = box("txtExpr");
  auto* lstHidden = named(new QListWidget, "lstHidden");
  auto* cmdAddExpr = button("cmdAddExpr", "Add");
  auto* cmdDelExpr = button("cmdDelExpr", "Del");
  auto* hiddenGrid = new QGridLayout(hidden);
  hiddenGrid->addWidget(txtExpr, 0, 0);
  hiddenGrid->addWidget(cmdAddExpr, 0, 1);
  hiddenGrid->addWidget(lstHidden, 1, 0);
  // Keeps the Del button at the upper edge of its cell instead of centring it beside the tall
  // list.
  hiddenGrid->addWidget(cmdDelExpr, 1, 1, Qt::AlignTop);

  auto* layout = new QVBoxLayout(tab);
  auto* algoRow = new QHBoxLayout;
  algoRow->addWidget(label("Algorithm:"));
  algoRow->addWidget(cmbInfAlgo, 1);
  layout->addLayout(algoRow);
  layout->addWidget(fraInfParamMSSM);
  // No stretch follows, unlike on the other tabs, so the spare height goes to the group with the
  // hidden-node list.
  layout->addWidget(hidden);
  inference_ = new clsInferenceOptions(this);
  // The inference dialog binds the same page class to controls of its own, so a change to this
  // argument list has to be made in both places.
  inference_->Init(cmbInfAlgo, fraInfParamMSSM, cmbInfParTypeMSSM, txtInfParValueMSSM, txtExpr, lstHidden,
                   cmdAddExpr, cmdDelExpr);
}

void frmOptions::buildLearningTab(QWidget* tab) {
  auto* frame = new QGroupBox(QStringLiteral("Learning Parameters"));
  auto* txtLrngMaxPar = box("txtLrngMaxPar");
  auto* cmbLrngInfoType = list("cmbLrngInfoType");
  auto* txtLrngInfoThresh = box("txtLrngInfoThresh");
  auto* cmbLrngQMType = list("cmbLrngQMType");
  auto* txtLrngQMThresh = box("txtLrngQMThresh");
  auto* grid = new QGridLayout(frame);
  grid->addWidget(label("Max Parents:"), 0, 0);
  grid->addWidget(txtLrngMaxPar, 0, 1);
  grid->addWidget(label("Independency Judgment Function:"), 1, 0);
  grid->addWidget(cmbLrngInfoType, 1, 1);
  grid->addWidget(label("Independency Threshold:"), 2, 0);
  grid->addWidget(txtLrngInfoThresh, 2, 1);
  grid->addWidget(label("Quality Measure:"), 3, 0);
  grid->addWidget(cmbLrngQMType, 3, 1);
  grid->addWidget(label("Quality Measure Threshold:"), 4, 0);
  grid->addWidget(txtLrngQMThresh, 4, 1);
  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(frame);
  layout->addStretch();
  learning_ = new clsLearningOptions(this);
  // The boxes and lists alternate in the order of the rows above. The info threshold and the
  // quality threshold are both line edits, so swapping them would compile and store each under the
  // other's key.
  learning_->Init(txtLrngMaxPar, cmbLrngInfoType, txtLrngInfoThresh, cmbLrngQMType, txtLrngQMThresh);
}

void frmOptions::buildMiscTab(QWidget* tab) {
  auto* txtPrec = box("txtPrec");
  auto* row = new QHBoxLayout;
  row->addWidget(label("Numeric Precision:"));
  row->addWidget(txtPrec, 1);
  auto* layout = new QVBoxLayout(tab);
  layout->addLayout(row);
  layout->addStretch();
  misc_ = new clsMiscOptions(this);
  // The box already holds the stored precision when this returns, as Init reads the setting
  // itself.
  misc_->Init(txtPrec);
}

bool frmOptions::applyAll() {
  // Qt keeps override cursors on a stack, so this call needs exactly one restoreOverrideCursor
  // below; otherwise the wait cursor would remain for the whole application.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Keeps the user from editing the controls or pressing a button again while the pages are being
  // stored.
  setEnabled(false);
  // The chain stops at the first page that fails, and pages before it have already been stored.
  // With a bad node width, for example, the log settings are written, while the inference,
  // learning and misc pages are not asked at all.
  const bool all = sys_->Apply() && project_->Apply() && inference_->Apply() && learning_->Apply() && misc_->Apply();
  setEnabled(true);
  QApplication::restoreOverrideCursor();
  return all;
}

// Does the same as the Apply button: the result is dropped and the dialog is neither closed nor
// accepted.
void frmOptions::SaveToFile() { applyAll(); }

}  // namespace cvmodule
