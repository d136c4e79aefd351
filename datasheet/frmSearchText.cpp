/*
 * Lays out one frame that serves two pages, finding and replacing, by showing or hiding the second
 * field and its two buttons. The button handlers pass the field texts as UTF-8 to the owner, and
 * its yes-or-no answer goes to report, which speaks only when nothing was found. While obj is null
 * the handlers do nothing, so a click after disconnect has no effect. Showing and resizing both
 * end in keepOnTop.
 */
#include "datasheet/frmSearchText.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

#include "platform/MsgBox.h"
#include "platform/qt/Twips.h"
#include "commonui/ShellGui.h"

frmSearchText::frmSearchText(QWidget* parent) : QDialog(parent) {
  setWindowTitle("検索と置換");
  setWindowIcon(Module1::getAppIcon());
  setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinMaxButtonsHint &
                  ~Qt::WindowCloseButtonHint) |
                 Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint);
  TabStrip1 = platform::named(new QTabBar(this), "TabStrip1");
  TabStrip1->addTab("検索");
  TabStrip1->addTab("置換");
  Frame1 = platform::named(new QFrame(this), "Frame1");
  Label1 = platform::named(new QLabel("検索文字列", Frame1), "Label1");
  Text1 = platform::named(new QLineEdit(Frame1), "Text1");
  Label2 = platform::named(new QLabel("置換後文字列", Frame1), "Label2");
  Text2 = platform::named(new QLineEdit(Frame1), "Text2");
  Command1 = platform::named(new QPushButton("置換", Frame1), "Command1");
  Command2 = platform::named(new QPushButton("全て置換", Frame1), "Command2");
  Command3 = platform::named(new QPushButton("次を検索", Frame1), "Command3");
  Command4 = platform::named(new QPushButton("キャンセル", Frame1), "Command4");

  platform::placeTwips(TabStrip1, 60, 60, 5100, 360);
  platform::placeTwips(Frame1, 60, 420, 5100, 1950);
  platform::placeTwips(Label1, 60, 120, 1300, 255);
  platform::placeTwips(Text1, 1400, 80, 2200, 315);
  platform::placeTwips(Label2, 60, 600, 1300, 255);
  platform::placeTwips(Text2, 1400, 560, 2200, 315);
  platform::placeTwips(Command3, 3750, 60, 1250, 375);
  platform::placeTwips(Command1, 3750, 500, 1250, 375);
  platform::placeTwips(Command2, 3750, 940, 1250, 375);
  platform::placeTwips(Command4, 3750, 1380, 1250, 375);
  setFixedSize(platform::twipsToPixels(5280), platform::twipsToPixels(2430));

  // Connected only after the tabs and widgets exist: adding the first tab already changes the
  // current index, and the handler would then use null pointers.
  connect(TabStrip1, &QTabBar::currentChanged, this, [this](int) { TabStrip1_Click(); });
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
  connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
  // Cancel only hides the dialog, so the typed texts and the bound owner are still there at the
  // next show.
  connect(Command4, &QPushButton::clicked, this, [this] { hide(); });
  Text1->installEventFilter(this);

  // On load: only the search field.
  Label2->hide();
  Text2->hide();
  Command1->hide();
  Command2->hide();
}

// Hides QObject::disconnect for calls made through this class. Deletion waits for the event loop,
// so one of the dialog's own handlers may still be running when this is called; the caller must
// drop its pointer afterwards.
void frmSearchText::disconnect() {
  obj = nullptr;
  deleteLater();
}

void frmSearchText::TabStrip1_Click() {
  const bool replace = TabStrip1->currentIndex() == 1;
  Label2->setVisible(replace);
  Text2->setVisible(replace);
  Command1->setVisible(replace);
  Command2->setVisible(replace);
}

void frmSearchText::report(bool found) {
  if (!found) platform::msgBox("検索文字列存在しません", platform::vbOKOnly, "検索と置換");
}

void frmSearchText::Command1_Click() {
  if (!obj) return;
  report(obj->call_from_searching_frm_replace_next(Text1->text().toStdString(), Text2->text().toStdString()));
}

void frmSearchText::Command2_Click() {
  if (!obj) return;
  report(obj->call_from_searching_frm_replace_all(Text1->text().toStdString(), Text2->text().toStdString()));
}

void frmSearchText::Command3_Click() {
  if (!obj) return;
  report(obj->call_from_searching_frm_search_next(Text1->text().toStdString()));
}

void frmSearchText::keepOnTop() {
  // Kept on the topmost band without moving or sizing it.
  if (!(windowFlags() & Qt::WindowStaysOnTopHint)) {
    // Changing a window flag makes Qt hide the window, so its visibility is read first and
    // restored after. The new show comes back here through showEvent, but the flag is set by then
    // and the recursion stops.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (shown) show();
  }
}

void frmSearchText::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  keepOnTop();
}

void frmSearchText::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  keepOnTop();
}

// Enter in the search field acts as the search button. The key is swallowed, because QDialog would
// otherwise press its default button too; Shift+Enter passes through unchanged.
bool frmSearchText::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Text1 && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
      Command3_Click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
