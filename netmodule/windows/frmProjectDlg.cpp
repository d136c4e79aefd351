/*
 * Lets the user view and edit a project's name, file path, description and attributes on two tabs.
 * Owner() copies the project's values into the controls, showModal() runs the dialog, and
 * PrjName(), FilePath() and Attrs() read the results back from the controls. Nothing here writes
 * to the project, so applying the values is left to the caller. Both Owner() and showModal() go
 * through load(), which sets the defaults once.
 */
#include "netmodule/windows/frmProjectDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "bnengine/com/Network.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/gui/DialogButtons.h"
#include "netmodule/gui/modUtilityGui.h"
#include "netmodule/options/NamedControl.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "netmodule/windows/AttributeGrid.h"
#include "netmodule/windows/DialogChecks.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Modal.h"
#include "platform/qt/Twips.h"

namespace cvmodule {
namespace {

constexpr int kStrUntitled = 1068;        // "untitled"
constexpr int kStrProjectFilter = 1067;   // "corvane module プロジェクトファイル (*.xml)|*.xml"
// This attribute is edited in the text box of the first tab and kept out of the attribute grid.
constexpr const char* kDescriptionKey = "description";

}  // namespace

frmProjectDlg::frmProjectDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmProjectDlg"));
  setWindowTitle(QStringLiteral("Project Property"));

  tabProjProp_ = named(new QTabWidget(this), "tabProjProp");
  auto* project = new QWidget;
  txtName_ = named(new QLineEdit, "txtName");
  txtFile_ = named(new QLineEdit, "txtFile");
  // The path can be selected and copied but not typed; it changes only through Owner() and
  // chooseFile().
  txtFile_->setReadOnly(true);
  cmdFile_ = named(new QPushButton(QStringLiteral("...")), "cmdFile");
  txtDesc_ = named(new QPlainTextEdit, "txtDesc");
  txtDesc_->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtDesc_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtDesc_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* projectGrid = new QGridLayout(project);
  projectGrid->addWidget(new QLabel(QStringLiteral("Name:")), 0, 0);
  projectGrid->addWidget(txtName_, 0, 1, 1, 2);
  projectGrid->addWidget(new QLabel(QStringLiteral("File Path:")), 1, 0);
  projectGrid->addWidget(txtFile_, 1, 1);
  projectGrid->addWidget(cmdFile_, 1, 2);
  projectGrid->addWidget(new QLabel(QStringLiteral("Description:")), 2, 0, Qt::AlignTop);
  projectGrid->addWidget(txtDesc_, 2, 1, 1, 2);
  tabProjProp_->addTab(project, QStringLiteral("Project"));

  auto* attribute = new QWidget;
  grdAttrs_ = cvmodule::named(new platform::FlexGrid, "grdAttrs");
  grdAttrs_->setFixedSize(platform::twipsToPixels(4800), platform::twipsToPixels(2700));
  txtAttr_ = named(new QLineEdit, "txtAttr");
  cmdAddAttr_ = named(new QPushButton(QStringLiteral("Add")), "cmdAddAttr");
  cmdDelAttr_ = named(new QPushButton(QStringLiteral("Delete")), "cmdDelAttr");
  auto* attributeBox = new QVBoxLayout(attribute);
  attributeBox->addWidget(grdAttrs_);
  attributeBox->addWidget(txtAttr_);
  auto* attributeButtons = new QHBoxLayout;
  attributeButtons->addStretch();
  attributeButtons->addWidget(cmdAddAttr_);
  attributeButtons->addWidget(cmdDelAttr_);
  attributeBox->addLayout(attributeButtons);
  tabProjProp_->addTab(attribute, QStringLiteral("Attribute"));
  // The grid helper is given the four controls, so they must exist before it is made. Its rows are
  // what Attrs() reads later.
  attrs_ = new AttributeGrid(grdAttrs_, txtAttr_, cmdAddAttr_, cmdDelAttr_, this);

  const cvmodule::DialogButtons row = cvmodule::makeOkCancelRow();
  QPushButton* okButton = row.ok;
  QPushButton* cancelButton = row.cancel;
  QHBoxLayout* buttons = row.row;
  auto* box = new QVBoxLayout(this);
  box->addWidget(tabProjProp_);
  box->addLayout(buttons);
  // The layout holds the dialog at its size hint, so the user cannot resize it.
  box->setSizeConstraint(QLayout::SetFixedSize);

  connect(cmdFile_, &QPushButton::clicked, this, [this] { chooseFile(); });
  connect(okButton, &QPushButton::clicked, this, [this] { ok(); });
  // Cancel keeps the edited texts in the controls, so the caller must look at the outcome before
  // using the accessors.
  connect(cancelButton, &QPushButton::clicked, this, [this] { reject(); });
}

frmProjectDlg::~frmProjectDlg() = default;

std::string frmProjectDlg::PrjName() const { return txtName_->text().toStdString(); }

std::string frmProjectDlg::FilePath() const { return txtFile_->text().toStdString(); }

// Puts the two tabs together again: the whole text of the description box, including anything
// appended from info_, and the current grid rows.
StringArray2D frmProjectDlg::Attrs() const {
  return projectAttributes(txtDesc_->toPlainText().toStdString(), attrs_->rows());
}

void frmProjectDlg::load() {
  // Runs once. A second run, from showModal() after Owner(), would replace the project's name with
  // the untitled text and set up the grid again.
  if (loaded_) return;
  loaded_ = true;
  txtName_->setText(QString::fromStdString(loadResString(kStrUntitled)));
  attrs_->setUp();
  // In workbench mode the file cannot be chosen, but a path set by Owner() is still displayed and
  // returned by FilePath().
  if (isWorkbenchMode(modSingleton::getSystem().AppMode())) {
    cmdFile_->setEnabled(false);
    txtFile_->setEnabled(false);
  }
  onOK_ = false;
}

// Fills the dialog from an existing project, which must not be null. Call it before showModal().
void frmProjectDlg::Owner(const ProjectPtr& prj) {
  // The defaults have to be set first, otherwise they would overwrite the name filled in below.
  load();
  txtName_->setText(QString::fromStdString(prj->name()));
  txtFile_->setText(QString::fromStdString(prj->fileName()));
  const NetworkPtr& net = prj->Network();
  std::string description;
  toolbox::checked(net->get_Attribute(kDescriptionKey, &description));
  if (!description.empty()) txtDesc_->setPlainText(QString::fromStdString(description));
  // info_ is appended directly, without a separator: "abc" and "def" become "abcdef". It then
  // counts as part of the description that Attrs() returns.
  txtDesc_->setPlainText(txtDesc_->toPlainText() + QString::fromStdString(info_));
  KeyValueRows rows;
  // The description is skipped because the text box already holds it. Attributes description,
  // author and version thus give two grid rows, author and version.
  for (auto& attribute : toolbox::attributesOf(*net))
    if (attribute.first != kDescriptionKey) rows.push_back(std::move(attribute));
  attrs_->fill(rows);
}

int frmProjectDlg::showModal() {
  // Without a preceding Owner() call this gives a new project its untitled name and an empty path.
  load();
  return platform::execModal(*this);
}

void frmProjectDlg::chooseFile() {
  modCVError::guarded([this] {
    // The variable goes in with the current path and comes back with the chosen one. When the file
    // dialog returns false, the text box keeps its old path.
    std::string file = FilePath();
    if (!modUtility::showFileDialog(this, kFileDialogTitle, false, kFileDialogExtension,
                                    loadResString(kStrProjectFilter), file))
      return;
    txtFile_->setText(QString::fromStdString(file));
  });
}

void frmProjectDlg::ok() {
  modCVError::guarded([this] {
    // The check comes first, so if it throws, the two lines below are skipped: onOK_ is not set
    // and the dialog stays open for a correction.
    checkProjectName(PrjName());
    onOK_ = true;
    accept();
  });
}

}  // namespace cvmodule
