/*
 * Fills a two-tab dialog from a parameter object and writes the user's choices back into it. Init
 * has to run before showModal, because the handlers use param_ without testing it for null. The
 * marks in grdNodes_ are the source of the selection: leaving the first tab copies them to
 * selNames_, from which the node list and the link grid are rebuilt. Links, thresholds and the
 * parent maximum reach param_ while they are edited, the two criteria only in confirm. That method
 * commits the open cell editor, runs the checks, stores the selection for the caller and closes
 * the dialog.
 */
#include "netmodule/nodes/gui/frmMakeNetwork.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <algorithm>
#include <exception>

#include "bnengine/com/ParamLearning.h"
#include "netmodule/gui/modUtilityGui.h"
#include "netmodule/nodes/LearningLinks.h"
#include "netmodule/nodes/gui/GridCorner.h"
#include "netmodule/options/AppHelpFile.h"
#include "netmodule/settings/EngineMessages.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/gui/modKBXUtilGui.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "platform/MsgBox.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Help.h"
#include "platform/qt/Modal.h"
#include "platform/qt/Twips.h"
#include "platform/qt/QtText.h"
#include "platform/FailureLog.h"

namespace netnodes {
namespace {

using cvmodule::modCVError::raiseAppError;
using platform::named;
using platform::placeTwips;
using platform::pixelsToTwips;
using platform::twipsToPixels;

constexpr long kHelpContext = 2000;
// Sizes and positions here are in twips; placeTwips takes them as they are, while Qt's own resize
// and setMinimumSize need twipsToPixels first.
constexpr int kWidth = 8000, kHeight = 7500;  // the smallest window too
constexpr int kParameterFrameWidth = 2900;
constexpr int kButtonWidth = 1100, kButtonHeight = 375;
constexpr int kBoxHeight = 300;
constexpr int kMinDivisions = 2, kMaxDivisions = 1000;  // the upper bound excluded
constexpr long kThresholdBound = 1000000000;              // 10 to the power 9
// Unlike kMaxDivisions this bound is itself allowed: the message in checked says 0 or more and
// 10000 or less.
constexpr int kMaxParentsBound = 10000;

// These texts are state as well as display: the code finds selected rows and numeric columns by
// comparing cell text with them, so the grid has to be filled with exactly these strings.
// kCategory also stands in a division list where a numeric column has its count.
const char* const kMarked = "■";
const char* const kNumeric = "数値";
const char* const kCategory = "カテゴリ";

using platform::qtext::qs;
using platform::qtext::ss;

// The text as a 16-bit integer the way the settings convert; 0 when it
// does not convert.
int toInt16(const std::string& text) {
  try {
    return automation::Variant(text).toInt();
  } catch (...) {
    return 0;
  }
}

// Both ends come from kThresholdBound, so the text names the same limits that checked tests,
// -1000000000 to 1000000000.
std::string thresholdMessage(const std::string& subject) {
  return subject + "には" + std::to_string(-kThresholdBound) + "から" + std::to_string(kThresholdBound) + "までの" +
         "数値を入力してください";
}

QPushButton* button(const char* text, const char* name, QWidget* parent) {
  auto* b = named(new QPushButton(QString::fromUtf8(text), parent), name);
  b->setAutoDefault(false);  // Enter in a box presses no button
  return b;
}

QLabel* label(const char* text, const char* name, QWidget* parent) {
  return named(new QLabel(QString::fromUtf8(text), parent), name);
}

}  // namespace

// Builds the controls and connects them, but fills in no data; that is left to Init. The widgets
// belong to their Qt parents, so the member pointers are never deleted here. The two pages start
// without a parent and get one from addTab.
frmMakeNetwork::frmMakeNetwork(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmMakeNetwork"));
  setWindowTitle(QStringLiteral("モデル構築"));

  TabMain_ = named(new QTabWidget(this), "TabMain");
  fraSetParameter_ = named(new QWidget, "fraSetParameter");
  fraOption_ = named(new QWidget, "fraOption");
  TabMain_->addTab(fraSetParameter_, QStringLiteral("パラメータ設定"));
  TabMain_->addTab(fraOption_, QStringLiteral("オプション"));

  fraSelectNode_ = named(new QGroupBox(QStringLiteral("ノード選択"), fraSetParameter_), "fraSelectNode");
  lblTotal_ = label("総ノード数", "lblTotal", fraSelectNode_);
  lblNodes_ = label("", "lblNodes", fraSelectNode_);
  grdNodes_ = named(new platform::FlexGrid(fraSelectNode_), "grdNodes");
  // A single line edit serves the whole grid: nodesMouseUp lays it over the clicked count cell and
  // commitCell takes its text back. It is a sibling of the grid, not a child.
  txtCell_ = named(new QLineEdit(fraSelectNode_), "txtCell");
  txtCell_->hide();

  fraLearnParameter_ = named(new QGroupBox(QStringLiteral("学習パラメータ"), fraSetParameter_), "fraLearnParameter");
  QWidget* f = fraLearnParameter_;
  auto* lblInfoType = label("独立性の判定関数", "lblInfoType", f);
  cmbInfoType_ = named(new QComboBox(f), "cmbInfoType");
  auto* lblInfoThresh = label("独立性判定の閾値", "lblInfoThresh", f);
  txtInfoThresh_ = named(new QLineEdit(f), "txtInfoThresh");
  auto* lblQMType = label("情報量基準", "lblQMType", f);
  cmbQMType_ = named(new QComboBox(f), "cmbQMType");
  auto* lblQMThrs = label("情報量基準の閾値", "lblQMThrs", f);
  txtQMThresh_ = named(new QLineEdit(f), "txtQMThresh");
  auto* label1 = label("離散化方法", "Label1", f);
  cmbDivMethod_ = named(new QComboBox(f), "cmbDivMethod");
  // The parameter frame keeps its size: its controls are placed once.
  const std::pair<QWidget*, QWidget*> rows[] = {{lblInfoType, cmbInfoType_},
                                                {lblInfoThresh, txtInfoThresh_},
                                                {lblQMType, cmbQMType_},
                                                {lblQMThrs, txtQMThresh_},
                                                {label1, cmbDivMethod_}};
  // Each row takes 760 twips, with the control 270 below its caption: captions stand at 300, 1060,
  // 1820, 2580 and 3340, so the last combo box starts at 3610.
  int top = 300;
  for (const auto& [caption, control] : rows) {
    placeTwips(caption, 150, top, kParameterFrameWidth - 300, 250);
    placeTwips(control, 150, top + 270, kParameterFrameWidth - 300, kBoxHeight + 30);
    top += 760;
  }

  fraLinkConstraint_ = named(new QGroupBox(QStringLiteral("リンクの指定"), fraOption_), "fraLinkConstraint");
  lblFrom_ = label("ノード", "lblFrom", fraLinkConstraint_);
  lstFrom_ = named(new QListWidget(fraLinkConstraint_), "lstFrom");
  lblTo_ = label("子ノードへのリンク制約条件", "lblTo", fraLinkConstraint_);
  grdTo_ = named(new platform::FlexGrid(fraLinkConstraint_), "grdTo");
  lblMaxPrnt_ = label("親の最大数", "lblMaxPrnt", fraLinkConstraint_);
  txtMaxPrnt_ = named(new QLineEdit(fraLinkConstraint_), "txtMaxPrnt");

  // The order matters twice: the connections below pick the buttons by index, and layoutControls
  // places them from the last to the first, starting at the right edge.
  buttons_ = {button("ヘルプ", "cmdHelp", this), button("実行", "cmdRun", this), button("編集", "cmdEdit", this),
              button("ｷｬﾝｾﾙ", "cmdCancel", this)};
  connect(buttons_[0], &QPushButton::clicked, this, [this] { help(); });
  connect(buttons_[1], &QPushButton::clicked, this, [this] { confirm(1); });
  connect(buttons_[2], &QPushButton::clicked, this, [this] { confirm(0); });
  connect(buttons_[3], &QPushButton::clicked, this, [this] { reject(); });

  // Both leaving a cell and scrolling close the editor, since it is a separate widget that would
  // otherwise stay where it was while the cells move beneath it.
  grdNodes_->onMouseUp = [this](Qt::MouseButton, Qt::KeyboardModifiers shift, int, int) { nodesMouseUp(shift); };
  grdNodes_->onLeaveCell = [this] { commitCell(); };
  grdNodes_->onScroll = [this] { commitCell(); };
  grdTo_->onClick = [this] { linkClicked(); };
  connect(lstFrom_, &QListWidget::currentRowChanged, this, [this](int) { fromClicked(); });
  // textChanged also fires when the code itself sets a new text, so filling a box runs boxTyped
  // too and writes the shown value back to param_.
  for (QLineEdit* box : {txtInfoThresh_, txtQMThresh_, txtMaxPrnt_})
    connect(box, &QLineEdit::textChanged, this, [this, box] { boxTyped(box); });
  // Connected after the pages were added, because adding the first tab already emits
  // currentChanged, and tabChanged would then work on a dialog without parameters.
  connect(TabMain_, &QTabWidget::currentChanged, this, [this](int index) { tabChanged(index); });

  setMinimumSize(twipsToPixels(kWidth), twipsToPixels(kHeight));  // a smaller window springs back
  resize(twipsToPixels(kWidth), twipsToPixels(kHeight));
  // Qt holds back the resize event of a window that is not yet shown, so the first layout has to
  // be asked for directly.
  layoutControls();
}

frmMakeNetwork::~frmMakeNetwork() = default;

void frmMakeNetwork::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  layoutControls();
}

// Places everything that depends on the window size, from the outside in: tab, page, frames, then
// the controls in them. The lower limits of 0 keep a very small window from giving negative sizes.
// At the smallest window, 8000 by 7500, the tab is 7600 by 6100, the page 7400 by 5700 and the
// column frame 4100 wide.
void frmMakeNetwork::layoutControls() {
  const int w = pixelsToTwips(width()), h = pixelsToTwips(height());
  const int tabW = std::max(w - 400, 0), tabH = std::max(h - 1400, 0);
  placeTwips(TabMain_, 120, 240, tabW, tabH);
  const int pageW = tabW - 200, pageH = tabH - 400;

  const int frameH = std::max(pageH - 400, 0);
  placeTwips(fraLearnParameter_, 100, 100, kParameterFrameWidth, frameH);
  const int nodeW = std::max(pageW - kParameterFrameWidth - 400, 0);
  placeTwips(fraSelectNode_, 200 + kParameterFrameWidth, 100, nodeW, frameH);
  placeTwips(lblTotal_, 150, 280, 1100, 250);
  placeTwips(lblNodes_, 1300, 280, 1000, 250);
  placeTwips(grdNodes_, 100, 600, std::max(nodeW - 200, 0), std::max(frameH - 800, 0));

  const int linkW = std::max(pageW - 200, 0), linkH = std::max(pageH - 400, 0);
  placeTwips(fraLinkConstraint_, 100, 100, linkW, linkH);
  // Width beyond 6600 is split evenly between the node list and the link grid. A frame of 7200
  // leaves 600, which makes the list 2600 and the grid 4300 wide; the grid then starts at 2850 and
  // ends at 7150, inside the frame.
  const int extra = linkW - 6600;
  const int fromW = std::max(2300 + extra / 2, 0), toW = std::max(4000 + extra / 2, 0);
  const int toLeft = 150 + fromW + 100;
  placeTwips(lblFrom_, 150, 250, fromW, 230);
  placeTwips(lstFrom_, 150, 480, fromW, std::max(linkH - kBoxHeight - 800, 0));
  placeTwips(lblTo_, toLeft, 250, toW, 230);
  placeTwips(grdTo_, toLeft, 480, toW, std::max(linkH - 600, 0));
  const int maxTop = linkH - 200 - kBoxHeight;
  placeTwips(lblMaxPrnt_, 150, maxTop, 1100, kBoxHeight);
  placeTwips(txtMaxPrnt_, 1300, maxTop, 1000, kBoxHeight);

  // Runs from the tab's right edge to the left, 1100 per button and 200 between them. With a tab
  // of 7600 the edge is 7720, so cancel starts at 6620, edit at 5320, run at 4020 and help at
  // 2720.
  int left = 120 + tabW;
  const int buttonTop = 240 + tabH + 100;
  for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it) {
    left -= kButtonWidth;
    placeTwips(*it, left, buttonTop, kButtonWidth, kButtonHeight);
    left -= 200;
  }
}

void frmMakeNetwork::Init(const std::string& dataFile, const std::string& propertyFile,
                          const std::vector<NodeDivision>& divisions, std::shared_ptr<cvapi::CParamLearning> params) {
  dataFile_ = dataFile;
  // A null pointer gets a fresh parameter object, so param_ is set even when Init stops early
  // below. A given object is shared with the caller, who sees the edits made here.
  param_ = params ? std::move(params) : std::make_shared<cvapi::CParamLearning>();
  onOK_ = false;
  try {
    if (!readColumns(propertyFile)) raiseAppError(3, "入力データの列情報が取得できません", "");
  } catch (...) {
    // Without column kinds the error is shown and Init ends here, before the grids and boxes are
    // filled.
    cvmodule::modCVError::showErrInfo(std::current_exception());
    return;
  }
  // The two lists run in parallel: entry i of divisions_ belongs to entry i of selNames_.
  selNames_.clear();
  divisions_.clear();
  for (const auto& [name, division] : divisions) {
    selNames_.push_back(name);
    divisions_.push_back(division);
  }
  // Size and layout come before the grids are filled, because fillNodeGrid and fillLinkGrid derive
  // the width of the name column from the current width of the grid.
  resize(twipsToPixels(kWidth), twipsToPixels(kHeight));
  layoutControls();
  TabMain_->setCurrentIndex(0);

  // The column names are the first line of the table's CSV twin.
  std::vector<std::string> names;
  try {
    names = cvmodule::modKBXUtil::readCsvHeader(cvmodule::modUtility::removeExtension(dataFile_) + ".csv", ",");
  } catch (...) {
    // A failed read is treated like an empty header, so both cases end in the one message below.
    names.clear();
  }
  // A header that yields one empty name holds no column; without this the grid would offer a
  // nameless row.
  if (names.size() == 1 && names.front().empty()) names.clear();
  columnNames_ = names;
  if (names.empty()) {
    try {
      // Thrown and caught on the spot, because showErrInfo takes an exception pointer; the message
      // thus takes the same route as the other errors of the dialog.
      raiseAppError(3, cvmodule::loadResString(122), "");
    } catch (...) {
      cvmodule::modCVError::showErrInfo(std::current_exception());
    }
    return;
  }

  // The selection is remembered through the keys of the maximum parents.
  const std::vector<std::string> keys = links::parentsMaxKeys(*param_);
  std::vector<bool> selected;
  std::vector<automation::Variant> flags;
  for (const std::string& name : names) {
    // One flag per column in header order, whatever the order of the keys: columns A, B, C with
    // the keys C and A give true, false, true.
    selected.push_back(std::find(keys.begin(), keys.end(), name) != keys.end());
    flags.emplace_back(selected.back());
  }
  param_->put_TargetColumn(automation::SafeArray(0, std::move(flags)));
  // The grid has to be filled before refreshOptions runs, which reads the selection back from its
  // marks. fillParameters comes after param_ is settled, as it shows the values held there.
  fillNodeGrid(selected, divisions);
  lblNodes_->setText(QString::number(names.size()));
  fillParameters();
  refreshOptions();
  txtCell_->hide();
}

// Returns false when the property file cannot be read or the kinds cannot be determined. The names
// found on the way are dropped; the grid takes its names from the CSV header and pairs them with
// columnKinds_ by position, so both have to follow the same column order.
bool frmMakeNetwork::readColumns(const std::string& propertyFile) {
  cvmodule::NodeSystemInfo record;
  if (!cvmodule::modKBXUtil::readNodePropertyFile(propertyFile, record)) return false;
  std::vector<std::string> names;
  columnKinds_.clear();
  return cvmodule::modKBXUtil::getColumnKinds(dataFile_, record, names, columnKinds_);
}

// Rebuilds the column grid, one row per entry of columnNames_ under a header row. Kinds and flags
// are looked up by position, divisions by name, and a list that is too short leaves the cell
// empty.
void frmMakeNetwork::fillNodeGrid(const std::vector<bool>& selected, const std::vector<NodeDivision>& divisions) {
  platform::FlexGrid& g = *grdNodes_;
  g.reset();
  g.setRows(2);
  g.setCols(4);
  for (int c = 1; c <= 3; ++c) {
    g.setColWidth(c, 1000);
    g.setColAlignment(c, Qt::AlignCenter);
  }
  // The three narrow columns take 1000 each and 100 is kept spare; the name column gets the rest,
  // but at least 600. A grid 3900 wide leaves 800 for the names.
  const int nameTwips = std::max(pixelsToTwips(g.width()) - 3100, 600);
  g.setColWidth(0, nameTwips);
  g.setColAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
  g.setText(0, 0, "　列名　");
  g.setText(0, 1, "属性");
  g.setText(0, 2, "列選択");
  g.setText(0, 3, "離散化数");
  showCornerText(g, nameTwips);
  for (size_t i = 0; i < columnNames_.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    // The grid starts with two rows, the header and one data row, so the first column uses the row
    // already there and only later ones add theirs.
    if (i > 0) g.AddItem(g.Rows());
    const std::string& name = columnNames_[i];
    g.setText(row, 0, name);
    g.setText(row, 1, i < columnKinds_.size() ? columnKinds_[i] : std::string());
    g.setText(row, 2, i < selected.size() && selected[i] ? kMarked : "");
    // The first pair with this name and a real count wins. A category column keeps an empty count
    // cell, since checked supplies the word for it on its own.
    for (const auto& [pairName, division] : divisions)
      if (pairName == name && division != kCategory) {
        g.setText(row, 3, division);
        break;
      }
  }
}

void frmMakeNetwork::fillParameters() {
  // The four values are read before a box is touched, because setting a box's text runs boxTyped,
  // which writes to param_.
  int32_t infoCriterion = 0, qualityMeasure = 0;
  double infoThreshold = 0, qmThreshold = 0;
  param_->get_InfoCriterion(&infoCriterion);
  param_->get_QualityMeasure(&qualityMeasure);
  param_->get_InfoThreshold(&infoThreshold);
  param_->get_QMThreshold(&qmThreshold);
  cmbInfoType_->clear();
  // The position in the list is the stored value: index 1 selects BIC, and confirm writes the
  // current index back. Reordering the entries of either criterion would change the meaning of
  // saved parameters.
  cmbInfoType_->addItems({"AIC", "BIC", "MIC"});
  cmbInfoType_->setCurrentIndex(infoCriterion);
  cmbQMType_->clear();
  cmbQMType_->addItems({"AIC", "BIC", "CHM"});
  cmbQMType_->setCurrentIndex(qualityMeasure);
  cmbDivMethod_->clear();
  cmbDivMethod_->addItems({QStringLiteral("等間隔"), QStringLiteral("等数")});
  // The first method is the default; it stays chosen when dividMethod_ is empty or names none of
  // the entries, as findText then gives -1.
  cmbDivMethod_->setCurrentIndex(0);
  const int chosen = cmbDivMethod_->findText(qs(dividMethod_));
  if (chosen >= 0) cmbDivMethod_->setCurrentIndex(chosen);
  txtInfoThresh_->setText(qs(cvmodule::modKBXUtil::numberText(infoThreshold)));
  txtQMThresh_->setText(qs(cvmodule::modKBXUtil::numberText(qmThreshold)));
}

std::vector<std::string> frmMakeNetwork::getSelNodes() const {
  std::vector<std::string> names;
  // Row 0 is the header, so the data begins at row 1.
  for (int r = 1; r < grdNodes_->Rows(); ++r)
    if (grdNodes_->text(r, 2) == kMarked) names.push_back(grdNodes_->text(r, 0));
  return names;
}

std::vector<NodeDivision> frmMakeNetwork::getSelNodesDivids() const {
  std::vector<NodeDivision> pairs;
  if (selNames_.empty() || selNames_.size() != divisions_.size()) return pairs;
  for (size_t i = 0; i < selNames_.size(); ++i) pairs.emplace_back(selNames_[i], divisions_[i]);
  return pairs;
}

// Handles a finished click or drag in the column grid. In column 2 it toggles the selection mark
// over the rows, in column 3 it copies a count over them and opens the cell editor; a selection
// across several columns changes nothing. A range of rows counts only with a modifier key held, so
// a plain drag just closes the editor.
void frmMakeNetwork::nodesMouseUp(Qt::KeyboardModifiers shift) {
  platform::FlexGrid& g = *grdNodes_;
  if (g.Col() != g.ColSel()) {
    txtCell_->hide();
    return;
  }
  const bool modifier = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (!modifier && g.Row() != g.RowSel()) {
    txtCell_->hide();
    return;
  }
  // The grid's current cell follows the pointer, so the current row is
  // where the selection ends; the range runs to its other corner.
  const int end = g.Row();
  const int r1 = std::min(g.Row(), g.RowSel()), r2 = std::max(g.Row(), g.RowSel());
  if (g.Col() == 2) {
    // The end row decides for the whole range instead of each row toggling by itself. With rows 2
    // to 4 chosen and row 4 unmarked, all three become marked, even if row 2 already was.
    const std::string mark = g.text(end, 2) == kMarked ? "" : kMarked;
    for (int r = r1; r <= r2; ++r) {
      g.setText(r, 2, mark);
      // A column that is no longer selected loses its count, so marking it again starts with an
      // empty cell.
      if (mark.empty()) g.setText(r, 3, "");
    }
  } else if (g.Col() == 3) {
    // The editor keeps its last text after it is hidden, and that text is what gets copied. Typing
    // 5 in row 1 and then shift-clicking row 4 puts 5 into rows 1 to 4, skipping those that are
    // not numeric or not marked.
    if (r1 != r2)
      for (int r = r1; r <= r2; ++r)
        if (g.text(r, 1) == kNumeric && g.text(r, 2) == kMarked) g.setText(r, 3, ss(txtCell_->text()));
    if (g.text(g.Row(), 1) != kNumeric) return;
    // Remembered for commitCell, which can run when the grid's current cell is already another
    // one.
    editRow_ = g.Row();
    editCol_ = g.Col();
    // Editor and grid share a parent, so the grid's own position, converted from pixels, is added
    // to the cell's offset, which is in twips.
    placeTwips(txtCell_, pixelsToTwips(g.x()) + g.CellLeft(), pixelsToTwips(g.y()) + g.CellTop(), g.CellWidth(),
               g.CellHeight());
    txtCell_->setText(g.TextMatrix(editRow_, editCol_));
    txtCell_->show();
    txtCell_->raise();
    txtCell_->setFocus();
  }
}

void frmMakeNetwork::commitCell() {
  // isHidden tells whether the editor itself was hidden, not whether it can be seen. An editor
  // left open on the first tab therefore still counts as open while the options tab is in front,
  // and confirm can commit it from there.
  if (txtCell_->isHidden()) return;
  // Written to the cell it was opened on: the grid reports leaving a cell
  // after its current cell has moved on.
  grdNodes_->setTextMatrix(editRow_, editCol_, txtCell_->text());
  txtCell_->hide();
}

// Brings the options tab in line with the marks: selection, node list, link grid, parent maximum,
// then the stored links. The order counts, since the link grid needs a current item in the list
// and pruneAndRebuild needs the new names and the text of the maximum box.
void frmMakeNetwork::refreshOptions() {
  try {
    selNames_ = getSelNodes();
    // Clearing and refilling the list changes its current row several times; the flag makes
    // fromClicked ignore these signals, and the grid is filled once afterwards.
    filling_ = true;
    lstFrom_->clear();
    for (const std::string& name : selNames_) lstFrom_->addItem(qs(name));
    if (!selNames_.empty()) lstFrom_->setCurrentRow(0);
    filling_ = false;
    fillLinkGrid();
    showMaxParents();
  } catch (...) {
    // Reset here as well, or an exception during the refill would leave fromClicked switched off
    // for good.
    filling_ = false;
  }
  pruneAndRebuild();
}

// Lists the possible child nodes of the current node with their constraints. Without a current
// node the grid keeps its header and one empty row, which linkClicked knows to skip.
void frmMakeNetwork::fillLinkGrid() {
  platform::FlexGrid& g = *grdTo_;
  g.reset();
  g.setRows(2);
  g.setCols(2);
  g.setColWidth(1, 1000);
  g.setColAlignment(1, Qt::AlignCenter);
  const int nameTwips = std::max(pixelsToTwips(g.width()) - 1100, 600);
  g.setColWidth(0, nameTwips);
  g.setColAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
  g.setText(0, 0, "ノード名");
  g.setText(0, 1, "リンク");
  showCornerText(g, nameTwips);
  if (!lstFrom_->currentItem()) return;
  const std::string from = ss(lstFrom_->currentItem()->text());
  int row = 0;
  for (const std::string& to : selNames_) {
    // A node cannot link to itself, so it is left out and row counts only the names written. With
    // A, B and C selected and B current, A lands in row 1 and C in row 2.
    if (to == from) continue;
    if (++row > 1) g.AddItem(g.Rows());
    g.setText(row, 0, to);
    g.setText(row, 1, links::constraintOf(*param_, from, to));
  }
}

void frmMakeNetwork::showMaxParents() {
  std::string value;
  // The stored maximum has priority; the program's settings supply the default when param_ holds
  // none. Text that does not convert shows as 0.
  if (!links::firstParentsMax(*param_, value)) value = cvmodule::modSingleton::getProperty().GetValue("max_parents", "learning");
  txtMaxPrnt_->setText(QString::number(toInt16(value)));
}

// Fits the stored links and parent maxima to selNames_, which has to be current. If pruning fails
// the user is told and the maxima stay untouched; a failure to set the maxima is only logged. The
// maxima are set for the selected names, and Init later recovers the selection from their keys.
void frmMakeNetwork::pruneAndRebuild() {
  try {
    links::pruneLinks(*param_, selNames_);
  } catch (const std::exception& e) {
    platform::msgBox(cvmodule::userText(e.what()));
    return;
  }
  try {
    links::setParentsMax(*param_, selNames_, ss(txtMaxPrnt_->text()));
  } catch (...) {
    platform::logCaught("setting the maximum number of parents");
  }
}

void frmMakeNetwork::linkClicked() {
  platform::FlexGrid& g = *grdTo_;
  if (g.Col() != 1) return;
  const std::string from = lstFrom_->currentItem() ? ss(lstFrom_->currentItem()->text()) : std::string();
  // As in the column grid, the current row is where the selection ends.
  const std::string now = g.text(g.Row(), 1);
  // A click steps through three states: no constraint, required, forbidden, and back to none. The
  // current row sets the step for the range, so rows with different states all end up the same.
  const std::string next = now.empty() ? links::kRequired : now == links::kRequired ? links::kForbidden : "";
  const int r1 = std::min(g.Row(), g.RowSel()), r2 = std::max(g.Row(), g.RowSel());
  for (int r = r1; r <= r2; ++r) {
    const std::string to = g.text(r, 0);
    if (to.empty() || from.empty()) continue;  // the empty row of a grid without names
    g.setText(r, 1, next);
    links::setConstraint(*param_, from, to, next);
  }
}

// Shows the links of the newly chosen node. Nothing has to be saved for the previous one, because
// linkClicked stores each change at once.
void frmMakeNetwork::fromClicked() {
  if (filling_) return;
  try {
    fillLinkGrid();
    showMaxParents();
  } catch (...) {
    platform::logCaught("filling the link grid");
  }
}

void frmMakeNetwork::boxTyped(QLineEdit* box) {
  cvmodule::modUtility::checkIntTextBox(box);
  double value = 0;
  // Text that is not a number, perhaps half typed, leaves the last good value in param_ without a
  // message; checked looks at the box texts again on confirm.
  if (!cvmodule::modUtility::parseNumber(ss(box->text()), value)) return;
  if (box == txtInfoThresh_) {
    param_->put_InfoThreshold(value);
  } else if (box == txtQMThresh_) {
    param_->put_QMThreshold(value);
  } else {
    // The remaining box is the parent maximum, which goes to the selected names as text. Since
    // this runs while the user types, a failure is logged and does not interrupt.
    try {
      links::setParentsMax(*param_, selNames_, ss(box->text()));
    } catch (...) {
      platform::logCaught("setting the maximum number of parents");
    }
  }
}

void frmMakeNetwork::tabChanged(int index) {
  // Marks can change only on the first tab, so leaving it is the moment to rebuild the options.
  // Returning to it needs no work.
  if (currentTab_ == 0 && index != 0) refreshOptions();
  currentTab_ = index;
}

// Each test throws on failure, so the single handler at the end shows the first problem and the
// later tests do not run. divisions is appended to, so the caller has to pass it in empty.
bool frmMakeNetwork::checked(std::vector<std::string>& names, std::vector<std::string>& divisions) {
  using cvmodule::modUtility::isValidNumber;
  try {
    names = getSelNodes();
    if (names.empty()) raiseAppError(3, cvmodule::loadResString(144), "");
    // Walks the same rows in the same order as getSelNodes, so that divisions[i] belongs to
    // names[i].
    for (int r = 1; r < grdNodes_->Rows(); ++r)
      if (grdNodes_->text(r, 2) == kMarked)
        divisions.push_back(grdNodes_->text(r, 1) == kNumeric ? grdNodes_->text(r, 3) : kCategory);
    for (const std::string& d : divisions)
      if (d != kCategory &&
          !isValidNumber(d, std::to_string(kMinDivisions), std::to_string(kMaxDivisions - 1), "int"))
        raiseAppError(3,
                      "離散化数には" + std::to_string(kMinDivisions) + "以上" + std::to_string(kMaxDivisions) +
                          "未満の整数を入力してください",
                      "");
    const std::string lower = std::to_string(-kThresholdBound), upper = std::to_string(kThresholdBound);
    if (!isValidNumber(ss(txtInfoThresh_->text()), lower, upper, "dbl"))
      raiseAppError(3, thresholdMessage("独立性判定の閾値"), "");
    if (!isValidNumber(ss(txtQMThresh_->text()), lower, upper, "dbl"))
      raiseAppError(3, thresholdMessage("情報量基準の閾値"), "");
    const std::string maxText = ss(txtMaxPrnt_->text());
    if (!isValidNumber(maxText, "0", std::to_string(kMaxParentsBound), "int"))
      raiseAppError(3, "親の最大数には0以上" + std::to_string(kMaxParentsBound) + "以下の整数を入力してください", "");
    double maxParents = 0;
    cvmodule::modUtility::parseNumber(maxText, maxParents);
    // Counted before the confirm prunes the links.
    for (const std::string& name : names)
      if (links::requiredLinksInto(*param_, name) > maxParents)
        raiseAppError(3, name + "を終点ノードとする必須リンクの個数が親ノードの最大数を超えています", "");
    return true;
  } catch (...) {
    cvmodule::modCVError::showErrInfo(std::current_exception());
    return false;
  }
}

// Run passes 1 and edit passes 0; the value goes to startType_ and makes no other difference here.
// When a check fails the dialog stays open with the entries as they are.
void frmMakeNetwork::confirm(int type) {
  // A count still in the cell editor belongs to the grid.
  commitCell();
  std::vector<std::string> names, divisions;
  if (!checked(names, divisions)) return;
  param_->put_TargetColumn(automation::SafeArray(0, std::vector<automation::Variant>(names.size(), true)));
  // The criteria are stored as list positions, matching the order in which fillParameters adds the
  // entries. The thresholds need no step here, as boxTyped has already stored them.
  param_->put_QualityMeasure(cmbQMType_->currentIndex());
  param_->put_InfoCriterion(cmbInfoType_->currentIndex());
  // Set before pruneAndRebuild, which works from selNames_; the user may have changed marks
  // without visiting the options tab since.
  selNames_ = names;
  divisions_ = divisions;
  pruneAndRebuild();
  dividMethod_ = ss(cmbDivMethod_->currentText());
  startType_ = type;
  onOK_ = true;
  accept();  // hidden, so that the caller reads the members
}

void frmMakeNetwork::help() {
  const std::string& file = cvmodule::appHelpFile();
  // Without a help file on disk the button does nothing and shows no error.
  if (file.empty() || !cvmodule::modUtility::fileExists(file)) return;
  platform::showHelp(file, platform::HelpCommand::Topic, kHelpContext);
}

void frmMakeNetwork::showModal() {
  cvmodule::modKBXUtil::setTopMostWindow(this, true);
  platform::execModal(*this);
}

void installLearningDialog() {
  // Every call of the factory makes a new dialog without a parent, which the caller owns through
  // the pointer.
  setLearningDialogFactory([] { return std::unique_ptr<LearningDialog>(new frmMakeNetwork); });
}

}  // namespace netnodes
