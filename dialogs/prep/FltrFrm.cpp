/*
 * Shows the filter dialog: a condition box, a list of column names and the run buttons. loadObject
 * must come before run, since it fills state_ with the table and the parameter file path that run
 * uses. run writes the condition to that file and then either stops there or has the script
 * library do the filtering. Tab is taken over for the whole form so that it indents the condition
 * instead of moving the focus.
 */
#include "dialogs/prep/FltrFrm.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dialogs/prep/FilterParams.h"
#include "platform/MsgBox.h"
#include "platform/qt/Twips.h"
#include "platform/qt/QtText.h"
#include "platform/FailureLog.h"

namespace {

using platform::qtext::q;

constexpr int kFilterButtonW = 1095, kFilterButtonH = 375, kListW = 2500;

}  // namespace

FltrFrm::FltrFrm(QWidget* parent) : NodeForm(parent) {
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  Frame1 = platform::named(new QGroupBox(this), "Frame1");
  Label4 = platform::named(new QLabel(Frame1), "Label4");
  Text1 = platform::named(new QPlainTextEdit(Frame1), "Text1");
  Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Label3 = platform::named(new QLabel(Frame1), "Label3");
  List1 = platform::named(new QListWidget(Frame1), "List1");
  Command1 = platform::named(new QPushButton(this), "Command1");
  Command2 = platform::named(new QPushButton(this), "Command2");
  Command3 = platform::named(new QPushButton("Help", this), "Command3");
  // A focused child gets its key events before the form does, so the form has to filter them to
  // catch Tab there.
  for (QWidget* w : std::initializer_list<QWidget*>{Text1, List1, Command1, Command2, Command3, Frame1})
    w->installEventFilter(this);

  connect(List1, &QListWidget::itemDoubleClicked, this, [this] { List1_DblClick(); });
  connect(Command1, &QPushButton::clicked, this, [this] { run(true); });
  connect(Command2, &QPushButton::clicked, this, [this] { hide(); });
  connect(Command3, &QPushButton::clicked, this, [this] { showHelp(filtering::kCaption); });
  // Esc and the other ways of rejecting the dialog end in the same hide as Cancel.
  connect(this, &QDialog::rejected, this, [this] { hide(); });
  // Comes last because it sets texts and focus rules on the controls created above.
  initEnvSet();
}

void FltrFrm::initEnvSet() {
  setWindowTitle(q(filtering::kCaption));
  Frame1->setTitle("パラメータ設定");
  Label4->setText("フィルター条件");
  Label3->setText("列名(ﾀﾞﾌﾞﾙｸﾘｯｸ→選択)");
  Text1->clear();
  Command1->setText("OK");
  Command2->setText("Cancel");
  Frame1->setVisible(true);
  resize(platform::twipsToPixels(9295), platform::twipsToPixels(5845));
  // Click focus keeps these controls out of the Tab order, so the keyboard stays with the
  // condition box.
  for (QWidget* w : std::initializer_list<QWidget*>{Command1, Command2, Command3, List1})
    w->setFocusPolicy(Qt::ClickFocus);
  Text1->setFocusPolicy(Qt::StrongFocus);
  Text1->setTabChangesFocus(false);
  List1->clear();
}

std::string FltrFrm::condition() const {
  // The box separates its lines with LF; the dialog's condition uses CR LF.
  return Text1->toPlainText().replace("\n", "\r\n").toStdString();
}

// The reverse of condition(), so a restored condition that is not edited is written back with the
// same line ends.
void FltrFrm::setCondition(const std::string& text) { Text1->setPlainText(q(text).replace("\r\n", "\n")); }

// Returns false as soon as the table information or the input sheet cannot be loaded. A saved
// condition that cannot be restored is no failure: the box then keeps its text.
bool FltrFrm::loadObject(NodeIOData* data, const std::string&, const std::string& tName, bool parflg) {
  state_.parflg = parflg;
  state_.inputData = data;
  if (!nodedlg::readTableInfo(data, state_.table)) return false;
  if (!nodedlg::loadInputSheet(state_)) return false;
  List1->clear();
  for (const auto& name : state_.table.names) List1->addItem(q(name));
  state_.infoPath = tName;
  // The fit is tested first because restoring a positional file skips lines according to the
  // current column count.
  if (nodedlg::savedFileFits(tName, state_.table))
    if (auto saved = filtering::restoreCondition(tName, state_.table.nCols)) setCondition(*saved);
  return true;
}

bool FltrFrm::run(bool) {
  const std::string cond = condition();
  // Only a wholly empty box is refused; blanks alone pass. The dialog stays open for another try.
  if (cond.empty()) {
    platform::msgBox(filtering::kEmptyCondition, platform::vbOKOnly, filtering::kCaption);
    return false;
  }
  try {
    filtering::writeParameterFile(state_.infoPath, myQelnode, cond, state_.table);
  } catch (const std::exception&) {
    // A file that cannot be written leaves the run to report what it misses.
    platform::logCaught("writing the filter parameter file");
  }
  // In this mode saving the parameters is the whole job. The false returned here means that no run
  // took place, not that saving failed.
  if (state_.parflg) {
    hide();
    return false;
  }
  nodedlg::fillCallRecord(call_, state_.table.handle, state_.infoPath);
  state_.started = true;
  // The library and function name have to be in call_ before runLibrary, and the result can be
  // taken only after it.
  call_.dllPath = nodedlg::commandLibrary("ScriptPlug.dll");
  call_.funName = "filtering";
  runLibrary(filtering::kCaption);
  const bool ok = takeRunResult();
  hide();
  return ok;
}

bool FltrFrm::makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  return filtering::makeScriptOptions(fn, nd, infoFileName);
}

void FltrFrm::List1_DblClick() {
  for (int i = 0; i < List1->count(); ++i) {
    if (!List1->item(i)->isSelected()) continue;
    // textCursor returns a copy, so the insertion moves the copy and setTextCursor hands it back,
    // leaving the caret behind the new text. A selection in the box is replaced.
    QTextCursor at = Text1->textCursor();
    at.insertText(q(filtering::columnReference(List1->item(i)->text().toStdString())));
    Text1->setTextCursor(at);
    // The double click gave the list the focus; typing should go on in the box.
    Text1->setFocus();
    return;
  }
}

// Turns Tab into two spaces in the condition box, whichever control had the focus, and returns
// true to consume the key. Ctrl or Alt with Tab passes through, and so does Shift+Tab, which Qt
// reports as Key_Backtab.
bool FltrFrm::tabKey(QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Tab || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
  Text1->setFocus();
  Text1->insertPlainText("  ");
  return true;
}

// tabKey goes first because the base class would use Tab to move the focus.
bool FltrFrm::event(QEvent* e) { return tabKey(e) || NodeForm::event(e); }

bool FltrFrm::eventFilter(QObject* watched, QEvent* event) {
  return tabKey(event) || NodeForm::eventFilter(watched, event);
}

void FltrFrm::resizeEvent(QResizeEvent* event) {
  NodeForm::resizeEvent(event);
  layoutControls();
}

void FltrFrm::layoutControls() {
  setMinimumSize(platform::twipsToPixels(5805), platform::twipsToPixels(4905));
  // The layout is computed in twips. A window 9295 wide gives fw = 9135, the list at 6525 and a
  // condition box 6355 wide that ends at 6465, 60 short of the list.
  const int W = platform::pixelsToTwips(width()), H = platform::pixelsToTwips(height());
  platform::placeTwips(Command3, W - kFilterButtonW - 20, 20, kFilterButtonW, kFilterButtonH);
  platform::placeTwips(Command2, W - kFilterButtonW - 20, H - kFilterButtonH - 20, kFilterButtonW, kFilterButtonH);
  platform::placeTwips(Command1, W - 2 * kFilterButtonW - 80, H - kFilterButtonH - 20, kFilterButtonW, kFilterButtonH);
  const int fw = W - 160, fh = H - kFilterButtonH - kFilterButtonH - 230;
  platform::placeTwips(Frame1, 80, kFilterButtonH + 80, fw, fh);
  const int listLeft = fw - kListW - 110, labelTop = 240, listTop = labelTop + 255 + 50;
  // The max keeps a very small window from giving a negative height; the box width below is
  // guarded in the same way.
  const int listH = std::max(0, fh - listTop - 90);
  platform::placeTwips(Label3, listLeft, labelTop, kListW, 255);
  platform::placeTwips(List1, listLeft, listTop, kListW, listH);
  platform::placeTwips(Label4, 110, labelTop, 2000, 255);
  platform::placeTwips(Text1, 110, listTop, std::max(0, fw - kListW - 280), listH);
}
