/*
 * Builds the start-up splashes, the busy notice, the version dialog and the password prompt. The
 * application title in the settings picks the edition, and with it the splash class and the
 * version dialog's texts. A splash ends through accept, on a click or after five seconds. The
 * notice and the prompt are reached through the shell hooks, so the install functions must run
 * before those hooks are used. The notice then goes through create, show, hide and unload, all
 * sharing one guarded pointer.
 */
#include "shell/Splash.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/qt/Modal.h"
#include "system/GUIConfig.h"
#include "system/ProgramVersion.h"
#include "system/ShellHooks.h"
#include "system/SystemPaths.h"
#include "commonui/ShellGui.h"
#include "platform/qt/Twips.h"

namespace {

// The splash looks for this file in the program folder, the version dialog under
// initGS::systemRoot. The splash needs only its presence; the dialog also shows its text.
const char* kCompanionVersionFile = "Ombrixサジェスト.Version.txt";

// Without a settings object this is false, so a window built that early takes the Kobix Studio
// form.
bool optimisationEdition() {
  return theGUIConfig() && theGUIConfig()->getAppTitle() == "ZELTO";
}

std::string configuredVersion() {
  return theGUIConfig() ? theGUIConfig()->getVersionNumber() : std::string();
}

// Uses the current width and height, so the window must have its final size before the call.
// Without a primary screen it stays where it is.
void centre(QWidget& w) {
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    QRect r = s->availableGeometry();
    w.move(r.center() - QPoint(w.width() / 2, w.height() / 2));
  }
}

QFont gothic(double points, bool bold) {
  QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

// The 5-second timer that closes a splash window; closing stops it.
QTimer* startCloseTimer(QDialog& splash) {
  // Owned by the splash and destroyed with it. Stopping on finished keeps a splash already closed
  // by a click from being accepted again when the interval runs out.
  auto* timer = new QTimer(&splash);
  timer->setInterval(5000);
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, &splash, &QDialog::accept);
  QObject::connect(&splash, &QDialog::finished, timer, &QTimer::stop);
  timer->start();
  return timer;
}

// Seconds since midnight with a fraction, so the value falls back to 0 at midnight; tick handles
// the drop.
std::function<double()> g_clock = [] {
  return QTime(0, 0).msecsTo(QTime::currentTime()) / 1000.0;
};

}  // namespace

// Drawn entirely in code, so no image file is needed. Node positions are fractions of the size: at
// 300 by 200 the first node (0.74, 0.16) lies at 222, 32. The circle radius and font sizes are
// fixed and do not scale.
QPixmap splashArtwork(int width, int height, bool optimisationEdition) {
  QPixmap pm(width, height);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, width, height);
  if (optimisationEdition) {
    g.setColorAt(0, QColor(128, 0, 0));
    g.setColorAt(1, QColor(60, 0, 0));
  } else {
    g.setColorAt(0, QColor(250, 246, 236));
    g.setColorAt(1, QColor(214, 228, 244));
  }
  p.fillRect(pm.rect(), g);
  // A small network of nodes: the workbench's flows.
  QPen pen(optimisationEdition ? QColor(255, 210, 120) : QColor(40, 90, 160), 2);
  p.setPen(pen);
  const QPointF nodes[] = {{0.74, 0.16}, {0.86, 0.10}, {0.93, 0.32}, {0.78, 0.42}, {0.92, 0.56}};
  // Pairs of indexes into nodes. The lines are drawn before the circles, so that the circles cover
  // their ends.
  const int links[][2] = {{0, 1}, {0, 2}, {1, 2}, {2, 3}, {3, 4}, {2, 4}};
  for (const auto& l : links)
    p.drawLine(QPointF(nodes[l[0]].x() * width, nodes[l[0]].y() * height),
               QPointF(nodes[l[1]].x() * width, nodes[l[1]].y() * height));
  p.setBrush(optimisationEdition ? QColor(255, 230, 150) : QColor(230, 120, 40));
  for (const auto& n : nodes) p.drawEllipse(QPointF(n.x() * width, n.y() * height), 9, 9);
  p.setPen(optimisationEdition ? QColor(255, 255, 0) : QColor(30, 50, 90));
  QFont title = gothic(26, true);
  p.setFont(title);
  p.drawText(QRectF(24, height * 0.14, width * 0.66, 60), Qt::AlignLeft | Qt::AlignVCenter,
             optimisationEdition ? QStringLiteral("ZELTO") : QStringLiteral("Kobix Studio"));
  p.setFont(gothic(11, false));
  p.drawText(QRectF(26, height * 0.14 + 56, width * 0.68, 30), Qt::AlignLeft,
             QStringLiteral("ビジュアル データマイニング ワークベンチ"));
  return pm;
}

// ---------------------------------------------------------------- frmSplashKBX

frmSplashKBX::frmSplashKBX(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSplashKBX"));
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  const QSize size(7575 / platform::kTwipsPerPixel, 3975 / platform::kTwipsPerPixel);
  Picture1 = new QLabel(this);
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->setPixmap(splashArtwork(size.width(), size.height(), false));
  Picture1->resize(size);
  Picture2 = new QLabel(this);
  Picture2->setObjectName(QStringLiteral("Picture2"));
  Picture2->setPixmap(splashArtwork(size.width(), size.height(), false));
  Picture2->hide();
  lblProductName = new QLabel(this);
  lblProductName->setObjectName(QStringLiteral("lblProductName"));
  lblProductName->setFont(gothic(26.25, true));
  lblProductName->setStyleSheet(QStringLiteral("color: rgb(192,64,0); background: transparent;"));
  lblProductName->setText(QStringLiteral("%1.%2.%3")
                              .arg(Module1::kProgramMajor)
                              .arg(Module1::kProgramMinor)
                              .arg(Module1::kProgramRevision));
  lblProductName->setGeometry(24, size.height() - 120, size.width() - 48, 50);
  const QString notice[] = {
      QStringLiteral("Copyright (C) Kobix Studio developers. All rights reserved."),
      QStringLiteral("本製品は著作権法により保護されています。")};
  for (int i = 0; i < 2; ++i) {
    auto* l = new QLabel(notice[i], this);
    l->setStyleSheet(QStringLiteral("color: rgb(60,60,60); background: transparent;"));
    l->setGeometry(24, size.height() - 60 + i * 22, size.width() - 48, 20);
    notices_.append(l);
  }
  Picture1->installEventFilter(this);
  Picture2->installEventFilter(this);
  // With the companion file present, Picture2 takes the place of Picture1 and its texts; raising
  // puts it above the widgets created after it.
  if (platform::fileExists(platform::programFolder() + "/" + kCompanionVersionFile)) {
    lblProductName->hide();
    for (auto* l : notices_) l->hide();
    Picture2->show();
    Picture2->raise();
  }
  Timer1 = startCloseTimer(*this);
  resize(size);
  centre(*this);
}

// Holds the window to the picture's size. The nested resize has no effect once the sizes agree, so
// the recursion ends.
void frmSplashKBX::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  resize(Picture1->size());
  Picture2->setGeometry(0, 0, width(), height());
}

bool frmSplashKBX::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == Picture1 || watched == Picture2) && event->type() == QEvent::MouseButtonPress) {
    accept();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------------------- frmSplash

frmSplash::frmSplash(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSplash"));
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  fraMainFrame = new QFrame(this);
  fraMainFrame->setObjectName(QStringLiteral("fraMainFrame"));
  fraMainFrame->setStyleSheet(QStringLiteral("#fraMainFrame { background: rgb(128,0,0); }"));
  auto* lay = new QVBoxLayout(fraMainFrame);
  picLogo = new QLabel(fraMainFrame);
  picLogo->setObjectName(QStringLiteral("picLogo"));
  picLogo->setFixedSize(4500 / platform::kTwipsPerPixel, 3000 / platform::kTwipsPerPixel);
  picLogo->setPixmap(splashArtwork(4500 / platform::kTwipsPerPixel, 3000 / platform::kTwipsPerPixel, true));
  lblProductName = new QLabel(fraMainFrame);
  lblProductName->setObjectName(QStringLiteral("lblProductName"));
  lblProductName->setFont(gothic(26.25, true));
  lblProductName->setStyleSheet(QStringLiteral("color: yellow;"));
  lblProductName->setText(
      QStringLiteral("Kobix Studio%1.%2").arg(Module1::kProgramMajor).arg(Module1::kProgramMinor));
  setWindowIcon(Module1::getAppIcon());
  lblPlatform = new QLabel(QStringLiteral("Linux版"), fraMainFrame);
  lblPlatform->setObjectName(QStringLiteral("lblPlatform"));
  lblPlatform->setStyleSheet(QStringLiteral("color: white;"));
  auto* maker = new QLabel(QStringLiteral("Copyright (C) Kobix Studio developers."), fraMainFrame);
  maker->setStyleSheet(QStringLiteral("color: white;"));
  lay->addWidget(picLogo, 0, Qt::AlignHCenter);
  lay->addWidget(lblProductName);
  lay->addWidget(lblPlatform);
  lay->addWidget(maker);
  // This edition replaces the defaults set above. The boot bitmap is stretched to the logo's fixed
  // size without keeping its proportions; if it cannot be loaded, the drawn artwork stays.
  if (optimisationEdition()) {
    QPixmap logo(QString::fromStdString(initGS::systemIcon + "/boot_zelto.bmp"));
    if (!logo.isNull()) picLogo->setPixmap(logo.scaled(picLogo->size()));
    lblProductName->setText(QStringLiteral("ZELTO ") + QString::fromStdString(configuredVersion()));
  }
  // Plain labels ignore mouse presses, which then pass to their parent frame, so this one filter
  // also catches clicks on the logo and the texts.
  fraMainFrame->installEventFilter(this);
  Timer1 = startCloseTimer(*this);
  // The frame's layout gives the window its size; resizeEvent fits the frame to the window, as the
  // dialog itself has no layout.
  resize(fraMainFrame->sizeHint());
  centre(*this);
}

void frmSplash::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  fraMainFrame->setGeometry(rect());
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fraMainFrame && event->type() == QEvent::MouseButtonPress) {
    accept();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Neither class deletes itself on closing, so without a parent the caller has to delete the
// dialog.
QDialog* Module1::chooseSplashForm(QWidget* parent) {
  if (optimisationEdition()) return new frmSplash(parent);
  return new frmSplashKBX(parent);
}

// ---------------------------------------------------------------- frmSplashMsg

void frmSplashMsg::setClock(std::function<double()> clock) {
  // An empty function restores the time of day. Set the clock before the notice window is made,
  // since startTime is read from the clock current at that moment.
  g_clock = clock ? std::move(clock) : [] { return QTime(0, 0).msecsTo(QTime::currentTime()) / 1000.0; };
}

frmSplashMsg::frmSplashMsg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSplashMsg"));
  setWindowTitle(QStringLiteral("_"));
  setWindowIcon(Module1::getAppIcon());
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setEnabled(false);
  // Elapsed time runs from construction, not from startShow, so hiding and showing again does not
  // reset it.
  startTime = g_clock();
  Label1 = new QLabel(QStringLiteral("データ入出力中　．．．．．．"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setFont(gothic(12, true));
  Label1->setStyleSheet(QStringLiteral("color: blue;"));
  Label1->setAutoFillBackground(true);
  Label1->setPalette(palette());  // the window's back colour
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(Label1);
  setFixedSize(sizeHint());
  Timer1 = new QTimer(this);
  // Ticking ten times a second keeps the displayed whole seconds at most about 0.1 s late while
  // the event loop runs.
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, &frmSplashMsg::tick);
  connect(this, &QObject::destroyed, Timer1, &QTimer::stop);
  centre(*this);
}

void frmSplashMsg::startShow() { Timer1->start(); }
void frmSplashMsg::finishShow() { Timer1->stop(); }
// While the timer runs, the next tick replaces this text with the elapsed seconds.
void frmSplashMsg::setMessage(const std::string& msgStr) {
  Label1->setText(QString::fromStdString(msgStr));
}

void frmSplashMsg::tick() {
  double now = g_clock();
  // A start at 86390 s with the clock now at 5 s gives -86385, so the count begins again at 0
  // instead of showing a negative number. The display drops fractions: 3.9 shows as 3.
  double elapsed = now - startTime;
  if (elapsed < 0) {  // the clock passed midnight
    startTime = now;
    elapsed = 0;
  }
  Label1->setText(QStringLiteral("データ入出力中　．．． %1").arg(static_cast<long>(elapsed)));
}

// Ignoring the event keeps the window alive for the next show; the unload hook destroys it. The
// timer runs on until finishShow.
void frmSplashMsg::closeEvent(QCloseEvent* event) {
  hide();
  event->ignore();
}

// ------------------------------------------------------------------ frmVersion

frmVersion::frmVersion(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmVersion"));
  setWindowIcon(Module1::getAppIcon());
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  // Makes a read-only edit that serves as a label whose text can be selected and copied.
  auto box = [this](const char* name, QWidget* parent) {
    auto* t = new QTextEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setReadOnly(true);
    t->setFrameShape(QFrame::NoFrame);
    return t;
  };
  auto* picture = new QLabel(this);
  picture->setPixmap(splashArtwork(120, 64, false));
  RichTextBox1 = box("RichTextBox1", this);
  RichTextBox1->setFont(gothic(16, true));
  RichTextBox2 = box("RichTextBox2", this);
  Frame1 = new QFrame(this);
  Frame1->setFrameShape(QFrame::Box);
  RichTextBox3 = box("RichTextBox3", Frame1);
  (new QVBoxLayout(Frame1))->addWidget(RichTextBox3);
  RichTextBox3->setPlainText(QStringLiteral(
      "警告：本製品は著作権法および国際条約により保護されています。\n"
      "本製品の全部または一部を無断で複製、配布することは禁じられています。"));
  Frame3 = new QFrame(this);
  Frame3->setFrameShape(QFrame::Box);
  RichTextBox6 = box("RichTextBox6", Frame3);
  (new QVBoxLayout(Frame3))->addWidget(RichTextBox6);
  okButton = new QPushButton(QStringLiteral("OK"), this);
  okButton->setObjectName(QStringLiteral("OK"));
  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
  auto* lay = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(picture);
  auto* names = new QVBoxLayout;
  names->addWidget(RichTextBox1);
  names->addWidget(RichTextBox2);
  top->addLayout(names);
  lay->addLayout(top);
  lay->addWidget(Frame1);
  lay->addWidget(Frame3);
  lay->addStretch();
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(okButton);
  lay->addLayout(bottom);
  lay->setContentsMargins(10, 10, 10, 200 / platform::kTwipsPerPixel);
  // Needs Frame3 and RichTextBox6 from above. The title and the first two boxes are not filled
  // until load_object runs.
  layoutForCompanion();
}

QString frmVersion::versionText(bool mainEdition) {
  auto lines = platform::readTextLines(initGS::systemRoot + "/VERSIONS");
  if (!lines) return QStringLiteral("Version ") + QString::fromStdString(configuredVersion());
  auto line = [&](size_t i) { return i < lines->size() ? QString::fromStdString((*lines)[i]) : QString(); };
  QString date = line(2).right(10);
  if (mainEdition) {
    for (size_t i = 3; i < lines->size(); ++i) {
      QString l = line(i);
      if (l.left(7).compare(QStringLiteral("patched"), Qt::CaseInsensitive) == 0)
        date = l.right(10);
    }
  }
  return line(1) + QStringLiteral(" ( ") + date + QStringLiteral(" )");
}

void frmVersion::load_object() {
  if (optimisationEdition()) load_object_zelto();
  else load_object_kbx();
}

void frmVersion::load_object_kbx() {
  setWindowTitle(QStringLiteral("Kobix Studioについて"));
  RichTextBox1->setPlainText(QStringLiteral("Kobix Studio"));
  // Set before the text, because the inserted text takes the colour current at that time.
  RichTextBox2->setTextColor(Qt::blue);
  RichTextBox2->setPlainText(versionText(true));
}

void frmVersion::load_object_zelto() {
  setWindowTitle(QStringLiteral("ZELTOについて"));
  RichTextBox1->setPlainText(QStringLiteral("ZELTO"));
  RichTextBox2->setTextColor(Qt::blue);
  RichTextBox2->setPlainText(versionText(false));
}

// The companion file decides the height: 7390 twips with its frame shown, 5835 with the frame
// hidden.
void frmVersion::layoutForCompanion() {
  std::string file = initGS::systemRoot + "/" + kCompanionVersionFile;
  int heightTwips = 5835;
  if (auto lines = platform::readTextLines(file)) {
    QString text;
    for (const auto& l : *lines) text += QString::fromStdString(l) + QLatin1Char('\r');
    RichTextBox6->setPlainText(text);
    Frame3->show();
    heightTwips = 7390;
  } else {
    Frame3->hide();
  }
  setFixedSize(7000 / platform::kTwipsPerPixel, heightTwips / platform::kTwipsPerPixel);
}

// ------------------------------------------------------------------- passwdFrm

passwdFrm::passwdFrm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("passwdFrm"));
  setWindowTitle(QStringLiteral("Password"));
  setWindowIcon(Module1::getAppIcon());
  auto* label = new QLabel(QStringLiteral("パスワード"), this);
  Text1 = new QLineEdit(this);
  Text1->setObjectName(QStringLiteral("Text1"));
  Text1->setEchoMode(QLineEdit::Password);
  okButton = new QPushButton(QStringLiteral("OK"), this);
  okButton->setObjectName(QStringLiteral("OK"));
  cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  cancelButton->setObjectName(QStringLiteral("Cancel"));
  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
  // Cleared before reject, because setPasswd reads the field whatever the dialog's result. Cancel
  // therefore gives an empty string, which a caller cannot tell from OK on an empty field.
  connect(cancelButton, &QPushButton::clicked, this, [this] {
    Text1->clear();
    reject();
  });
  auto* lay = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(Text1);
  lay->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  lay->addLayout(buttons);
}

std::string passwdFrm::setPasswd() {
  platform::execModal(*this);
  return Text1->text().toStdString();
}

// ------------------------------------------------ the notice window's service

namespace {
// The pointer turns null when the window is deleted from any side, so the hooks can test it and a
// later create makes a new window.
QPointer<frmSplashMsg>& noticeWindow() {
  static QPointer<frmSplashMsg> w;
  return w;
}
}  // namespace

// Null before the create hook has run and again after unload.
frmSplashMsg* Module1::splashMsgWindow() { return noticeWindow(); }

void Module1::installSplashMsgService() {
  auto& h = shellHooks::hooks();
  // A second create keeps the existing window and its start time. The window has no parent, so
  // nothing else deletes it before unload.
  h.createSplashMsg = [] {
    if (!noticeWindow()) noticeWindow() = new frmSplashMsg;
  };
  // Show and hide do nothing when no window exists, so callers need not check first.
  h.showSplashMsg = [] {
    if (frmSplashMsg* w = noticeWindow()) {
      w->show();
      w->startShow();
    }
  };
  h.hideSplashMsg = [] {
    if (frmSplashMsg* w = noticeWindow()) {
      w->finishShow();
      w->hide();
    }
  };
  // Deleting null has no effect, so unload may come twice or without a create. The next create
  // starts the count anew.
  h.unloadSplashMsg = [] { delete noticeWindow().data(); };
}

void Module1::installPasswordPrompt() {
  // Each call builds its own prompt, so the field starts empty; the text is copied out before the
  // prompt is destroyed.
  shellHooks::hooks().askPassword = [](QWidget* parent) {
    passwdFrm prompt(parent);
    return prompt.setPasswd();
  };
}
