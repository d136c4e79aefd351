/*
 * Runs the association-rule dialog as a view on setup_, which holds the thresholds, targets, key
 * marks, parents and output option. loadObject fills setup_ from the input table and saved
 * settings, and showSetup copies it to the controls. The way back is readControls, which run calls
 * before the checks, the parameter file and the library call. The parent column is edited in
 * Combo1, which floats over a grid cell, so its text must be committed before the grid is read,
 * scrolled or hidden.
 */
#include "dialogs/analysis/asscForm.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>

#include "dialogs/analysis/RuleFormParts.h"
#include "platform/MsgBox.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"
#include "platform/qt/QtText.h"

namespace {

using platform::qtext::q;
using platform::qtext::s;

const std::string kAsscCaption = "アソシエーション分析";

}  // namespace

asscForm::asscForm(QWidget* parent) : NodeForm(parent) {
  setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint &
                 ~Qt::WindowMinMaxButtonsHint);
  setFixedSize(platform::twipsToPixels(6600), platform::twipsToPixels(5400));
  TabStrip1 = platform::named(new QTabBar(this), "TabStrip1");
  TabStrip1->addTab("パラメータ設定");
  TabStrip1->addTab("オプション");
  Frame1 = platform::named(new QFrame(this), "Frame1");
  Frame2 = platform::named(new QFrame(this), "Frame2");
  Label1 = platform::named(new QLabel(Frame1), "Label1");
  Label2 = platform::named(new QLabel(Frame1), "Label2");
  Label3 = platform::named(new QLabel(Frame1), "Label3");
  Label4 = platform::named(new QLabel(Frame1), "Label4");
  Label5 = platform::named(new QLabel(Frame1), "Label5");
  Label6 = platform::named(new QLabel(Frame1), "Label6");
  Text1 = platform::named(new QLineEdit(Frame1), "Text1");
  Text2 = platform::named(new QLineEdit(Frame1), "Text2");
  Text3 = platform::named(new QLineEdit(Frame1), "Text3");
  Text4 = platform::named(new QLineEdit(Frame1), "Text4");
  Text5 = platform::named(new QLineEdit(Frame1), "Text5");
  List1 = platform::named(new QListWidget(Frame1), "List1");
  auto* gridCaption = new QLabel("キー・親子関係の指定", Frame2);
  MSFlexGrid1 = platform::named(new platform::FlexGrid(Frame2), "MSFlexGrid1");
  Combo1 = platform::named(new QComboBox(Frame2), "Combo1");
  auto* optionCaption = new QLabel("出力オプション", Frame2);
  Combo2 = platform::named(new QComboBox(Frame2), "Combo2");
  Command1 = platform::named(new QPushButton("OK", this), "Command1");
  Command2 = platform::named(new QPushButton("Cancel", this), "Command2");
  Command3 = platform::named(new QPushButton("HELP", this), "Command3");

  platform::placeTwips(TabStrip1, 120, 120, 6300, 360);
  for (QFrame* f : {Frame1, Frame2}) platform::placeTwips(f, 120, 520, 6300, 4100);
  // Thresholds on the left, the target list on the right.
  QLabel* labels[5] = {Label1, Label2, Label6, Label3, Label4};
  // Labels and boxes are paired by position, so both arrays must keep the same order; the rule
  // length (Label6, Text5) stands third. Its label is placed at 100 + 2 * 780 = 1660 twips and its
  // box 300 lower.
  QLineEdit* boxes[5] = {Text1, Text2, Text5, Text3, Text4};
  for (int i = 0; i < 5; ++i) {
    platform::placeTwips(labels[i], 120, 100 + i * 780, 2400, 300);
    platform::placeTwips(boxes[i], 120, 400 + i * 780, 1800, 315);
  }
  platform::placeTwips(Label5, 2800, 100, 3300, 300);
  platform::placeTwips(List1, 2800, 400, 3300, 3600);
  platform::placeTwips(gridCaption, 120, 100, 4500, 300);
  platform::placeTwips(MSFlexGrid1, 120, 400, 6000, 2900);
  platform::placeTwips(optionCaption, 120, 3400, 2000, 300);
  platform::placeTwips(Combo2, 2200, 3380, 1800, 315);
  platform::placeTwips(Command1, 2900, 4750, 1050, 375);
  platform::placeTwips(Command2, 4050, 4750, 1050, 375);
  platform::placeTwips(Command3, 5200, 4750, 1050, 375);

  MSFlexGrid1->onClick = [this] { gridClick(); };
  // Combo1 does not move with the grid's cells, so leaving the cell or scrolling first commits it;
  // otherwise it would stay over a different cell.
  MSFlexGrid1->onLeaveCell = [this] { commitCombo(); };
  MSFlexGrid1->onScroll = [this] { commitCombo(); };
  Combo1->installEventFilter(this);
  // Mouse events of a Qt item view arrive at its viewport, not at the list widget itself.
  List1->viewport()->installEventFilter(this);
  // Keeps setup_.target in step when a tick changes. Code that sets ticks from setup_ blocks the
  // list's signals, so this handler does not run in the middle of its loop.
  connect(List1, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    const int i = List1->row(item);
    if (i >= 0 && i < static_cast<int>(setup_.target.size())) setup_.target[i] = item->checkState() == Qt::Checked;
  });
  connect(TabStrip1, &QTabBar::currentChanged, this, [this](int i) { tabClick(i); });
  connect(Command1, &QPushButton::clicked, this, [this] { run(true); });
  connect(Command2, &QPushButton::clicked, this, [this] { hide(); });
  connect(Command3, &QPushButton::clicked, this, [this] { showHelp(kAsscCaption); });
  connect(this, &QDialog::rejected, this, [this] { hide(); });
  // Comes last because it writes to nearly all the controls created above.
  initEnvSet();
}

void asscForm::initEnvSet() {
  setup_.initEnvSet();
  setWindowTitle(q(kAsscCaption));
  Label1->setText("最低サポート(%)");
  Label2->setText("最低信頼度(%)");
  Label3->setText("Lift");
  Label4->setText("Conviction");
  Label5->setText("対象列名");
  Label6->setText("ルールの長さ");
  {
    // Without the blocker, going back to the first tab would call tabClick, which commits a still
    // visible Combo1 into the grid. The frames are therefore switched by hand below.
    QSignalBlocker block(TabStrip1);
    TabStrip1->setCurrentIndex(0);
  }
  Frame1->setVisible(true);
  Frame2->setVisible(false);
  Combo1->clear();
  Combo1->hide();
  Combo2->clear();
  List1->clear();
  MSFlexGrid1->reset();
  showSetup();
}

bool asscForm::loadObject(NodeIOData* data, const std::string&, const std::string& tName, bool parflg) {
  // takeInput gets the three ways to fill setup_ as callbacks: binding the table, restoring from
  // an info reader and restoring from a positional file. The controls are refreshed once it has
  // succeeded.
  if (!ruleform::takeInput(
          state_, data, tName, parflg, [this, &tName](const nodedlg::TableInfo& t) { setup_.bindTable(t, tName); },
          [this](const clsInfoReader& r) { setup_.restoreFromInfo(r); }, [this](const std::string& p) { setup_.restorePositional(p); }))
    return false;
  showSetup();
  return true;
}

// Copies the controls into setup_, the reverse of showSetup. List item i and grid row i + 1 stand
// for the same column, so showSetup must have run for the current table first; otherwise
// List1->item(i) could be null.
void asscForm::readControls() {
  // A parent text still in the open combo has to reach its cell before column 2 is read below.
  commitCombo();
  setup_.text1 = s(Text1->text());
  setup_.text2 = s(Text2->text());
  setup_.text3 = s(Text3->text());
  setup_.text4 = s(Text4->text());
  setup_.text5 = s(Text5->text());
  for (int i = 0; i < setup_.columnCount(); ++i) {
    setup_.target[i] = List1->item(i)->checkState() == Qt::Checked;
    setup_.key[i] = MSFlexGrid1->text(i + 1, 1) == ruledlg::kMark;
    setup_.parents[i] = MSFlexGrid1->text(i + 1, 2);
  }
  setup_.outputOption = s(Combo2->currentText());
}

void asscForm::showSetup() {
  Text1->setText(q(setup_.text1));
  Text2->setText(q(setup_.text2));
  Text3->setText(q(setup_.text3));
  Text4->setText(q(setup_.text4));
  Text5->setText(q(setup_.text5));
  const int n = setup_.columnCount();
  // setCheckState emits itemChanged; blocked, the loop below does not write back into
  // setup_.target while reading it.
  QSignalBlocker block(List1);
  // Items are created when the count differs; a repeated call for the same table refreshes just
  // the ticks.
  if (List1->count() != n) {
    List1->clear();
    for (const auto& name : setup_.table.names) {
      auto* item = new QListWidgetItem(q(name), List1);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    }
  }
  for (int i = 0; i < n; ++i) List1->item(i)->setCheckState(setup_.target[i] ? Qt::Checked : Qt::Unchecked);
  platform::FlexGrid& g = *MSFlexGrid1;
  g.setCols(3);
  // Row 0 holds the titles, so n columns need n + 1 rows.
  g.setRows(n + 1);
  g.setText(0, 0, "列名");
  g.setText(0, 1, "キー列");
  g.setText(0, 2, "親子関係");
  for (int c = 0; c < 3; ++c) g.setColWidth(c, 1500);
  for (int i = 0; i < n; ++i) {
    g.setText(i + 1, 0, setup_.table.names[i]);
    g.setText(i + 1, 1, setup_.key[i] ? ruledlg::kMark : "");
    g.setText(i + 1, 2, setup_.parents[i]);
  }
  ruleform::fillCombos(Combo1, Combo2, setup_.table.names, setup_.outputOption);
  // Rows as high as the cell editor.
  for (int r = 0; r <= n; ++r) g.setRowHeight(r, Combo1->sizeHint().height() * platform::kTwipsPerPixel);
}

// Takes the current ticks as the starting point, lets setup_ work out the effect of the click on
// its targets, and shows the result.
void asscForm::List1_MouseUp(int index, Qt::KeyboardModifiers shift) {
  for (int i = 0; i < setup_.columnCount(); ++i) setup_.target[i] = List1->item(i)->checkState() == Qt::Checked;
  // The flag is true for Shift alone; Shift with Ctrl or Alt counts as a plain click.
  setup_.listMouseUp(index, (shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ShiftModifier);
  QSignalBlocker block(List1);
  for (int i = 0; i < setup_.columnCount(); ++i)
    List1->item(i)->setCheckState(setup_.target[i] ? Qt::Checked : Qt::Unchecked);
}

void asscForm::gridClick() {
  platform::FlexGrid& g = *MSFlexGrid1;
  if (!ruleform::oneCellSelected(g)) return;
  if (g.Col() == 1) {
    g.setText(g.Row(), 1, g.text(g.Row(), 1) == ruledlg::kMark ? "" : ruledlg::kMark);
  } else if (g.Col() == 2) {
    ruleform::openParentEditor(Combo1, g, 2);
  }
}

void asscForm::commitCombo() { ruleform::commitParentEditor(Combo1, *MSFlexGrid1, 2); }

// Index 1 is the option tab. On the way back to the first tab the open parent editor is committed,
// because it lives in Frame2, which is about to be hidden.
void asscForm::tabClick(int index) {
  if (index == 1) {
    Frame2->setVisible(true);
    Frame1->setVisible(false);
    return;
  }
  commitCombo();
  Frame1->setVisible(true);
  Frame2->setVisible(false);
}

bool asscForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Combo1 && event->type() == QEvent::FocusOut) commitCombo();
  if (watched == List1->viewport() && event->type() == QEvent::MouseButtonRelease) {
    auto* e = static_cast<QMouseEvent*>(event);
    // The event position is relative to the viewport, as itemAt expects. A release below the last
    // item finds no row and is ignored.
    const int row = List1->row(List1->itemAt(e->position().toPoint()));
    if (row >= 0) List1_MouseUp(row, e->modifiers());
  }
  // The release is passed on, so the list still handles the click itself after this filter.
  return NodeForm::eventFilter(watched, event);
}

// Returns false with the dialog open when a check or the parameter file fails. The argument is not
// used.
bool asscForm::run(bool) {
  readControls();
  std::string message = setup_.checkColumns();
  // The parameters are checked after the columns have passed, so the user sees one message at a
  // time.
  if (message.empty()) message = setup_.checkParameters();
  // Accepted fields show their normal form; removed ticks and marks go too.
  showSetup();
  if (!message.empty()) {
    platform::msgBox(message, platform::vbOKOnly | platform::vbExclamation, kAsscCaption);
    return false;
  }
  nodedlg::fillCallRecord(call_, state_.table.handle, state_.infoPath);
  if (!writeParameters(kAsscCaption, [&] { setup_.writeParameterFile(myQelnode); })) return false;
  // The run starts also in parameter-setting mode.
  call_.funName = "assoc";
  call_.dllPath = nodedlg::commandLibrary("RuleMiner.dll");
  // Set before the call, so the node already counts as started while the library runs.
  state_.started = true;
  runLibrary(kAsscCaption);
  hide();
  return true;
}

bool asscForm::makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  return ruledlg::makeAssocScriptOptions(fn, nd, infoFileName);
}
