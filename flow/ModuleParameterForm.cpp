/*
 * Edits the loop parameters of a module node in a checkable, reorderable list and a grid that
 * pairs inputs with outputs fed back to them. myQelnode is to be set before loadFromFile, since
 * the node's rules and output names come from it. setData moves parameters into the controls and
 * getData reads them back, so the controls are the working copy. The output column is edited
 * through a combo box laid over the cell, and storeChoice brings its text into the grid. OK checks
 * the combinations before it marks the form as confirmed.
 */
#include "flow/ModuleParameterForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>

#include "model/qelNode.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"
#include "commonui/ShellGui.h"

using platform::named;
using platform::pixelsToTwips;
using platform::placeTwips;

ModuleParameterForm::ModuleParameterForm(QWidget* parent) : QDialog(parent) {
  setObjectName("ModuleParameterForm");
  m_listLabel = named(new QLabel(QStringLiteral("ループ変数の指定(早く回る順)"), this), "Label1");
  m_gridLabel = named(new QLabel(QStringLiteral("ループ結果の再適用"), this), "Label2");
  m_list = named(new QListWidget(this), "List1");
  // A list widget receives its mouse events on the viewport, so a filter on the list itself would
  // miss them.
  m_list->viewport()->installEventFilter(this);
  m_grid = named(new platform::FlexGrid(this), "MSFlexGrid1");
  m_grid->setColWidth(0, 0);
  m_combo = named(new QComboBox(this), "Combo1");
  m_combo->setEditable(false);
  m_combo->installEventFilter(this);
  m_ruiseki = named(new QCheckBox(QStringLiteral("ループ毎の結果を累積出力"), this), "Check1");
  m_ok = named(new QPushButton(QStringLiteral("OK"), this), "OKButton");
  m_cancel = named(new QPushButton(QStringLiteral("キャンセル"), this), "CancelButton");
  connect(m_ok, &QPushButton::clicked, this, [this] { okClicked(); });
  connect(m_cancel, &QPushButton::clicked, this, [this] {
    hide();
    reject();
  });
  connect(m_combo, qOverload<int>(&QComboBox::activated), this, [this](int) { storeChoice(); });
  m_grid->onClick = [this] {
    // The pending choice is stored first, because chooseOutput replaces the remembered row and the
    // combo's selection.
    storeChoice();
    chooseOutput();
  };
  m_grid->onLeaveCell = [this] { storeChoice(); };
  setWindowIcon(Module1::getAppIcon());
  initEnvSet();
  resize(platform::twipsToPixels(6585), platform::twipsToPixels(3600));
}

void ModuleParameterForm::initEnvSet() {
  setWindowTitle(QStringLiteral("モジュールプロパティ"));
  m_grid->setRows(2);
  m_grid->setCols(3);
  m_grid->setText(0, 1, "入力変数");
  m_grid->setText(0, 2, "出力変数");
  m_grid->setText(1, 1, "");
  m_grid->setText(1, 2, "");
  m_combo->hide();
}

// Fills list and grid from the same index: input i becomes list entry i and its feedback pair grid
// row i + 1. Shorter check or pair arrays are filled up with unchecked or blank values.
void ModuleParameterForm::setData(const moduledef::LoopParameters& p, const std::vector<std::string>& outputNames) {
  m_list->clear();
  for (int i = 0; i < p.count(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(p.inputName[i]), m_list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(i < static_cast<int>(p.isCheck.size()) && p.isCheck[i] ? Qt::Checked : Qt::Unchecked);
  }
  // The header plus at least one row: no inputs give 2 rows, 3 inputs give 4.
  m_grid->setRows(std::max(2, p.count() + 1));
  for (int i = 0; i < p.count(); ++i) {
    m_grid->setText(i + 1, 1, i < static_cast<int>(p.corInputName.size()) ? p.corInputName[i] : "");
    m_grid->setText(i + 1, 2, i < static_cast<int>(p.corOutputName.size()) ? p.corOutputName[i] : "");
  }
  m_combo->clear();
  // The blank first entry stands for no feedback and lets the user clear a pair.
  m_combo->addItem(QString());
  for (const auto& name : outputNames) m_combo->addItem(QString::fromStdString(name));
  m_ruiseki->setChecked(p.ruisekiResult);
}

// The list supplies the loop order and the checks, the grid the feedback pairs. Since moving a
// list entry leaves the grid alone, inputName[i] and corInputName[i] may name different inputs.
moduledef::LoopParameters ModuleParameterForm::getData() const {
  moduledef::LoopParameters p;
  for (int i = 0; i < m_list->count(); ++i) {
    p.inputName.push_back(m_list->item(i)->text().toStdString());
    p.isCheck.push_back(m_list->item(i)->checkState() == Qt::Checked);
  }
  for (int i = 0; i < p.count(); ++i) {
    p.corInputName.push_back(i + 1 < m_grid->Rows() ? m_grid->text(i + 1, 1) : "");
    p.corOutputName.push_back(i + 1 < m_grid->Rows() ? m_grid->text(i + 1, 2) : "");
  }
  p.ruisekiResult = m_ruiseki->isChecked();
  return p;
}

bool ModuleParameterForm::loadFromFile(const std::string& path, qelNodeIOMatchInfo* /*ioMatchInfo*/) {
  moduledef::LoopParameters p;
  if (!moduledef::readLoopParameterFile(path, p)) return false;
  std::vector<std::string> outputs;
  if (myQelnode) {
    // The node's rules adjust the parameters before they are shown; without a node the file's
    // values are shown as read and the output choice holds just the blank entry.
    moduledef::applyModuleRules(p, *myQelnode);
    outputs = moduledef::moduleOutputNames(*myQelnode);
  }
  setData(p, outputs);
  applyDataFolderRule();
  return true;
}

bool ModuleParameterForm::saveToFile(const std::string& path) const {
  return moduledef::writeLoopParameterFile(path, getData());
}

// An input fed by a data folder has to be a loop variable and cannot take feedback, so its entry
// is checked and its output cleared. Entries are found by name, since list and grid may be in
// different orders.
void ModuleParameterForm::applyDataFolderRule() {
  if (!myQelnode) return;
  for (int i = 0; i < m_list->count(); ++i)
    if (moduledef::inputFedByDataFolder(*myQelnode, m_list->item(i)->text().toStdString()))
      m_list->item(i)->setCheckState(Qt::Checked);
  for (int r = 1; r < m_grid->Rows(); ++r)
    if (moduledef::inputFedByDataFolder(*myQelnode, m_grid->text(r, 1))) m_grid->setText(r, 2, "");
}

void ModuleParameterForm::moveEntry(int from, int to) {
  if (from < 0 || to < 0 || from >= m_list->count() || to >= m_list->count() || from == to) return;
  // The item is taken out before it is inserted, so `to` is its final position: moving 0 to 2 in
  // A, B, C gives B, C, A. The check travels with the item.
  QListWidgetItem* item = m_list->takeItem(from);
  m_list->insertItem(to, item);
  m_list->setCurrentRow(to);
  applyDataFolderRule();
}

void ModuleParameterForm::chooseOutput() {
  const int r = m_grid->Row(), c = m_grid->Col();
  // Opens for a single cell of the output column below the header; a selection spanning several
  // cells is ignored.
  if (r < 1 || c != 2 || m_grid->RowSel() != r || m_grid->ColSel() != c) return;
  m_choiceRow = r;
  const QPoint at = m_grid->mapTo(this, QPoint(0, 0));
  m_combo->setGeometry(at.x() + platform::twipsToPixels(m_grid->CellLeft()),
                       at.y() + platform::twipsToPixels(m_grid->CellTop()),
                       platform::twipsToPixels(m_grid->CellWidth()), m_combo->sizeHint().height());
  const int found = m_combo->findText(m_grid->TextMatrix(r, 2));
  // An output name that is not in the list selects the blank entry, so storing the choice then
  // clears the cell.
  m_combo->setCurrentIndex(std::max(0, found));
  m_combo->show();
  // With the focus on the combo, leaving it raises the focus-out event that stores the choice.
  m_combo->setFocus();
}

// Called from clicks, cell changes, focus loss and OK; the visibility test makes repeated calls
// harmless. It writes to the remembered row, because the grid's current cell may already be
// another one.
void ModuleParameterForm::storeChoice() {
  if (!m_combo->isVisible()) return;
  if (m_choiceRow >= 1 && m_choiceRow < m_grid->Rows()) m_grid->setTextMatrix(m_choiceRow, 2, m_combo->currentText());
  m_combo->hide();
}

bool ModuleParameterForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_list->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      const auto* e = static_cast<QMouseEvent*>(event);
      // A press outside the entries gives -1, and the release then moves nothing.
      m_pressedEntry = m_list->row(m_list->itemAt(e->position().toPoint()));
    } else if (event->type() == QEvent::MouseButtonRelease) {
      const auto* e = static_cast<QMouseEvent*>(event);
      const int to = m_list->row(m_list->itemAt(e->position().toPoint()));
      if (m_pressedEntry >= 0 && to >= 0 && to != m_pressedEntry) {
        moveEntry(m_pressedEntry, to);
        m_pressedEntry = -1;
        // The release that ended a move is kept from the list; a plain click passes on, so its
        // check box still works.
        return true;
      }
      m_pressedEntry = -1;
    }
  } else if (watched == m_combo && event->type() == QEvent::FocusOut) {
    storeChoice();
  }
  return QDialog::eventFilter(watched, event);
}

void ModuleParameterForm::okClicked() {
  storeChoice();
  bool anyChecked = false;
  for (int i = 0; i < m_list->count(); ++i) anyChecked = anyChecked || m_list->item(i)->checkState() == Qt::Checked;
  // Rows without an output are skipped. For a row that has one, the input must not itself be a
  // checked loop variable, and at least one loop variable must exist, since feedback needs a next
  // pass.
  for (int r = 1; r < m_grid->Rows(); ++r) {
    if (platform::trimSpace(m_grid->text(r, 2)).empty()) continue;
    const std::string name = m_grid->text(r, 1);
    for (int i = 0; i < m_list->count(); ++i) {
      if (m_list->item(i)->text().toStdString() == name && m_list->item(i)->checkState() == Qt::Checked) {
        platform::msgBox("ループ変数(" + name + ")を「結果の再適用変数」として指定できません");
        return;
      }
    }
    if (!anyChecked) {
      platform::msgBox("ループ変数を指定していないので、「結果の再適用変数」を指定できません");
      return;
    }
  }
  // Set after all checks have passed, so a caller can tell a confirmed form from a cancelled one.
  m_pushedOK = true;
  hide();
  accept();
}

void ModuleParameterForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (isMinimized()) return;
  const int w = pixelsToTwips(width()), h = pixelsToTwips(height());
  if (w < 6585 || h < 3030) {
    resize(platform::twipsToPixels(std::max(w, 6585)), platform::twipsToPixels(std::max(h, 3030)));
    return;
  }
  // At a width of 6585 this gives an inner width of 6285, a list of 2514 and a grid of 3771
  // starting at 2734.
  const int inner = w - 300;
  const int listW = inner * 40 / 100, gridW = inner * 60 / 100;
  const int top = 360, left = 120;
  // Laid out from the bottom up: at a height of 3600 the buttons start at 3175 and the check box
  // at 2825, leaving 2465 for list and grid.
  const int buttonsTop = h - 50 - 375;
  const int checkTop = buttonsTop - 50 - 300;
  placeTwips(m_listLabel, left, 60, listW, 255);
  placeTwips(m_gridLabel, left + listW + 100, 60, gridW, 255);
  placeTwips(m_list, left, top, listW, std::max(0, checkTop - top));
  placeTwips(m_grid, left + listW + 100, top, gridW, std::max(0, checkTop - top));
  placeTwips(m_ruiseki, left, checkTop, listW, 300);
  placeTwips(m_cancel, w - 200 - 1000, buttonsTop, 1000, 375);
  placeTwips(m_ok, w - 200 - 1000 - 200 - 1000, buttonsTop, 1000, 375);
  m_grid->setColWidth(1, std::max(0, gridW / 2 - 100));
  m_grid->setColWidth(2, std::max(0, gridW / 2 - 100));
}
