/*
 * Runs the sampling dialog, with the controls as the working store of its parameters. loadObject
 * reads the input table, fills the controls and lays a fitting saved file over them; run collects
 * them again with params, checks them, writes the parameter file and starts the library. params
 * and setParams are the two ends of that exchange, and the sampling functions do the work on the
 * plain structure between them. Combo1_Click has to follow each setParams, since changing the
 * combo box from code does not set it off. Columns move between List1 and List2 as list items, so
 * their order on screen is the order collected.
 */
#include "dialogs/prep/SampleForm.h"

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <algorithm>

#include "datasheet/SearchFrm.h"
#include "model/clsInfoReader.h"
#include "platform/MsgBox.h"
#include "platform/qt/Twips.h"
#include "platform/qt/QtText.h"

namespace {


using platform::qtext::q;
using platform::qtext::s;

std::vector<std::string> items(const QListWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(s(list->item(i)->text()));
  return out;
}

void setItems(QListWidget* list, const std::vector<std::string>& texts) {
  list->clear();
  for (const auto& t : texts) list->addItem(q(t));
}

}  // namespace

SampleForm::SampleForm(QWidget* parent) : NodeForm(parent) {
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  TabStrip1 = platform::named(new QTabBar(this), "TabStrip1");
  TabStrip1->addTab("パラメータ設定");
  TabStrip1->addTab("オプション");
  Frame1 = platform::named(new QFrame(this), "Frame1");
  Frame2 = platform::named(new QFrame(this), "Frame2");
  Label4 = platform::named(new QLabel(Frame1), "Label4");
  Combo1 = platform::named(new QComboBox(Frame1), "Combo1");
  Label5 = platform::named(new QLabel(Frame1), "Label5");
  Text3 = platform::named(new QLineEdit(Frame1), "Text3");
  VScroll1 = platform::named(new QScrollBar(Qt::Vertical, Frame1), "VScroll1");
  Label3 = platform::named(new QLabel(Frame1), "Label3");
  Text1 = platform::named(new QLineEdit(Frame1), "Text1");
  VScroll2 = platform::named(new QScrollBar(Qt::Vertical, Frame1), "VScroll2");
  Label1 = platform::named(new QLabel(Frame1), "Label1");
  List1 = platform::named(new QListWidget(Frame1), "List1");
  List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Command1 = platform::named(new QPushButton(Frame1), "Command1");
  Command2 = platform::named(new QPushButton(Frame1), "Command2");
  Command4 = platform::named(new QPushButton("検索", Frame1), "Command4");
  Label2 = platform::named(new QLabel(Frame1), "Label2");
  List2 = platform::named(new QListWidget(Frame1), "List2");
  Label6 = platform::named(new QLabel(Frame2), "Label6");
  List3 = platform::named(new QListWidget(Frame2), "List3");
  Command5 = platform::named(new QPushButton(this), "Command5");
  Command6 = platform::named(new QPushButton(this), "Command6");
  Command3 = platform::named(new QPushButton("Help", this), "Command3");

  bindSpin(VScroll1, Text3, sampling::stepCount);
  bindSpin(VScroll2, Text1, nodedlg::stepNumberText);
  // A QTabBar has no pages of its own, so the two frames are switched by hand.
  connect(TabStrip1, &QTabBar::currentChanged, this, [this](int index) {
    Frame1->setVisible(index == 0);
    Frame2->setVisible(index == 1);
  });
  // activated fires for a user's choice only, not for setCurrentIndex, so filling the box from
  // code leaves the labels alone.
  connect(Combo1, qOverload<int>(&QComboBox::activated), this, [this](int) { Combo1_Click(); });
  Combo1->installEventFilter(this);
  // Mouse events of a list widget arrive at its viewport; a filter on the list itself would miss
  // the presses and releases that reorder the rows.
  List2->viewport()->installEventFilter(this);
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
  connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
  connect(Command5, &QPushButton::clicked, this, [this] { run(true); });
  connect(Command6, &QPushButton::clicked, this, [this] { hide(); });
  connect(Command3, &QPushButton::clicked, this, [this] { showHelp(sampling::kCaption); });
  connect(this, &QDialog::rejected, this, [this] { hide(); });

  resize(platform::twipsToPixels(6990), platform::twipsToPixels(5595));
  // Has to stay behind the creation of the controls, since it writes to nearly all of them.
  initEnvSet();
}

// Also serves as the reset of an already used dialog through the form factory, so the lists and
// the combo box are emptied first; otherwise the methods would be added a second time.
void SampleForm::initEnvSet() {
  List1->clear();
  List2->clear();
  List3->clear();
  Combo1->clear();
  setWindowTitle(q(sampling::kCaption));
  Label1->setText("対象列名");
  Label2->setText("選択列名");
  Label3->setText("間隔");
  Label4->setText("ｻﾝﾌﾟﾘﾝｸﾞ方法");
  Label5->setText("先頭からの数");
  Label5->setVisible(true);
  Label6->setText("キー列指定");
  Command1->setText("→");
  Command2->setText("←");
  Command5->setText("OK");
  Command6->setText("Cancel");
  Text1->setText("2");
  Text3->setText("1");
  Text3->setVisible(true);
  // 1 is the resting value that bindSpin ignores, so the texts just set are not stepped.
  VScroll1->setValue(1);
  VScroll2->setValue(1);
  for (const auto& m : sampling::kMethods) Combo1->addItem(q(m));
  Combo1->setCurrentIndex(0);
  TabStrip1->setCurrentIndex(0);
  Frame1->setVisible(true);
  Frame2->setVisible(false);
}

sampling::SampleParams SampleForm::params() const {
  sampling::SampleParams p;
  p.method = s(Combo1->currentText());
  p.count = s(Text3->text());
  p.option = s(Text1->text());
  p.available = items(List1);
  p.selected = items(List2);
  p.keys = items(List3);
  // Kept parallel to keys: element i tells whether key i is ticked.
  p.keyChecked.clear();
  for (int i = 0; i < List3->count(); ++i) p.keyChecked.push_back(List3->item(i)->checkState() == Qt::Checked);
  return p;
}

void SampleForm::setParams(const sampling::SampleParams& p) {
  // A method name that is not in the list gives index -1, which leaves the box without a
  // selection, and params then returns an empty method.
  Combo1->setCurrentIndex(Combo1->findText(q(p.method)));
  Text3->setText(q(p.count));
  Text1->setText(q(p.option));
  setItems(List1, p.available);
  setItems(List2, p.selected);
  List3->clear();
  for (size_t i = 0; i < p.keys.size(); ++i) {
    // Giving List3 to the constructor adds the item to the list, which then owns it.
    auto* item = new QListWidgetItem(q(p.keys[i]), List3);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // keyChecked may be shorter than keys; the keys beyond its end start unticked.
    item->setCheckState(i < p.keyChecked.size() && p.keyChecked[i] ? Qt::Checked : Qt::Unchecked);
  }
}

void SampleForm::Combo1_Click() {
  // The labels depend on the row count as well as the method, so state_.table must be read before
  // this is called for a new input.
  const auto l = sampling::methodLabels(s(Combo1->currentText()), state_.table.nRows);
  Label5->setText(q(l.countLabel));
  Label5->setVisible(l.countVisible);
  Text3->setVisible(l.countVisible);
  Label3->setText(q(l.optionLabel));
  Label3->setVisible(l.optionVisible);
  Text1->setVisible(l.optionVisible);
  VScroll2->setVisible(l.optionVisible);
}

bool SampleForm::loadObject(NodeIOData* data, const std::string& infofile, const std::string& tName, bool parflg) {
  state_.parflg = parflg;
  state_.inputData = data;
  // Without a readable table the dialog is not bound: the controls and infoPath stay as they were,
  // and runNodeDialog releases the window.
  if (!nodedlg::readTableInfo(data, state_.table)) return false;
  // Starts from what the controls hold now, so fields that the table does not determine keep their
  // present values.
  sampling::SampleParams p = params();
  sampling::fillFromTable(p, state_.table);
  setParams(p);
  Combo1_Click();
  state_.infoPath = tName;
  // The table's values are already in place, so a saved file that does not fit simply leaves them
  // standing.
  if (nodedlg::savedFileFits(tName, state_.table)) {
    sampling::restoreSaved(p, tName);
    setParams(p);
    Combo1_Click();
  }
  return true;
}

bool SampleForm::run(bool withShowMe) {
  sampling::SampleParams p = params();
  const std::string message = sampling::checkFields(p, state_.table.nRows);
  // The count and option go back into the boxes after the check and before any message, so the
  // user sees the same values that were judged and that the parameter file would receive.
  Text3->setText(q(p.count));
  Text1->setText(q(p.option));
  if (!message.empty()) {
    platform::msgBox(message, platform::vbOKOnly | platform::vbExclamation, sampling::kCaption);
    // Returns without hiding, so a dialog on screen stays open for correction. The same holds when
    // the parameter file cannot be written.
    return false;
  }
  nodedlg::fillCallRecord(call_, state_.table.handle, state_.infoPath);
  if (!writeParameters(sampling::kCaption,
                       [&] { sampling::writeParameterFile(state_.infoPath, myQelnode, p, state_.table); }))
    return false;
  bool started = false;
  if (!state_.parflg) {
    state_.started = true;
    call_.funName = "sampling";
    call_.dllPath = nodedlg::commandLibrary("SamplePlug.dll");
    runLibrary(sampling::kCaption);
    started = true;
  }
  // Reached in parameter-only mode too, where the file has been written but the method returns
  // false because no run was started.
  hide();
  return started;
}

bool SampleForm::makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  return sampling::makeScriptOptions(fn, nd, infoFileName);
}

void SampleForm::Command1_Click() {
  std::vector<int> rows;
  for (int i = 0; i < List1->count(); ++i)
    if (List1->item(i)->isSelected()) rows.push_back(i);
  if (rows.empty()) return;
  for (int r : rows) List2->addItem(List1->item(r)->text());
  // Goes from the highest row down, so that removing one item does not shift the rows still to be
  // removed. takeItem hands over ownership, hence the delete.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) delete List1->takeItem(*it);
  List1->clearSelection();
  // The place now held by the row that followed the last moved one. With rows 1, 3 and 4 moved, 4
  // - 3 + 1 is 2, where the former row 5 now stands. If the last row was moved, the result equals
  // the count and nothing is selected.
  const int at = rows.back() - static_cast<int>(rows.size()) + 1;
  if (at >= 0 && at < List1->count()) {
    List1->setCurrentRow(at);
    List1->item(at)->setSelected(true);
  }
}

void SampleForm::Command2_Click() {
  const int row = List2->currentRow();
  if (row < 0) return;
  // The column goes to the end of List1, not back to its former place.
  List1->addItem(List2->item(row)->text());
  delete List2->takeItem(row);
  // Keeps the selection at the same place, or on the new last row: removing row 2 of three leaves
  // two, and min(2, 1) selects row 1.
  if (List2->count() > 0) List2->setCurrentRow(std::min(row, List2->count() - 1));
}

void SampleForm::Command4_Click() {
  SearchFrm& finder = SearchFrm::shared();
  // The search window is shared, so it is pointed at this list before each showing.
  finder.searchList(List1);
  finder.showModal();
}

// Refreshes the labels when the combo box loses focus or gets Enter, and reorders List2 by
// dragging. The events are only watched: each one still goes on to the base class, so the controls
// keep their normal behaviour.
bool SampleForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Combo1) {
    if (event->type() == QEvent::FocusOut) Combo1_Click();
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) Combo1_Click();
    }
  } else if (watched == List2->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(event);
      // A press on the empty area finds no item and gives -1, which the release takes as no drag.
      dragRow_ = List2->row(List2->itemAt(m->position().toPoint()));
    } else if (event->type() == QEvent::MouseButtonRelease) {
      auto* m = static_cast<QMouseEvent*>(event);
      const int target = List2->row(List2->itemAt(m->position().toPoint()));
      if (dragRow_ >= 0 && target >= 0 && target != dragRow_) {
        QListWidgetItem* item = List2->takeItem(dragRow_);
        // The target index was taken before the removal, and the item ends up exactly there: in A,
        // B, C, D, dragging 0 to 2 gives B, C, A, D, and dragging 3 to 1 gives A, D, B, C.
        List2->insertItem(target, item);
        List2->setCurrentRow(target);
      }
      // Cleared after each release, so that a release without a fresh press on a row moves
      // nothing.
      dragRow_ = -1;
    }
  }
  return NodeForm::eventFilter(watched, event);
}

void SampleForm::resizeEvent(QResizeEvent* event) {
  NodeForm::resizeEvent(event);
  layoutControls();
}

void SampleForm::layoutControls() {
  // The window keeps at least its design size; everything else follows the
  // inner width and height (positions in twips, drawn at 15 twips a pixel).
  setMinimumSize(platform::twipsToPixels(6990), platform::twipsToPixels(5595));
  const int W = platform::pixelsToTwips(width()), H = platform::pixelsToTwips(height());
  const int bw = 1095, bh = 375;
  // The buttons hang on the right and bottom edges. At the design width of 6990 twips Cancel
  // starts at 6990 - 1095 - 100 = 5795 and OK, one button and a gap further left, at 4600.
  platform::placeTwips(Command6, W - bw - 100, H - bh - 50, bw, bh);
  platform::placeTwips(Command5, W - bw - 100 - bw - 100, H - bh - 50, bw, bh);
  platform::placeTwips(Command3, W - bw - 100, 50, bw, bh);
  const int tabW = W - 200, tabH = H - bh - 300;
  platform::placeTwips(TabStrip1, 100, 100, tabW, 360);
  const int fw = tabW - 250, fh = tabH - 500;
  platform::placeTwips(Frame1, 225, 500, fw, fh);
  // Both frames take the same rectangle, as the tab strip shows one at a time.
  platform::placeTwips(Frame2, 225, 500, fw, fh);
  platform::placeTwips(Label4, 100, 100, 1800, 255);
  platform::placeTwips(Combo1, 1900, 60, 1800, 315);
  platform::placeTwips(Label5, 100, 500, 2400, 255);
  platform::placeTwips(Text3, 2500, 460, 1000, 315);
  platform::placeTwips(VScroll1, 3500, 460, 255, 315);
  platform::placeTwips(Label3, 3900, 500, 1200, 255);
  platform::placeTwips(Text1, 5100, 460, 800, 315);
  platform::placeTwips(VScroll2, 5900, 460, 255, 315);
  const int arrowW = 495;
  // The two lists share what the arrow column and gaps leave over. At the design size fw is 6540
  // and fh is 4420, so listW is 5745 / 2 = 2872 in whole twips and listH is 2820.
  const int listW = (fw - arrowW - 300) / 2, listH = fh - 1000 - 600;
  const int listTop = 1300;
  platform::placeTwips(Label1, 100, listTop - 300, listW, 255);
  platform::placeTwips(List1, 100, listTop, listW, listH);
  platform::placeTwips(Command4, 100 + listW - 900, listTop - 360, 900, 315);
  // The two arrows sit one above the other around the middle of the lists and follow it when the
  // height changes.
  platform::placeTwips(Command1, 100 + listW + 100, listTop + listH / 2 - 400, arrowW, 375);
  platform::placeTwips(Command2, 100 + listW + 100, listTop + listH / 2 + 100, arrowW, 375);
  const int list2Left = 100 + listW + arrowW + 300;
  platform::placeTwips(Label2, list2Left, listTop - 300, listW, 255);
  platform::placeTwips(List2, list2Left, listTop, listW, listH);
  platform::placeTwips(Label6, 100, 100, 3000, 255);
  // Positions here are relative to Frame2, the parent of this list, not to the window.
  platform::placeTwips(List3, 100, 400, fw - 200, fh - 200 - 400);
}
