/*
 * Shows the summary node's dialog and carries its settings between the controls, the saved file
 * and the run. loadObject reads the table into state_ and fills both column lists from it, then
 * applies a saved file that fits. choice() takes a snapshot of the controls and setChoice() writes
 * one back, so the functions in summarydlg work on plain values and never on widgets. run() checks
 * such a snapshot against state_.table, writes it to state_.infoPath and starts the call. Ticks
 * are matched to columns by row number alone, so the lists must keep the table's order.
 */
#include "dialogs/prep/SummaryForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <algorithm>

#include "platform/MsgBox.h"
#include "platform/qt/Twips.h"
#include "platform/qt/QtText.h"

namespace {

using platform::qtext::q;
// Button size in twips, as are the other sizes and positions given to placeTwips.
constexpr int kSummaryButtonW = 1095, kSummaryButtonH = 375;

void addChecked(QListWidget* list, const QString& text) {
  // Passing the list as parent both appends the item and makes the list its owner, so nothing
  // deletes it here.
  auto* item = new QListWidgetItem(text, list);
  item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  // An item shows a check box only once a check state is set, so this is needed even for an
  // unticked one.
  item->setCheckState(Qt::Unchecked);
}

std::vector<bool> ticks(const QListWidget* list) {
  std::vector<bool> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->checkState() == Qt::Checked);
  return out;
}

void setTicks(QListWidget* list, const std::vector<bool>& t) {
  // Rows beyond the end of t are unticked: two flags on a list of four rows clear the last two.
  for (int i = 0; i < list->count(); ++i)
    list->item(i)->setCheckState(i < static_cast<int>(t.size()) && t[i] ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

SummaryForm::SummaryForm(QWidget* parent) : NodeForm(parent) {
  setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinMaxButtonsHint));
  Label1 = platform::named(new QLabel("集計方法", this), "Label1");
  Combo1 = platform::named(new QComboBox(this), "Combo1");
  Label5 = platform::named(new QLabel("サマリ項目", this), "Label5");
  List3 = platform::named(new QListWidget(this), "List3");
  List3->setFlow(QListView::TopToBottom);
  List3->setWrapping(true);
  Frame1 = platform::named(new QGroupBox("結果形式", this), "Frame1");
  chkList = platform::named(new QCheckBox("リスト", Frame1), "chkList");
  chkMatrix = platform::named(new QCheckBox("マトリックス", Frame1), "chkMatrix");
  chkSum = platform::named(new QCheckBox("合計表", Frame1), "chkSum");
  chkYoko = platform::named(new QCheckBox("割合（横）", Frame1), "chkYoko");
  chkTate = platform::named(new QCheckBox("割合（縦）", Frame1), "chkTate");
  Label2 = platform::named(new QLabel("集計キー列名", this), "Label2");
  List1 = platform::named(new QListWidget(this), "List1");
  Label3 = platform::named(new QLabel("集計対象列名", this), "Label3");
  List2 = platform::named(new QListWidget(this), "List2");
  Command1 = platform::named(new QPushButton("OK", this), "Command1");
  Command2 = platform::named(new QPushButton("Cancel", this), "Command2");
  Command3 = platform::named(new QPushButton("Help", this), "Command3");
  // The position in this array is cast to summarydlg::Form below, so the order must match that
  // enum, and also the order used in setForms() and choice().
  QCheckBox* boxes[] = {chkList, chkMatrix, chkSum, chkYoko, chkTate};
  for (int b = 0; b < 5; ++b) {
    platform::placeTwips(boxes[b], 120, 240 + b * 300, 1800, 270);
    // The signal comes after the box has changed, so choice() already includes the new tick.
    // summarydlg::tick then adjusts the set for that form and setForms() shows the result;
    // clearing a box needs no adjustment.
    connect(boxes[b], &QCheckBox::toggled, this, [this, b](bool on) {
      if (!on) return;
      summarydlg::Forms forms = choice().forms;
      summarydlg::tick(forms, static_cast<summarydlg::Form>(b));
      setForms(forms);
    });
  }
  // Mouse events of a list arrive at its viewport, so a filter on the list itself would not see
  // the clicks.
  List1->viewport()->installEventFilter(this);
  List2->viewport()->installEventFilter(this);
  // activated is sent only for a choice made by the user, not for changes from code, so code that
  // sets the method has to update the visibility itself.
  connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
  connect(Command1, &QPushButton::clicked, this, [this] { run(true); });
  connect(Command2, &QPushButton::clicked, this, [this] { hide(); });
  connect(Command3, &QPushButton::clicked, this, [this] { showHelp(summarydlg::kCaption); });
  connect(this, &QDialog::rejected, this, [this] { hide(); });
  resize(platform::twipsToPixels(5085), platform::twipsToPixels(6255));
  // Must come after all widgets exist, as it fills and hides them. Called from the constructor, it
  // runs this class's version even for a derived object.
  initEnvSet();
}

void SummaryForm::initEnvSet() {
  setWindowTitle(q(summarydlg::kCaption));
  // Everything is cleared first, so a repeated call does not double the entries.
  Combo1->clear();
  List1->clear();
  List2->clear();
  List3->clear();
  Combo1->addItems({q(summarydlg::kCounter), q(summarydlg::kSummary)});
  Combo1->setCurrentIndex(0);
  for (const std::string& s : summarydlg::kStatistics) addChecked(List3, q(s));
  // Matches the first method, set just above without a call to Combo1_Click().
  List3->hide();
  Label5->hide();
  remembered1_ = remembered2_ = 0;
  state_.started = false;
}

void SummaryForm::setForms(const summarydlg::Forms& forms) {
  QCheckBox* boxes[] = {chkList, chkMatrix, chkSum, chkYoko, chkTate};
  for (int b = 0; b < 5; ++b) {
    // Without the blocker, each box set here would run the toggled handler, which would adjust the
    // forms again while only some boxes hold their new value.
    QSignalBlocker block(boxes[b]);
    boxes[b]->setChecked(forms[b]);
  }
}

summarydlg::Choice SummaryForm::choice() const {
  summarydlg::Choice c;
  c.method = Combo1->currentText().toStdString();
  c.statistics = ticks(List3);
  c.keys = ticks(List1);
  c.targets = ticks(List2);
  c.forms = {chkList->isChecked(), chkMatrix->isChecked(), chkSum->isChecked(), chkYoko->isChecked(),
             chkTate->isChecked()};
  return c;
}

void SummaryForm::setChoice(const summarydlg::Choice& c) {
  // The combo box is not editable, so a method name missing from its list leaves the current one
  // selected.
  Combo1->setCurrentText(q(c.method));
  setTicks(List3, c.statistics);
  setTicks(List1, c.keys);
  setTicks(List2, c.targets);
  setForms(c.forms);
  // Setting the text above does not send activated, so the visibility is brought in line here.
  Combo1_Click();
}

void SummaryForm::Combo1_Click() {
  const bool summary = Combo1->currentText().toStdString() == summarydlg::kSummary;
  List3->setVisible(summary);
  Label5->setVisible(summary);
  // The statistics list and the result-form group occupy the same place in the layout, so exactly
  // one of them is shown.
  Frame1->setVisible(!summary);
}

bool SummaryForm::loadObject(NodeIOData* data, const std::string&, const std::string& tName, bool parflg) {
  state_.parflg = parflg;
  state_.inputData = data;
  // On failure the lists keep their old rows, though parflg and the input data are already
  // replaced.
  if (!nodedlg::readTableInfo(data, state_.table)) return false;
  List1->clear();
  List2->clear();
  // Row c of both lists stands for column c of the table; choice() hands out ticks by row, so no
  // column may be skipped or sorted.
  for (size_t c = 0; c < state_.table.names.size(); ++c) {
    const QString text = q(summarydlg::entryText(state_.table.names[c], state_.table.types[c]));
    addChecked(List1, text);
    addChecked(List2, text);
  }
  setForms(summarydlg::kDefaultForms);
  // The same path serves twice: a saved file is read from it now, and run() writes the parameters
  // to it.
  state_.infoPath = tName;
  if (nodedlg::savedFileFits(tName, state_.table)) {
    // Starts from the controls as just filled, so whatever the restore does not set keeps its
    // default.
    summarydlg::Choice c = choice();
    summarydlg::restoreSaved(c, tName, state_.table);
    setChoice(c);
  }
  return true;
}

void SummaryForm::List_MouseUp(QListWidget* list, int index, bool shiftOnly) {
  // Each list remembers its own last clicked row. It starts at 0, so a first Shift click ranges
  // from the top row.
  int& remembered = list == List1 ? remembered1_ : remembered2_;
  if (index < 0 || index >= list->count()) return;
  if (shiftOnly && index != remembered) {
    std::vector<bool> t = ticks(list);
    summarydlg::tickRange(t, remembered, index);
    setTicks(list, t);
  }
  // Moves on with every valid click, with or without Shift. A click on row 2 and Shift clicks on
  // rows 5 and 8 range over 2 to 5, then 5 to 8.
  remembered = index;
}

bool SummaryForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease && (watched == List1->viewport() || watched == List2->viewport())) {
    QListWidget* list = watched == List1->viewport() ? List1 : List2;
    auto* m = static_cast<QMouseEvent*>(event);
    const QModelIndex at = list->indexAt(m->position().toPoint());
    // A click below the last row has no valid index and is ignored. The comparison is exact, so
    // Ctrl+Shift does not count as Shift.
    if (at.isValid()) List_MouseUp(list, at.row(), m->modifiers() == Qt::ShiftModifier);
  }
  // The event is passed on, not consumed, so the list still handles the click itself.
  return NodeForm::eventFilter(watched, event);
}

bool SummaryForm::run(bool) {
  const summarydlg::Choice c = choice();
  const std::string message = summarydlg::check(c, state_.table);
  if (!message.empty()) {
    platform::msgBox(message, platform::vbOKOnly, summarydlg::kCaption);
    return false;
  }
  nodedlg::fillCallRecord(call_, state_.table.handle, state_.infoPath);
  // With an empty path nothing is written and the run goes on; a failed write ends it with the
  // dialog still open.
  if (!state_.infoPath.empty() &&
      !writeParameters(summarydlg::kCaption,
                       [&] { summarydlg::writeParameterFile(state_.infoPath, myQelnode, c, state_.table); }))
    return false;
  // In this mode the work ends once the parameters are written. The false return then means that
  // nothing was run, not that a check failed.
  if (state_.parflg) {
    hide();
    return false;
  }
  call_.dllPath = nodedlg::commandLibrary("StatSummary.dll");
  call_.funName = "dsSummary1";
  return runAndHide(summarydlg::kCaption);
}

bool SummaryForm::makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  return summarydlg::makeScriptOptions(fn, nd, infoFileName);
}

void SummaryForm::resizeEvent(QResizeEvent* event) {
  NodeForm::resizeEvent(event);
  layoutControls();
}

void SummaryForm::layoutControls() {
  setMinimumSize(platform::twipsToPixels(5085), platform::twipsToPixels(6255));
  const int W = platform::pixelsToTwips(width()), H = platform::pixelsToTwips(height());
  platform::placeTwips(Command3, W - kSummaryButtonW - 100, 100, kSummaryButtonW, kSummaryButtonH);
  platform::placeTwips(Label1, 120, 120, 1000, 255);
  platform::placeTwips(Combo1, 1200, 100, 1800, 300);
  platform::placeTwips(Label5, 120, 600, 1500, 255);
  platform::placeTwips(List3, 120, 870, W - 240, 1500);
  platform::placeTwips(Frame1, 120, 600, W - 240, 1800);
  const int listTop = 2700;
  // The 350 twips are the left margin of 120, the gap of 100 and 130 on the right. At the minimum
  // width of 5085 each list is 2367 wide, and the second starts at 2587. The lower limit of 0
  // prevents negative sizes.
  const int listW = std::max(0, (W - 350) / 2);
  // Leaves room for the button row and its 50 below, plus a gap of 100. At height 6255 the lists
  // are 3030 high and end at 5730, and the buttons start at 5830.
  const int listH = std::max(0, H - listTop - kSummaryButtonH - 100 - 50);
  platform::placeTwips(Label2, 120, listTop - 270, listW, 255);
  platform::placeTwips(List1, 120, listTop, listW, listH);
  platform::placeTwips(Label3, 220 + listW, listTop - 270, listW, 255);
  platform::placeTwips(List2, 220 + listW, listTop, listW, listH);
  platform::placeTwips(Command2, W - kSummaryButtonW - 100, H - kSummaryButtonH - 50, kSummaryButtonW, kSummaryButtonH);
  platform::placeTwips(Command1, W - 2 * kSummaryButtonW - 200, H - kSummaryButtonH - 50, kSummaryButtonW, kSummaryButtonH);
}
