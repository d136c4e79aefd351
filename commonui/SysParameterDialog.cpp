/*
 * Shows the system parameters on three tab pages and writes them back when the user applies. The
 * constructor builds the widgets, fills them through load() and only then connects the signals.
 * Edits stay in the widgets until apply() copies them into the Module1 variables and the GUI
 * config, saves them, and calls the hooks that depend on them. The two colour boxes hold their
 * value in a widget property instead of in their text, and a click on them goes to the file-wide
 * g_chooser. The environment text is kept apart from the parameters, in a file of its own.
 */
#include "commonui/SysParameterDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <filesystem>

#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/Modal.h"
#include "system/GUIConfig.h"
#include "commonui/MessageWindow.h"
#include "system/Module2.h"
#include "system/StartUpHooks.h"
#include "system/SysParameters.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "commonui/ShellGui.h"
#include "platform/TextConvert.h"

namespace {

// Name of the dynamic property that holds a colour box's value; the style sheet only paints it.
const char* kColorProperty = "rgbValue";

// The chooser used until setColorChooser installs another one. It opens on the current colour and
// leaves chosen untouched on cancel.
frmSysParameter::ColorChooser g_chooser = [](int32_t current, int32_t& chosen) {
  QColorDialog dialog(QColor(current & 0xFF, (current >> 8) & 0xFF, (current >> 16) & 0xFF));
  if (platform::execModal(dialog) != QDialog::Accepted) return false;
  QColor c = dialog.selectedColor();
  chosen = c.red() + 256 * c.green() + 65536 * c.blue();
  return true;
};

// Stores and paints the value together so that the two cannot differ. The lowest byte is red:
// 33023 (0x0080FF) gives rgb(255,128,0).
void setColorBox(QLineEdit* box, int32_t v) {
  box->setProperty(kColorProperty, v);
  box->setStyleSheet(QStringLiteral("background: rgb(%1,%2,%3);")
                         .arg(v & 0xFF)
                         .arg((v >> 8) & 0xFF)
                         .arg((v >> 16) & 0xFF));
}

// A box whose property was never set yields 0, which is black; load() sets both boxes before they
// can be clicked.
int32_t colorOf(QLineEdit* box) { return box->property(kColorProperty).toInt(); }

// The result is empty when the text does not parse, so callers can tell a bad entry from a real 0.
std::optional<double> number(QLineEdit* box) {
  return platform::parseNumber(box->text().toStdString());
}

// The parameters store switches as 1 or 0. load() takes a non-zero value as on, so another
// non-zero value becomes 1 at the next apply.
int16_t flag(QCheckBox* c) { return c->isChecked() ? 1 : 0; }

// Put together at each call, so it follows the current value of systemUserRoot.
std::string envFile() { return initGS::systemUserRoot + "/ScriptEnvDefinition.txt"; }

}  // namespace

// The chooser is shared by all instances of the dialog. It must not be empty, because chooseColor
// calls it without a test.
void frmSysParameter::setColorChooser(ColorChooser chooser) { g_chooser = std::move(chooser); }

frmSysParameter::frmSysParameter(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSysParameter"));
  setWindowTitle(QStringLiteral("システムパラメータ"));
  setWindowIcon(Module1::getAppIcon());
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  auto line = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    return e;
  };
  auto check = [this](const char* name, const char* text) {
    auto* c = new QCheckBox(QString::fromUtf8(text), this);
    c->setObjectName(QString::fromLatin1(name));
    return c;
  };
  auto spinBar = [this](const char* name) {
    auto* s = new QScrollBar(Qt::Vertical, this);
    s->setObjectName(QString::fromLatin1(name));
    // The scroll bar serves as a pair of arrows: it rests at 1, and a step up or down moves it to
    // 0 or 2, which spin() turns into plus or minus one.
    s->setRange(0, 2);
    s->setValue(1);
    s->setFixedHeight(24);
    return s;
  };
  Text1 = line("Text1"); Text2 = line("Text2"); Text3 = line("Text3"); Text4 = line("Text4");
  Text5 = line("Text5"); Text6 = line("Text6"); Text7 = line("Text7"); Text8 = line("Text8");
  Text9 = line("Text9");
  Text8->setReadOnly(true);
  Text9->setReadOnly(true);
  VScroll1 = spinBar("VScroll1");
  VScroll2 = spinBar("VScroll2");
  Check1 = check("Check1", "指数形式");
  Check2 = check("Check2", "常に最前面に表示");
  Check3 = check("Check3", "実行終了後，音で知らせる");
  Check4 = check("Check4", "メッセージをLogファイルに累積");
  Check5 = check("Check5", "集計情報も表示");
  Check6 = check("Check6", "メッセージに時刻追加");
  Check7 = check("Check7", "ダブルクリックを再実行＋結果ビューとする");
  Check8 = check("Check8", "データ入出力知らせ画面表示");
  Check9 = check("Check9", "１入力アイコンへのつなぎ変え");
  Check10 = check("Check10", "スクリプトのダブルクリックを編集画面開くとする");
  Check11 = check("Check11", "プロジェクトを");
  Check12 = check("Check12", "メイン画面を隠すモードでの実行");
  Check13 = check("Check13", "常に最前面に表示");
  Option1 = new QRadioButton(QStringLiteral("名前順"), this);
  Option1->setObjectName(QStringLiteral("Option1"));
  Option2 = new QRadioButton(QStringLiteral("更新日付順"), this);
  Option2->setObjectName(QStringLiteral("Option2"));
  envText = new QTextEdit(this);
  envText->setObjectName(QStringLiteral("RichTextBox1"));
  // Pasted text loses its formatting, in keeping with a file that is read and written as plain
  // text.
  envText->setAcceptRichText(false);
  editorButton = new QPushButton(QStringLiteral("..."), this);
  defaultButton = new QPushButton(QStringLiteral("デフォルト値"), this);
  okButton = new QPushButton(QStringLiteral("Ok"), this);
  okButton->setObjectName(QStringLiteral("Ok"));
  applyButton = new QPushButton(QStringLiteral("適用"), this);
  applyButton->setObjectName(QStringLiteral("Apply"));
  cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  cancelButton->setObjectName(QStringLiteral("Cancel"));

  auto row = [](std::initializer_list<QWidget*> ws) {
    auto* h = new QHBoxLayout;
    for (QWidget* w : ws) h->addWidget(w);
    h->addStretch();
    return h;
  };
  auto label = [this](const char* t) { return new QLabel(QString::fromUtf8(t), this); };
  auto group = [this](const char* title) {
    auto* g = new QGroupBox(QString::fromUtf8(title), this);
    // The layout installs itself on the group box; add and addW below rely on it being there.
    new QVBoxLayout(g);
    return g;
  };
  // The cast holds because group() gives each box a QVBoxLayout.
  auto add = [](QGroupBox* g, QLayout* l) { static_cast<QVBoxLayout*>(g->layout())->addLayout(l); };
  auto addW = [](QGroupBox* g, QWidget* w) { g->layout()->addWidget(w); };

  // Page "全般".
  auto* general = new QWidget;
  auto* gl = new QVBoxLayout(general);
  auto* g1 = group("全般");
  add(g1, row({label("メモリサイズ（MB)"), Text1, VScroll1}));
  add(g1, row({label("同時編集可能な\n最大プロジェクト数"), Text4}));
  addW(g1, Check9);
  add(g1, row({Check11, Text5, label("分毎に自動保存")}));
  auto* g2 = group("実行");
  for (QWidget* w : {Check8, Check3, Check7, Check12}) addW(g2, w);
  auto* g3 = group("スクリプト編集の外部エディター");
  add(g3, row({Text6, editorButton}));
  addW(g3, Check10);
  for (QWidget* g : {g1, g2, g3}) gl->addWidget(g);

  // Page "表示".
  auto* display = new QWidget;
  auto* dl = new QGridLayout(display);
  auto* d1 = group("データビュー");
  addW(d1, Check2);
  addW(d1, Check5);
  auto* d2 = group("メッセージウィンドウ");
  add(d2, row({label("表示の最大文字数"), Text3}));
  addW(d2, Check4);
  addW(d2, Check6);
  auto* d3 = group("実数の表示形式");
  add(d3, row({label("小数点以下桁数"), Text2, VScroll2}));
  addW(d3, Check1);
  auto* d4 = group("スクリプト編集画面");
  addW(d4, Check13);
  auto* d5 = group("GUI 設定");
  add(d5, row({label("プロジェクトボードカラー"), Text8}));
  add(d5, row({label("矢印線幅"), Text7}));
  add(d5, row({label("矢印線カラー"), Text9}));
  addW(d5, defaultButton);
  auto* d6 = group("プロジェクト表示順（Object Browser）");
  addW(d6, Option1);
  addW(d6, Option2);
  dl->addWidget(d1, 0, 0);
  dl->addWidget(d2, 1, 0);
  dl->addWidget(d3, 2, 0);
  dl->addWidget(d4, 0, 1);
  dl->addWidget(d5, 1, 1);
  dl->addWidget(d6, 2, 1);

  // Page "環境変数".
  auto* env = new QWidget;
  (new QVBoxLayout(env))->addWidget(envText);

  // The pages were made without a parent; addTab hands them to the tab widget, which then owns
  // them.
  tabs = new QTabWidget(this);
  tabs->addTab(general, QStringLiteral("全般"));
  tabs->addTab(display, QStringLiteral("表示"));
  tabs->addTab(env, QStringLiteral("環境変数"));
  auto* main = new QVBoxLayout(this);
  main->addWidget(tabs);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QWidget* b : {okButton, applyButton, cancelButton}) buttons->addWidget(b);
  main->addLayout(buttons);

  // Must come before the connections below, so that filling the boxes sets off neither the checks
  // nor spin().
  load();

  connect(VScroll1, &QScrollBar::valueChanged, this, [this](int v) { spin(VScroll1, Text1, v); });
  connect(VScroll2, &QScrollBar::valueChanged, this, [this](int v) { spin(VScroll2, Text2, v); });
  connect(Text1, &QLineEdit::textChanged, this, [this] { checkText1(); });
  connect(Text2, &QLineEdit::textChanged, this, [this] { checkText2(); });
  connect(okButton, &QPushButton::clicked, this, [this] { pressOk(); });
  connect(applyButton, &QPushButton::clicked, this, [this] { apply(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { pressCancel(); });
  connect(defaultButton, &QPushButton::clicked, this, [this] { pressDefault(); });
  connect(editorButton, &QPushButton::clicked, this, [this] { chooseEditor(); });
  // These two boxes are read-only and act as colour buttons. The filter catches the mouse press,
  // and the property is how eventFilter recognises them.
  for (QLineEdit* box : {Text8, Text9}) {
    box->installEventFilter(this);
    box->setProperty("colourBox", true);
  }
}

void frmSysParameter::load() {
  using namespace Module1;
  // While this is set, checkText1 and checkText2 return at once, so stored values are shown
  // without a message even if they lie outside the limits.
  busy_ = true;
  // A value above 1000000 is divided down for display, a smaller one is shown as it is: 200000000
  // and 200 both appear as 200.
  int32_t mem = maxWorkMemory > 1000000 ? maxWorkMemory / 1000000 : maxWorkMemory;
  Text1->setText(QString::number(mem));
  Text2->setText(QString::number(numberDecimals));
  Check1->setChecked(numberFormatExponent != 0);
  Text3->setText(QString::number(messageMaxChars));
  Text4->setText(QString::number(maxOpenProjects));
  Check2->setChecked(dataViewOnTop != 0);
  Check3->setChecked(beepAtRunEnd != 0);
  Check4->setChecked(messageLogOn != 0);
  Check5->setChecked(dataViewSummary != 0);
  Check6->setChecked(messageTimeStamp != 0);
  Check8->setChecked(theGUIConfig() && theGUIConfig()->getShinChokuShowFlag());
  Check9->setChecked(reconnectToOneInputIcon != 0);
  Check7->setChecked(doubleClickRerunAndView != 0);
  Check10->setChecked(scriptDoubleClickEdits != 0);
  Check11->setChecked(autoSaveOn != 0);
  Text5->setText(QString::number(autoSaveMinutes));
  Text6->setText(QString::fromStdString(externalEditorPath));
  setColorBox(Text8, boardBackColor);
  Text7->setText(QString::number(arrowLineWidth));
  setColorBox(Text9, arrowLineColor);
  Check12->setChecked(hideMainWindowWhileRunning != 0);
  Check13->setChecked(scriptEditorOnTop != 0);
  (browserProjectOrder == 1 ? Option1 : Option2)->setChecked(true);
  // When the file cannot be read the page starts empty.
  auto env = platform::readTextFile(envFile());
  envText->setPlainText(env ? QString::fromStdString(*env) : QString());
  tabs->setCurrentIndex(0);
  busy_ = false;
}

void frmSysParameter::spin(QScrollBar* bar, QLineEdit* box, int value) {
  // Setting the bar back to 1 below emits valueChanged again; this line ends that second call.
  if (value == 1) return;
  // Text that is no number counts as 0, and a fraction is cut off: 2.7 becomes 2, so a step up
  // shows 3.
  long n = static_cast<long>(platform::parseNumber(box->text().toStdString()).value_or(0));
  // setText fires textChanged, so the new number passes through the checks. Stepping Text2 down
  // from 0 gives -1, which checkText2 refuses and sets back to 0.
  box->setText(QString::number(value == 0 ? n + 1 : n - 1));
  bar->setValue(1);
}

// Runs at each change of the text, not just when the user leaves the box, so an emptied box is
// refused too. Writing 100 fires the signal once more, and that call passes the test.
void frmSysParameter::checkText1() {
  if (busy_) return;
  auto v = number(Text1);
  if (v && *v > 0) return;
  platform::msgBox("最小メモリサイズ 1(MB) より大きい数値である必要があります");
  Text1->setText(QStringLiteral("100"));
}

void frmSysParameter::checkText2() {
  if (busy_) return;
  auto v = number(Text2);
  // Both ends are allowed, so 0 and 100 pass while -1, 101 and text that is no number are replaced
  // by 0.
  if (v && *v >= 0 && *v <= 100) return;
  platform::msgBox("少数点以下は、0～100の数値にして下さい");
  Text2->setText(QStringLiteral("0"));
}

bool frmSysParameter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && watched->property("colourBox").toBool()) {
    // The cast is valid because the constructor sets the property on line edits alone. Any mouse
    // button opens the chooser.
    chooseColor(static_cast<QLineEdit*>(watched));
    // Swallows the press so that the line edit does not also handle it.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void frmSysParameter::chooseColor(QLineEdit* box) {
  int32_t chosen = 0;
  if (!g_chooser(colorOf(box), chosen)) return;
  // A colour has three bytes, so values outside 0 to 0xFFFFFF are refused and the box keeps its
  // old colour. The message window may not exist yet, hence the test.
  if (chosen < 0 || chosen > 0xFFFFFF) {
    if (Module1::msgWindow) Module1::msgWindow->prtMessage("カラー選択は正しくありません");
    return;
  }
  setColorBox(box, chosen);
}

void frmSysParameter::chooseEditor() {
  QFileDialog dialog(this, QString(), Text6->text(), QStringLiteral("Editor (*)"));
  platform::fitFileDialog(dialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (!Text6->text().isEmpty()) dialog.selectFile(Text6->text());
  // A cancelled dialog leaves the path as it was.
  if (platform::execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  Text6->setText(dialog.selectedFiles().first());
}

void frmSysParameter::pressDefault() {
  GUIConfig* c = theGUIConfig();
  if (!c) return;
  // The GUI config is reset at once, whereas the values put into the boxes below reach the Module1
  // variables only through apply().
  c->resetToDefault();
  setColorBox(Text8, c->projectBoardBackColor());
  Text7->setText(QStringLiteral("1"));
  setColorBox(Text9, c->iconArrowColorNormal());
}

bool frmSysParameter::apply() {
  using namespace Module1;
  // Both refusals come before the first assignment, so a false result leaves the parameters
  // untouched. Text that does not parse is not refused here; it is dealt with field by field
  // below.
  auto mem = number(Text1);
  if (mem && *mem >= 1000000) {
    platform::msgBox("メモリサイズは 1000000MB 以下に指定して下さい");
    return false;
  }
  auto maxProjects = number(Text4);
  if (maxProjects && *maxProjects <= 0) {
    platform::msgBox("最大編集可能なプロジェクト数に１以上の数値を入れて下さい");
    return false;
  }
  auto asLong = [](QLineEdit* box) { return platform::parseLong(box->text().toStdString()); };
  auto asInt = [](QLineEdit* box) { return platform::parseInteger(box->text().toStdString()); };
  // A box that does not parse keeps the former value of its parameter; the same goes for the other
  // fields guarded by an if.
  if (auto v = asLong(Text1)) maxWorkMemory = *v;
  if (auto v = asInt(Text2)) numberDecimals = *v;
  numberFormatExponent = flag(Check1);
  hideMainWindowWhileRunning = flag(Check12);
  // A negative limit is replaced by 1000; 0 is stored as entered.
  if (auto v = asLong(Text3)) messageMaxChars = *v < 0 ? 1000 : *v;
  if (auto v = asLong(Text4)) maxOpenProjects = *v;
  dataViewOnTop = flag(Check2);
  beepAtRunEnd = flag(Check3);
  messageLogOn = flag(Check4);
  dataViewSummary = flag(Check5);
  messageTimeStamp = flag(Check6);
  reconnectToOneInputIcon = flag(Check9);
  doubleClickRerunAndView = flag(Check7);
  scriptDoubleClickEdits = flag(Check10);
  scriptEditorOnTop = flag(Check13);
  autoSaveOn = flag(Check11);
  if (theGUIConfig()) theGUIConfig()->setShinChokuShowFlag(Check8->isChecked());
  externalEditorPath = Text6->text().toStdString();
  boardBackColor = colorOf(Text8);
  arrowLineColor = colorOf(Text9);
  // Unlike the fields above, the line width and the auto-save minutes do not keep their old value
  // on unreadable text but fall back to 1 and 10.
  arrowLineWidth = asInt(Text7).value_or(1);
  autoSaveMinutes = asInt(Text5).value_or(10);

  int16_t order = Option1->isChecked() ? 1 : 2;
  // The tree is rebuilt only when the order really changed, and the new order is stored first so
  // that it is in place when the hook runs. The hook may be unset.
  if (order != browserProjectOrder) {
    browserProjectOrder = order;
    if (startUpHooks::hooks().makeTree) startUpHooks::hooks().makeTree();
  }
  try {
    saveSystemParameters();
  } catch (const WriteError& e) {
    // The values hold for this session; the user learns they were not kept.
    platform::msgBox(std::string("システムパラメータを保存できません。\n") + e.what());
  }
  Module2::resetFlowColors();

  std::string env = envText->toPlainText().toStdString();
  // Blank text means no definitions, so the file is removed instead of being left empty. The
  // error_code form of remove keeps a failed removal from throwing.
  if (platform::trimBlanks(env).empty()) {
    std::error_code ec;
    std::filesystem::remove(envFile(), ec);
  } else {
    platform::writeFileBytes(envFile(), env + "\r\n");
  }
  // Called after autoSaveOn and autoSaveMinutes have received their new values.
  if (startUpHooks::hooks().setAutoSaveTimer) startUpHooks::hooks().setAutoSaveTimer();
  return true;
}

void frmSysParameter::pressOk() {
  apply();
  accept();
}

void frmSysParameter::pressCancel() { reject(); }
