/*
 * Builds the dialog for one network node, checks what was entered and hands the values back to the
 * caller. The constructor makes and wires the controls, load fills in defaults once, and Owner
 * then replaces them with the values of an existing node. Each grid is edited through the text box
 * below it, which writes into the grid's current cell. On OK the control texts are gathered by
 * input and judged by nodedlg::checkInput, and onOK_ turns true only when nothing is reported. The
 * result methods read the controls directly, so the dialog object must still exist when the caller
 * asks for them.
 */
#include "netmodule/windows/frmNodeDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "netmodule/commands/CommandSupport.h"
#include "netmodule/commands/EngineCall.h"
#include "netmodule/commands/clsPrjManager.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/gui/DialogButtons.h"
#include "netmodule/gui/modUtilityGui.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/toolbox/NodeGlobals.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Modal.h"
#include "platform/qt/Twips.h"
#include "platform/qt/QtText.h"

namespace cvmodule {
namespace {

constexpr int kMsgTooFewStates = 108;
// Grid sizes in twips.
constexpr int kGridWidth = 4800;
constexpr int kGridHeight = 2700;
constexpr int kNumberColWidth = 500;

using platform::qtext::qs;

// The text of every data row of a grid column, in row order.
std::vector<std::string> columnTexts(const platform::FlexGrid& grid, int col) {
  // Row 0 holds the headers, so the data begins at row 1. Empty cells are returned as empty texts
  // and not skipped.
  std::vector<std::string> out;
  for (int r = 1; r < grid.Rows(); ++r) out.push_back(grid.text(r, col));
  return out;
}

// Column 0 shows the position of a row, so it is rewritten after rows are inserted or removed.
void renumber(platform::FlexGrid& grid) {
  for (int r = 1; r < grid.Rows(); ++r) grid.setTextMatrix(r, 0, QString::number(r));
}

// A grid of one empty data row under the headers, its number column 500
// twips wide, the first cell current.
void setupGrid(platform::FlexGrid& grid, std::initializer_list<const char*> headers) {
  grid.reset();
  grid.setCols(static_cast<int>(headers.size()));
  grid.setRows(2);
  int col = 0;
  for (const char* header : headers) grid.setTextMatrix(0, col++, QString::fromLatin1(header));
  grid.setColWidth(0, kNumberColWidth);
  // The current row matters beyond the display: fillRows inserts below it, so it has to be row 1
  // when filling starts.
  grid.selectBlock(1, 1, 1, 1);
}

// Writes the rows' texts from column 1 on, each row after the first
// inserted below the current one, then renumbers.
void fillRows(platform::FlexGrid& grid, const std::vector<std::vector<std::string>>& rows) {
  // The first entry goes into the empty row that setupGrid left. For {"state1"}, {"state2"}: i = 0
  // writes row 1 without inserting, i = 1 inserts row 2 below current row 1 and writes there. With
  // no entries the single empty row remains and is numbered 1.
  for (size_t i = 0; i < rows.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    if (i > 0) grid.AddItem(grid.Row() + 1);
    // Moving the current row along makes the next insertion land below this row and keeps the
    // entries in order.
    grid.setRow(row);
    for (size_t c = 0; c < rows[i].size(); ++c) grid.setText(row, static_cast<int>(c) + 1, rows[i][c]);
  }
  renumber(grid);
  grid.selectBlock(1, 1, 1, 1);
}

platform::FlexGrid* newGrid(const char* name) {
  auto* grid = platform::named(new platform::FlexGrid, name);
  grid->setFixedSize(platform::twipsToPixels(kGridWidth), platform::twipsToPixels(kGridHeight));
  return grid;
}

}  // namespace

// Makes and connects the controls but gives them no node values; that is left to load and Owner.
frmNodeDlg::frmNodeDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmNodeDlg"));
  setWindowTitle(QStringLiteral("Node Property"));
  tabNodeProp_ = platform::named(new QTabWidget(this), "tabNodeProp");

  auto* nodePage = new QWidget;
  txtName_ = platform::named(new QLineEdit, "txtName");
  cmbType_ = platform::named(new QComboBox, "cmbType");
  const char* posNames[2] = {"txtPos0", "txtPos1"};
  const char* sizeNames[2] = {"txtSize0", "txtSize1"};
  for (int i = 0; i < 2; ++i) {
    txtPos_[i] = platform::named(new QLineEdit, posNames[i]);
    txtSize_[i] = platform::named(new QLineEdit, sizeNames[i]);
    // Position and size are shown, not edited; the filter guards text set by code.
    for (QLineEdit* box : {txtPos_[i], txtSize_[i]})
      connect(box, &QLineEdit::textChanged, this, [box] { modUtility::checkIntTextBox(box); });
  }
  txtDesc_ = platform::named(new QPlainTextEdit, "txtDesc");
  auto* nodeGrid = new QGridLayout(nodePage);
  nodeGrid->addWidget(new QLabel(QStringLiteral("Name:")), 0, 0);
  nodeGrid->addWidget(txtName_, 0, 1, 1, 4);
  nodeGrid->addWidget(new QLabel(QStringLiteral("Type:")), 1, 0);
  nodeGrid->addWidget(cmbType_, 1, 1, 1, 4);
  nodeGrid->addWidget(new QLabel(QStringLiteral("Position:")), 2, 0);
  nodeGrid->addWidget(new QLabel(QStringLiteral("X:")), 2, 1);
  nodeGrid->addWidget(txtPos_[0], 2, 2);
  nodeGrid->addWidget(new QLabel(QStringLiteral("Y:")), 2, 3);
  nodeGrid->addWidget(txtPos_[1], 2, 4);
  nodeGrid->addWidget(new QLabel(QStringLiteral("Size:")), 3, 0);
  nodeGrid->addWidget(new QLabel(QStringLiteral("W:")), 3, 1);
  nodeGrid->addWidget(txtSize_[0], 3, 2);
  nodeGrid->addWidget(new QLabel(QStringLiteral("H:")), 3, 3);
  nodeGrid->addWidget(txtSize_[1], 3, 4);
  nodeGrid->addWidget(new QLabel(QStringLiteral("Description:")), 4, 0, Qt::AlignTop);
  nodeGrid->addWidget(txtDesc_, 4, 1, 1, 4);
  tabNodeProp_->addTab(nodePage, QStringLiteral("Node"));

  // The state and attribute pages: a grid, its edit box and two buttons.
  auto page = [this](platform::FlexGrid* grid, QLineEdit* box, QPushButton* add, QPushButton* del, const char* caption) {
    auto* w = new QWidget;
    auto* column = new QVBoxLayout(w);
    column->addWidget(grid);
    column->addWidget(box);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(del);
    column->addLayout(buttons);
    tabNodeProp_->addTab(w, QString::fromUtf8(caption));
  };
  grdStates_ = newGrid("grdStates");
  txtStateName_ = platform::named(new QLineEdit, "txtStateName");
  cmdAddState_ = platform::named(new QPushButton(QStringLiteral("Add")), "cmdAddState");
  cmdDelState_ = platform::named(new QPushButton(QStringLiteral("Delete")), "cmdDelState");
  page(grdStates_, txtStateName_, cmdAddState_, cmdDelState_, "State");
  grdAttrs_ = newGrid("grdAttrs");
  txtAttr_ = platform::named(new QLineEdit, "txtAttr");
  cmdAddAttr_ = platform::named(new QPushButton(QStringLiteral("Add")), "cmdAddAttr");
  cmdDelAttr_ = platform::named(new QPushButton(QStringLiteral("Delete")), "cmdDelAttr");
  page(grdAttrs_, txtAttr_, cmdAddAttr_, cmdDelAttr_, "Attribute");

  const cvmodule::DialogButtons row = cvmodule::makeOkCancelRow();
  QPushButton* okButton = row.ok;
  QPushButton* cancelButton = row.cancel;
  QHBoxLayout* buttons = row.row;
  auto* main = new QVBoxLayout(this);
  main->addWidget(tabNodeProp_);
  main->addLayout(buttons);
  // The dialog takes the size its layout asks for and cannot be resized by the user.
  main->setSizeConstraint(QLayout::SetFixedSize);

  connect(okButton, &QPushButton::clicked, this, [this] { ok(); });
  // Rejecting never touches onOK_, so it stays false and the caller queues nothing.
  connect(cancelButton, &QPushButton::clicked, this, [this] { reject(); });
  connect(cmdAddState_, &QPushButton::clicked, this, [this] { addState(); });
  // delState reports a refused deletion by failing, hence the guard around it.
  connect(cmdDelState_, &QPushButton::clicked, this, [this] { modCVError::guarded([this] { delState(); }); });
  connect(cmdAddAttr_, &QPushButton::clicked, this, [this] { addAttr(); });
  connect(cmdDelAttr_, &QPushButton::clicked, this, [this] { delAttr(); });
  grdStates_->onGotFocus = [this] { gridFocused(grdStates_, txtStateName_); };
  grdAttrs_->onGotFocus = [this] { gridFocused(grdAttrs_, txtAttr_); };
  // The edit box edits whichever cell of its grid was made current last.
  auto follow = [](platform::FlexGrid* grid, QLineEdit* box) {
    // Row 0 and column 0 are left out so that typing cannot overwrite the headers or the row
    // numbers. The grid is the context object, so the connection ends with it.
    QObject::connect(box, &QLineEdit::textChanged, grid, [grid](const QString& text) {
      if (grid->Row() >= 1 && grid->Col() >= 1) grid->setTextMatrix(grid->Row(), grid->Col(), text);
    });
  };
  follow(grdStates_, txtStateName_);
  follow(grdAttrs_, txtAttr_);
}

frmNodeDlg::~frmNodeDlg() = default;

// Runs its body once. Owner calls it before filling in a node, and the call in showModal then does
// nothing; a second run would replace the node's values with the defaults.
void frmNodeDlg::load() {
  if (loaded_) return;
  loaded_ = true;
  cmbType_->clear();
  // The order of the names matters, because Owner uses a node's type code directly as the index in
  // this list.
  for (const char* type : nodedlg::kTypeNames) cmbType_->addItem(QString::fromLatin1(type));
  cmbType_->setCurrentIndex(0);
  for (QLineEdit* box : txtPos_) box->setText(QStringLiteral("0"));
  // A node without a size of its own starts with the one from the settings.
  const auto [width, height] = nodedlg::sizeTexts(modSingleton::getProperty().GetValue("size", "node"));
  txtSize_[0]->setText(qs(width));
  txtSize_[1]->setText(qs(height));
  for (int i = 0; i < 2; ++i) {
    txtPos_[i]->setEnabled(false);
    txtSize_[i]->setEnabled(false);
  }
  // A new node starts with two states, which is also the fewest delState will leave.
  fillStates({"state1", "state2"});
  setupAttrGrid();
  // No node is bound yet, so discrete_ is false and the locks depend on g_isStructureFixed alone.
  applyLocks();
  onOK_ = false;
}

int frmNodeDlg::showModal() {
  load();
  return platform::execModal(*this);
}

void frmNodeDlg::setupStateGrid() {
  setupGrid(*grdStates_, {"No.", "State Name"});
  // 4800 - 600 = 4200 twips; with the 500 of the number column this leaves 100 of the grid's width
  // unused.
  grdStates_->setColWidth(1, kGridWidth - 600);
}

void frmNodeDlg::setupAttrGrid() {
  setupGrid(*grdAttrs_, {"No.", "Key", "Value"});
  // (4800 - 500) / 2 - 60 = 2090 twips for each of the two columns. With the number column that
  // makes 4680, leaving 120 of the grid's width unused.
  const int half = static_cast<int>(std::lround((kGridWidth - kNumberColWidth) / 2.0 - 60));
  grdAttrs_->setColWidth(1, half);
  grdAttrs_->setColWidth(2, half);
  // load does not go through fillRows for this grid, so the one empty row gets its number here.
  grdAttrs_->setTextMatrix(1, 0, QStringLiteral("1"));
}

void frmNodeDlg::fillStates(const std::vector<std::string>& names) {
  setupStateGrid();
  std::vector<std::vector<std::string>> rows;
  for (const std::string& name : names) rows.push_back({name});
  fillRows(*grdStates_, rows);
}

void frmNodeDlg::fillAttrs(const NodeAttrRows& attrs) {
  setupAttrGrid();
  std::vector<std::vector<std::string>> rows;
  for (const NodeAttrRow& row : attrs.rows) rows.push_back({row.key, row.value});
  fillRows(*grdAttrs_, rows);
}

// A fixed structure locks the name as well as the states and attributes; a discrete node locks
// only the latter. It reads discrete_, so it has to run again whenever that changes. Disabling the
// edit boxes also locks the grids, because gridFocused does nothing for a disabled box.
void frmNodeDlg::applyLocks() {
  txtName_->setEnabled(!g_isStructureFixed);
  const bool editable = !discrete_ && !g_isStructureFixed;
  for (QWidget* w : std::initializer_list<QWidget*>{txtAttr_, txtStateName_, cmdAddAttr_, cmdAddState_, cmdDelAttr_,
                                                    cmdDelState_})
    w->setEnabled(editable);
}

void frmNodeDlg::Owner(const NodePtr& node) {
  // The defaults have to go in first, or the load in showModal would overwrite everything filled
  // in below.
  load();
  owner_ = node;
  // Without a node the defaults stay, as for a new node.
  if (!node) return;
  txtName_->setText(qs(toolbox::nameOf(*node)));
  int32_t type = 0;
  checkHr(node->get_Type(&type));
  // A type code without a name leaves the selection as it was.
  if (!nodedlg::typeName(type).empty()) cmbType_->setCurrentIndex(type);
  int32_t x = 0, y = 0;
  checkHr(node->get_PosX(&x));
  checkHr(node->get_PosY(&y));
  // The positions are kept as text, the form in which input passes them along with the texts of
  // the boxes.
  boundPos_[0] = std::to_string(x);
  boundPos_[1] = std::to_string(y);
  txtPos_[0]->setText(qs(boundPos_[0]));
  txtPos_[1]->setText(qs(boundPos_[1]));
  std::string size, desc;
  checkHr(node->get_Attribute("size", &size));
  // A node that has no size attribute keeps showing the default size from the settings.
  if (!size.empty()) {
    int32_t w = 0, h = 0;
    checkHr(node->get_SizeW(&w));
    checkHr(node->get_SizeH(&h));
    txtSize_[0]->setText(QString::number(w));
    txtSize_[1]->setText(QString::number(h));
  }
  checkHr(node->get_Attribute("description", &desc));
  if (!desc.empty()) txtDesc_->setPlainText(qs(desc));
  // The rows are kept besides being shown, since Attrs hands them to resultAttrs together with the
  // edited ones.
  boundAttrs_ = nodedlg::attrRowsOf(toolbox::attributesOf(*node));
  discrete_ = boundAttrs_.discrete;
  std::vector<std::string> labels;
  for (int32_t i = 0; i < toolbox::stateCount(*node); ++i) labels.push_back(toolbox::stateLabel(*node, i));
  fillStates(labels);
  fillAttrs(boundAttrs_);
  // load applied the locks before this node's discrete flag was known, so they are set again.
  applyLocks();
}

void frmNodeDlg::gridFocused(platform::FlexGrid* grid, QLineEdit* box) {
  // A disabled box means the grid is locked, and the focus stays where it is.
  if (!box->isEnabled()) return;
  box->setFocus();
  // Setting the text also fires the box's textChanged, which writes the same text back into the
  // same cell, so the grid keeps its content.
  box->setText(grid->TextMatrix(grid->Row(), grid->Col()));
}

// Puts the new state below the current row and makes it current, so repeated adding continues
// downwards.
void frmNodeDlg::addState() {
  platform::FlexGrid& g = *grdStates_;
  g.AddItem(g.Row() + 1);
  g.setRow(g.Row() + 1);
  g.setCol(1);
  // The number comes from the count of rows, not from the position: with two states Rows() is 4
  // after the insertion, so the name is state3 even when it was inserted below the first.
  g.setTextMatrix(g.Row(), 1, QStringLiteral("state%1").arg(g.Rows() - 1));
  renumber(g);
}

void frmNodeDlg::delState() {
  platform::FlexGrid& g = *grdStates_;
  // At least two states must remain. With two states Rows() is 3, and 3 - 1 = 2 is below 3, so the
  // deletion is refused; with three it goes ahead.
  if (g.Rows() - 1 < 3) cmdsupport::failWith(kMsgTooFewStates);
  g.RemoveItem(g.Row());
  renumber(g);
}

void frmNodeDlg::addAttr() {
  platform::FlexGrid& g = *grdAttrs_;
  // The new row is left empty, and unlike addState this does not move on to it.
  const int current = g.Row();
  g.AddItem(current + 1);
  renumber(g);
}

void frmNodeDlg::delAttr() {
  platform::FlexGrid& g = *grdAttrs_;
  // The last data row stays, since the edit box needs a cell to write to. Unlike delState this
  // ends without a message.
  if (g.Rows() - 1 < 2) return;
  g.RemoveItem(g.Row());
  renumber(g);
}

NodeDlgInput frmNodeDlg::input() const {
  NodeDlgInput in;
  in.name = nodeName();
  for (int i = 0; i < 2; ++i) {
    in.pos[i] = txtPos_[i]->text().toStdString();
    in.size[i] = txtSize_[i]->text().toStdString();
  }
  in.states = states();
  // Set only for a bound node, so checkInput can tell an existing node from a new one.
  if (owner_) in.boundPos = std::make_pair(boundPos_[0], boundPos_[1]);
  return in;
}

void frmNodeDlg::ok() {
  modCVError::guarded([this] {
    // Another node of the active project's network with that name; a name
    // the engine does not know is no node.
    auto nameTaken = [this](const std::string& name) {
      // Without a manager, an active project or a network there is nothing to clash with, so the
      // name counts as free.
      clsPrjManager* manager = modSingleton::getSystem().PrjManager();
      const ProjectPtr prj = manager ? manager->ActivePrj() : nullptr;
      if (!prj || !prj->Network()) return false;
      NodePtr found;
      try {
        checkHr(prj->Network()->get_Node(automation::Variant(name), &found));
      } catch (const EngineError&) {
        return false;
      }
      // A bound node that keeps its name finds itself here, and that is no clash. The comparison
      // is by object, so a different node with the name still counts.
      return found && (!owner_ || found.get() != owner_.get());
    };
    const NodeDlgFailure failure = nodedlg::checkInput(input(), nameTaken);
    // The faulty row is selected before the failure is raised, so the user sees it together with
    // the message.
    if (failure.stateRow > 0) grdStates_->selectBlock(failure.stateRow, 1, failure.stateRow, 1);
    if (failure.message != 0) cmdsupport::failWith(failure.message);
    // Reached only when no message was reported. accept then hides the dialog, and the controls
    // keep their texts for the caller.
    onOK_ = true;
    accept();
  });
}

std::string frmNodeDlg::nodeName() const { return txtName_->text().toStdString(); }

// Taken from the shown text and not from the list index.
int32_t frmNodeDlg::NodeType() const { return nodedlg::typeCode(cmbType_->currentText().toStdString()); }

int32_t frmNodeDlg::NodePosX() const { return nodedlg::toInteger(txtPos_[0]->text().toStdString()); }
int32_t frmNodeDlg::NodePosY() const { return nodedlg::toInteger(txtPos_[1]->text().toStdString()); }

std::vector<std::string> frmNodeDlg::states() const { return columnTexts(*grdStates_, 1); }

StringArray2D frmNodeDlg::Attrs() const {
  std::vector<NodeAttrRow> rows;
  // Rows go on as they stand, an empty one included; the final list is put together by
  // resultAttrs.
  for (int r = 1; r < grdAttrs_->Rows(); ++r) rows.push_back({grdAttrs_->text(r, 1), grdAttrs_->text(r, 2)});
  return nodedlg::resultAttrs(nodedlg::toInteger(txtSize_[0]->text().toStdString()),
                              nodedlg::toInteger(txtSize_[1]->text().toStdString()),
                              txtDesc_->toPlainText().toStdString(), rows, boundAttrs_);
}

}  // namespace cvmodule
