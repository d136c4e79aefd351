/*
 * Ties the controls of the wizard's five steps to the data file's column names and to a learning
 * parameter. Names come from the file in step 1, are picked in step 2, get link constraints and
 * parent limits in step 3 and are summed up in step 5; step 4 sets criteria and thresholds. User
 * edits are written to the parameter at once by the event handlers, while the CheckParameter
 * methods test the texts in the boxes. In steps 2 to 5 Init must run first, because the other
 * methods use the pointers it stores.
 */
#include "netmodule/nodes/gui/ModelCnstWizSteps.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

#include "bnengine/com/ParamLearning.h"
#include "netmodule/gui/modUtilityGui.h"
#include "netmodule/nodes/LearningLinks.h"
#include "netmodule/nodes/ModelWizardSteps.h"
#include "netmodule/nodes/gui/GridCorner.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "platform/MsgBox.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"
#include "platform/qt/QtText.h"

namespace netnodes {
namespace {

constexpr const char* kFileDialogTitle = "File Data Source";
constexpr int kFileFilterId = 1092;

using platform::qtext::qs;
using platform::qtext::ss;

int gridTwips(const platform::FlexGrid& g) { return platform::pixelsToTwips(g.width()); }

// Selects the item whose text equals the setting; none equal keeps the
// selection.
void selectByText(QComboBox* box, const std::string& text) {
  const int at = box->findText(qs(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (at >= 0) box->setCurrentIndex(at);
}

// Replaces the entries and selects one so that the index handler is sure to run for a valid index.
void fillChoices(QComboBox* box, const std::vector<std::string>& names, int32_t index) {
  {
    // Filling is no user's choice; selecting the item is.
    const QSignalBlocker quiet(box);
    box->clear();
    for (const std::string& n : names) box->addItem(qs(n));
    // Adding the first entry to an empty combo box selects it by itself. Without this reset,
    // choosing index 0 below would be no change and would send no signal.
    box->setCurrentIndex(-1);
  }
  box->setCurrentIndex(index);
}

}  // namespace

// ---- step 1

void clsModelCnstWiz1::Init(QLineEdit* txtFile, QPushButton* cmdBrowse) {
  txtFile_ = txtFile;
  connect(cmdBrowse, &QPushButton::clicked, this, [this] { browse(); });
}

void clsModelCnstWiz1::setDataFile(const std::string& file) {
  dataFile_ = file;
  if (txtFile_) txtFile_->setText(qs(file));
}

// Reads the file anew on each call, so the names follow its present content.
std::vector<std::string> clsModelCnstWiz1::Nodes() const { return wizard::readDataColumns(dataFile_); }

// The dialog starts from the path in the box; if it returns false, box and dataFile_ stay as they
// were.
void clsModelCnstWiz1::browse() {
  std::string file = ss(txtFile_->text());
  if (!cvmodule::modUtility::showFileDialog(txtFile_->window(), kFileDialogTitle, false, "csv",
                                            cvmodule::loadResString(kFileFilterId), file))
    return;
  txtFile_->setText(qs(file));
  dataFile_ = ss(txtFile_->text());
}

// ---- step 2

void clsModelCnstWiz2::Init(LearningParamPtr param, platform::FlexGrid* grdNodes, QLabel* lblNodes) {
  param_ = std::move(param);
  grid_ = grdNodes;
  count_ = lblNodes;
  grid_->onClick = [this] { clicked(); };
}

// The flags from markTargets run parallel to names_, and name i stands in grid row i + 1 below the
// header. The click handler relies on this order.
void clsModelCnstWiz2::setNodes(const std::vector<std::string>& names) {
  names_ = names;
  const std::vector<bool> flags = wizard::markTargets(*param_, names_);
  platform::FlexGrid& g = *grid_;
  g.reset();
  g.setCols(3);
  g.setRows(static_cast<int>(names_.size()) + 1);
  g.setColWidth(0, 500);
  g.setColWidth(1, 500);
  // The name column takes what the two 500-wide columns leave, less 100 to spare: a grid 6000
  // twips wide gives 4900. The floor of 0 covers a very narrow grid.
  g.setColWidth(2, std::max(gridTwips(g) - 1000 - 100, 0));
  g.setColAlignment(1, Qt::AlignCenter);
  g.setText(0, 0, "No.");
  g.setText(0, 1, "選択");
  g.setText(0, 2, "ノード名");
  showCornerText(g, 500);
  for (size_t i = 0; i < names_.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    g.setText(row, 0, std::to_string(row));
    g.setText(row, 1, flags[i] ? wizard::kMarked : "");
    g.setText(row, 2, names_[i]);
  }
  count_->setText(QString::number(names_.size()));
}

void clsModelCnstWiz2::clicked() {
  platform::FlexGrid& g = *grid_;
  // Only the mark column below the header reacts.
  if (g.Col() != 1 || g.Row() < 1) return;
  const bool marked = g.text(g.Row(), 1) != wizard::kMarked;
  g.setText(g.Row(), 1, marked ? wizard::kMarked : "");
  // Grid rows count from 1 and targets from 0, so a click in row 3 changes target 2.
  wizard::setTarget(*param_, static_cast<size_t>(g.Row() - 1), marked);
}

// The marks in the grid are the source here, not the parameter. requireSelection raises on an
// empty list, so a caller never receives one.
std::vector<std::string> clsModelCnstWiz2::SelData() const {
  std::vector<std::string> selected;
  for (int r = 1; r < grid_->Rows(); ++r)
    if (grid_->text(r, 1) == wizard::kMarked) selected.push_back(grid_->text(r, 2));
  wizard::requireSelection(selected);
  return selected;
}

// ---- step 3

void clsModelCnstWiz3::Init(LearningParamPtr param, QListWidget* lstFrom, platform::FlexGrid* grdTo,
                            QLineEdit* txtMaxPrnt) {
  param_ = std::move(param);
  list_ = lstFrom;
  grid_ = grdTo;
  maxBox_ = txtMaxPrnt;
  connect(list_, &QListWidget::currentRowChanged, this, [this](int) { listClicked(); });
  grid_->onClick = [this] { gridClicked(); };
  connect(maxBox_, &QLineEdit::textChanged, this, [this] { maxChanged(); });
}

void clsModelCnstWiz3::setNodes(const std::vector<std::string>& names) {
  names_ = names;
  // Has to come before the list selection below, which reads the constraints and maxima back for
  // display.
  wizard::resetConstraints(*param_, names_);
  {
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (const std::string& n : names_) list_->addItem(qs(n));
    // With no row current, choosing row 0 below is a real change, so listClicked runs and fills
    // grid and box.
    list_->setCurrentRow(-1);
  }
  // Nothing is selected yet, so this leaves just the header. It matters when there are no names,
  // since no click follows to clear the old rows.
  fillGrid();
  if (!names_.empty()) list_->setCurrentRow(0);  // acts as a click
}

std::string clsModelCnstWiz3::selectedName() const {
  const QListWidgetItem* item = list_->currentItem();
  return item ? ss(item->text()) : std::string();
}

// Lists every node but the selected one with its present constraint. Without a selection only the
// header remains.
void clsModelCnstWiz3::fillGrid() {
  platform::FlexGrid& g = *grid_;
  g.reset();
  g.setCols(2);
  const std::string from = selectedName();
  // One less than the names because a node cannot link to itself: four names give three rows plus
  // the header. The count relies on distinct names.
  const int rows = from.empty() ? 0 : static_cast<int>(names_.size()) - 1;
  g.setRows(std::max(rows, 0) + 1);
  g.setColWidth(1, 1000);
  g.setColWidth(0, std::max(gridTwips(g) - 1000 - 100, 0));
  g.setColAlignment(1, Qt::AlignCenter);
  g.setText(0, 0, "ノード名");
  g.setText(0, 1, "リンク");
  showCornerText(g, g.ColWidth(0));
  if (from.empty()) return;
  int row = 0;
  for (const std::string& to : names_) {
    // Skipping shifts the later names up by one, so a row number is no index into names_;
    // gridClicked therefore takes the target from the text in column 0.
    if (to == from) continue;
    ++row;
    g.setText(row, 0, to);
    g.setText(row, 1, links::constraintOf(*param_, from, to));
  }
}

void clsModelCnstWiz3::listClicked() {
  fillGrid();
  const std::string name = selectedName();
  if (name.empty()) return;
  const int most = wizard::maxParentsOf(*param_, name);
  // A negative maximum shows as an empty box. Changing the text also fires maxChanged, which works
  // on the newly chosen node because the selection has already moved.
  maxBox_->setText(most < 0 ? QString() : QString::number(most));
}

void clsModelCnstWiz3::gridClicked() {
  platform::FlexGrid& g = *grid_;
  const std::string from = selectedName();
  if (g.Col() != 1 || g.Row() < 1 || from.empty()) return;
  // The row the selection started from decides the next state, and all selected rows get that same
  // state, whatever each held before.
  const std::string next = wizard::nextConstraint(g.text(g.Row(), 1));
  // Row and RowSel may come in either order: a drag up from row 5 to row 2 gives 2 to 5. The loop
  // starts at 1 at the least, to spare the header.
  const int r1 = std::min(g.Row(), g.RowSel()), r2 = std::max(g.Row(), g.RowSel());
  for (int r = std::max(r1, 1); r <= r2; ++r) {
    g.setText(r, 1, next);
    links::setConstraint(*param_, from, g.text(r, 0), next);
  }
}

void clsModelCnstWiz3::maxChanged() {
  cvmodule::modUtility::checkIntTextBox(maxBox_);
  const std::string text = ss(maxBox_->text());
  double value = 0;
  const std::string name = selectedName();
  // Without a selected node, or with a text that is no number, the stored maximum stays as it was.
  if (name.empty() || !cvmodule::modUtility::parseNumber(text, value)) return;
  wizard::setMaxParents(*param_, name, text);
}

bool clsModelCnstWiz3::CheckParameter() const {
  if (wizard::validMaxParents(ss(maxBox_->text()))) return true;
  platform::msgBox(wizard::kMaxParentsMessage, platform::vbOKOnly);
  return false;
}

// ---- step 4

void clsModelCnstWiz4::Init(LearningParamPtr param, QComboBox* cmbInfoType, QLineEdit* txtInfoThrs,
                            QComboBox* cmbQMType, QLineEdit* txtQMThrs, bool useSettings) {
  param_ = std::move(param);
  infoType_ = cmbInfoType;
  qmType_ = cmbQMType;
  infoThrs_ = txtInfoThrs;
  qmThrs_ = txtQMThrs;
  // The handlers first: every change below acts as the user's.
  connect(infoType_, &QComboBox::currentIndexChanged, this, [this](int i) {
    // The list index is itself the value stored, so the order of the names must match the
    // parameter's numbering. An index of -1 means no choice and is not stored.
    if (i >= 0) param_->put_InfoCriterion(i);
  });
  connect(qmType_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i >= 0) param_->put_QualityMeasure(i);
  });
  connect(infoThrs_, &QLineEdit::textChanged, this, [this] { thresholdChanged(infoThrs_); });
  connect(qmThrs_, &QLineEdit::textChanged, this, [this] { thresholdChanged(qmThrs_); });

  // The values are copied out before the controls are touched, because each change to a control
  // writes back to the parameter.
  int32_t info = 0, quality = 0;
  double infoThreshold = 0, qmThreshold = 0;
  param_->get_InfoCriterion(&info);
  param_->get_QualityMeasure(&quality);
  param_->get_InfoThreshold(&infoThreshold);
  param_->get_QMThreshold(&qmThreshold);
  fillChoices(infoType_, wizard::infoCriterionNames(), info);
  fillChoices(qmType_, wizard::qualityMeasureNames(), quality);
  infoThrs_->setText(qs(cvmodule::modKBXUtil::numberText(infoThreshold)));
  qmThrs_->setText(qs(cvmodule::modKBXUtil::numberText(qmThreshold)));
  // The settings come after the parameter's values so that they win, and they reach the parameter
  // through the same handlers. An empty threshold setting, or a type name not in the list, leaves
  // the parameter's own value showing.
  if (!useSettings) return;
  const cvmodule::clsProperty& settings = cvmodule::modSingleton::getProperty();
  const auto setting = [&](const char* key) { return settings.GetValue(key, "learning"); };
  if (const std::string t = setting("info_thrs"); !t.empty()) infoThrs_->setText(qs(t));
  if (const std::string t = setting("qm_thrs"); !t.empty()) qmThrs_->setText(qs(t));
  selectByText(infoType_, setting("info_type"));
  selectByText(qmType_, setting("qm_type"));
}

void clsModelCnstWiz4::thresholdChanged(QLineEdit* box) {
  cvmodule::modUtility::checkIntTextBox(box);
  double value = 0;
  // A text that is no number leaves the last valid threshold in the parameter, which is why
  // CheckParameter tests the box texts again.
  if (!cvmodule::modUtility::parseNumber(ss(box->text()), value)) return;
  if (box == infoThrs_) param_->put_InfoThreshold(value);
  else param_->put_QMThreshold(value);
}

bool clsModelCnstWiz4::CheckParameter() const {
  const char* message = nullptr;
  // One message at a time: the information threshold is tested first, and the other only when it
  // passes.
  if (!wizard::validThreshold(ss(infoThrs_->text()))) message = wizard::kInfoThresholdMessage;
  else if (!wizard::validThreshold(ss(qmThrs_->text()))) message = wizard::kQMThresholdMessage;
  if (!message) return true;
  platform::msgBox(message, platform::vbOKOnly);
  return false;
}

// ---- step 5

void clsModelCnstWiz5::Init(LearningParamPtr param, QPlainTextEdit* txtConfirm) {
  param_ = std::move(param);
  box_ = txtConfirm;
}

void clsModelCnstWiz5::UpdateSummary(const std::vector<std::string>& selected) {
  // Emptied first, so that no old summary remains if building the new one raises an error.
  box_->clear();
  // The box breaks lines at LF.
  box_->setPlainText(qs(wizard::summary(selected, *param_)).remove(QLatin1Char('\r')));
}

}  // namespace netnodes
