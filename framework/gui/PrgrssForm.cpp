/*
 * Shows a modal progress window while one piece of work runs, and lets the user stop it. Each run
 * method sets runMode_ (1 library routine, 2 outside program, 3 S-PLUS command, 4 worker object, 5
 * callable), starts Timer1 and then blocks in showModal. The ticks of Timer1 do or follow the work
 * through pollOnce, and hiding the window is what ends the run and lets the run method go on. Stop
 * goes through Command1_Click; after a stopped library run Timer2 keeps the window until the
 * closed process is gone. The modes share the members, so one window serves one run at a time.
 */
#include "framework/gui/PrgrssForm.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "framework/DllCallRecord.h"
#include "framework/NodeRunEnd.h"
#include "framework/RunFailure.h"
#include "framework/ServerObjects.h"
#include "framework/callExe.h"
#include "framework/gui/modOthersGui.h"
#include "framework/modClient.h"
#include "framework/modDLL.h"
#include "platform/FailureLog.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/RealText.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"
#include "platform/qt/Modal.h"
#include "platform/qt/ScreenPlace.h"
#include "platform/qt/WorkWindow.h"
#include "platform/qt/DayClock.h"
#include "platform/qt/Twips.h"

namespace {

using automation::Args;
using automation::Variant;

// In twips, like the other positions. It is also a mark: a pending position at or below it means
// the window is to stay out of sight.
constexpr float kOffScreen = -100000;

QString progressText(float x) {
  return QStringLiteral("進行状況 : ") + QString::fromStdString(platform::singleText(x)) + "%";
}

// Blocks the window's thread without serving events, so it suits only the short waits at a run's
// end.
void waitBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// The window as seen by a worker of runVB.
class PrgrssFormObject : public automation::Dispatch {
 public:
  // The form is held by a QPointer, which turns null when the window is destroyed. A worker that
  // keeps this object longer gets an automation error instead of reaching a dead window.
  explicit PrgrssFormObject(PrgrssForm* form) : form_(form) {
    auto count = [this](bool (PrgrssForm::*member)(float&)) {
      return [this, member](Args& a) {
        if (!form_) throw automation::Error(automation::kObjectRequired, "the window is gone");
        float value = static_cast<float>(a[0].toDouble());
        const bool ok = ((*form_).*member)(value);
        // The argument is written back as a by-reference parameter, after its passage through
        // float.
        a.ref(0) = Variant(static_cast<double>(value));
        return Variant(ok);
      };
    };
    method("countUp", count(&PrgrssForm::countUp));
    method("countUp2", count(&PrgrssForm::countUp2));
  }

 private:
  QPointer<PrgrssForm> form_;
};

}  // namespace

// The window hints leave a title bar without a close button, so the buttons and the end of the run
// are the ordinary ways out. Form_Load comes last because it uses the timers made here.
PrgrssForm::PrgrssForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("PrgrssForm");
  platform::markWorkWindow(*this);
  setFixedSize(6135 / platform::kTwipsPerPixel, 1110 / platform::kTwipsPerPixel);

  Label1 = new QLabel(QStringLiteral("進行状況"), this);
  Label1->setObjectName("Label1");
  Label1->move(240 / platform::kTwipsPerPixel, 240 / platform::kTwipsPerPixel);
  Label1->adjustSize();

  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setGeometry(240 / platform::kTwipsPerPixel, 600 / platform::kTwipsPerPixel, 5775 / platform::kTwipsPerPixel, 375 / platform::kTwipsPerPixel);
  ProgressBar1->setVisible(false);

  Command2 = new QPushButton(QStringLiteral("非表示"), this);
  Command2->setObjectName("Command2");
  Command2->setGeometry(4200 / platform::kTwipsPerPixel, 120 / platform::kTwipsPerPixel, 855 / platform::kTwipsPerPixel, 375 / platform::kTwipsPerPixel);
  connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });

  Command1 = new QPushButton(QStringLiteral("Stop"), this);
  Command1->setObjectName("Command1");
  Command1->setGeometry(5160 / platform::kTwipsPerPixel, 120 / platform::kTwipsPerPixel, 855 / platform::kTwipsPerPixel, 375 / platform::kTwipsPerPixel);
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
  Timer2 = new QTimer(this);
  Timer2->setObjectName("Timer2");
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2_Timer(); });

  Form_Load();
}

PrgrssForm::~PrgrssForm() = default;

// Made on first use and then kept, so the workers of later runs receive the same object.
automation::ObjectPtr PrgrssForm::automationObject() {
  if (!self_) self_ = std::make_shared<PrgrssFormObject>(this);
  return self_;
}

// Also called by errorHandler to bring the window back to its starting state, so it must stay
// harmless when repeated. It clears srvAnswerDir, so that has to be set after the window is built.
void PrgrssForm::Form_Load() {
  Timer1->setInterval(10);
  Timer1->stop();
  Timer2->stop();
  srvAnswerDir.clear();
  srvAnswerMask.clear();
  stopIsPressed = false;
  setWindowIcon(modOthers::loadIconPicture());
}

// The process is stopped before the connection is dropped, and runObject_ goes with it.
void PrgrssForm::Form_Unload() {
  if (runObject_) {
    runObject_->stopRuning();
    runObject_.reset();
  }
  modDLL::disconnect();
}

void PrgrssForm::showModal() { platform::execModal(*this); }

bool PrgrssForm::connectNodeRunServer() {
  std::string why;
  try {
    modDLL::connect();
  } catch (...) {
    why = platform::caughtText();
  }
  // A connect that does not throw but leaves no server is a failure too; the message then carries
  // no reason in brackets.
  if (why.empty() && modDLL::dllRunNode) return true;
  tellRunFailure("ノード実行サーバーに接続できませんでした。" + (why.empty() ? std::string() : "（" + why + "）"));
  return false;
}

// Goes to the log in every case and to the message window if there is one. Unlike tellFailure it
// opens no message box.
void PrgrssForm::tellRunFailure(const std::string& text) {
  platform::logFailure(text);
  if (serverGlobals::msgWindow) automation::tryCall(serverGlobals::msgWindow, "prtMessage", Args{Variant(text)});
}

// Returns true when the run was started and the window has closed again, also after a Stop, a
// failed run or a lost server. The caller has to judge the outcome from the record, the result
// file and runFailure.
bool PrgrssForm::runDll(DllCallRec& rec, int32_t& resultPointer) {
  stopIsPressed = false;
  stopPending_ = false;
  runMode_ = 1;
  pollsSinceAsked_ = 0;
  // Taken before connecting, so a run that fails to connect does not leave the request for the
  // next one.
  keepFailure_ = runFailure::takeRequest();
  if (!connectNodeRunServer()) return false;
  runObject_ = std::make_unique<callExe>();
  // A server without the member prints the failure itself.
  if (keepFailure_ && !automation::tryCall(modDLL::dllRunNode, "keepRunFailure", Args{Variant(true)}))
    keepFailure_ = false;
  std::string why;
  try {
    if (!runObject_->startDllRuning(modDLL::dllRunNode, rec, resultPointer)) why = "サーバーが実行を受け付けません";
  } catch (...) {
    why = platform::caughtText();
  }
  if (!why.empty()) {
    runObject_.reset();
    // The server stays connected, so the setting is taken back; otherwise it would hold for a
    // later run that did not ask for it.
    if (keepFailure_) automation::tryCall(modDLL::dllRunNode, "keepRunFailure", Args{Variant(false)});
    tellRunFailure("ライブラリ「" + rec.funName + "」の実行を開始できませんでした。（" + why + "）");
    return false;
  }
  // Points at the caller's record, into which pollLibraryRun copies the results. It is valid only
  // while showModal blocks, hence the reset right after it.
  activeRecord_ = &rec;
  nodeRunEnd::serverRunStarted();
  ProgressBar1->setVisible(true);
  Command1->setVisible(true);
  Timer1->start(10);
  if (serverGlobals::isCalledByBatch) {
    setWindowTitle(QString());
    ProgressBar1->setVisible(false);
    Command1->setVisible(false);
    Label1->setVisible(false);
    // A batch run shows nothing: the window runs its event loop but its pending place is off the
    // screen as well.
    setFormPositionFuture(1, kOffScreen, kOffScreen);
  } else {
    setFormPositionFuture(1, 0, 0);
  }
  // Starts off the screen, so a run shorter than the delay of one second does not flash a window
  // over the user's work.
  move(x(), static_cast<int>(kOffScreen) / platform::kTwipsPerPixel);
  showModal();
  activeRecord_ = nullptr;
  return true;
}

// True means that the command was started and the window has closed, not that the command
// succeeded.
bool PrgrssForm::runSplusXX(automation::ObjectPtr& splusApp, std::string cmd) {
  stopIsPressed = false;
  runMode_ = 3;
  if (!connectNodeRunServer()) return false;
  pseudoProgress_ = 1;
  runObject_ = std::make_unique<callExe>();
  std::string why;
  try {
    if (!runObject_->startSplusRuning(modDLL::dllRunNode, splusApp, cmd)) why = "サーバーが実行を受け付けません";
  } catch (...) {
    why = platform::caughtText();
  }
  if (!why.empty()) {
    runObject_.reset();
    tellRunFailure("S-PLUSのコマンドを開始できませんでした。（" + why + "）");
    return false;
  }
  ProgressBar1->setVisible(true);
  Command1->setVisible(true);
  Timer1->start(10);
  showModal();
  return true;
}

bool PrgrssForm::runExe2(std::string& eF, std::string& pF, std::string& rF) {
  stopIsPressed = false;
  runMode_ = 2;
  programPath_ = eF;
  runObject_ = std::make_unique<callExe>();
  try {
    runObject_->startRuning2(eF, pF, rF);
  } catch (...) {
    // A program that did not start at all is told by the poll below; this
    // is a failure before that (the status or stop file).
    runObject_.reset();
    // Only failures before the program's start reach this point, and they are told at once because
    // no poll will run.
    tellFailure("プログラム「" + std::filesystem::path(eF).filename().string() + "」を起動できませんでした。（" + platform::caughtText() + "）");
    return false;
  }
  nodeRunEnd::serverRunStarted();
  ProgressBar1->setVisible(true);
  Command1->setVisible(true);
  Timer1->start(10);
  // Setting this after Timer1 has started is in time, since no tick can arrive before showModal
  // serves events.
  resultPath_ = rF;
  setFormPositionFuture(1, 0, 0);
  move(x(), static_cast<int>(kOffScreen) / platform::kTwipsPerPixel);
  showModal();
  return true;
}

// The worker's "run" is called from the first tick with this window's automation object, and it
// reports back through countUp and countUp2. Stop is hidden for the whole run.
void PrgrssForm::runVB(automation::ObjectPtr& frm) {
  stopIsPressed = false;
  runMode_ = 4;
  Timer1->start(10);
  worker_ = frm;
  progressValue_ = 0;
  Command1->setVisible(false);
  ProgressBar1->setVisible(true);
  showModal();
  worker_.reset();
}

// The work runs on this thread inside one tick of Timer1. The Stop button and the delayed move
// therefore react only if the work serves events now and then. An exception from the work ends in
// pollOnce, not at the caller.
void PrgrssForm::runStoppable(std::function<void()> work, std::function<void()> stop) {
  stopIsPressed = false;
  runMode_ = 5;
  work_ = std::move(work);
  stop_ = std::move(stop);
  nodeRunEnd::serverRunStarted();
  ProgressBar1->setVisible(false);
  Command1->setVisible(true);
  Command1->setEnabled(true);
  Timer1->start(10);
  // As a program run's window: off the screen at first, over its owner's
  // middle once the work has lasted a second.  Timer1 rests while the work
  // runs, so a timer of its own makes the move.
  setFormPositionFuture(1, 0, 0);
  move(x(), static_cast<int>(kOffScreen) / platform::kTwipsPerPixel);
  // A local timer, so it is gone when this method returns and cannot move the window during a
  // later run.
  QTimer place;
  place.setSingleShot(true);
  connect(&place, &QTimer::timeout, this, [this] { Timer_setFormPosition_timer(); });
  place.start(1000);
  showModal();
  // Both callables are released here, together with whatever they captured; showStoppableProgress
  // ignores calls from then on.
  work_ = nullptr;
  stop_ = nullptr;
  ProgressBar1->setVisible(false);
  ProgressBar1->setValue(0);
  Label1->setText(QStringLiteral("進行状況"));
  Label1->adjustSize();
}

void PrgrssForm::showStoppableProgress(float percent) {
  // Written as !(percent > 0) so that a NaN is turned away too. 100 is accepted, 100.5 is not.
  if (runMode_ != 5 || !work_ || !(percent > 0) || percent > 100) return;
  ProgressBar1->setVisible(true);
  showProgress(percent);
}

// Adds a step to the progress; a negative step is the signal to close the window and returns
// false. From 60, a step of 50 makes 110, which is held at 99.99, so the bar shows 99 and does not
// look finished while the worker is still busy.
bool PrgrssForm::countUp(float& i) {
  progressValue_ += i;
  if (i >= 0) {
    if (progressValue_ >= 100) progressValue_ = 99.99f;
    ProgressBar1->setValue(static_cast<int>(progressValue_));
    Label1->setText(progressText(progressValue_));
    Label1->adjustSize();
    return true;
  }
  ProgressBar1->setValue(0);
  Label1->setText(QStringLiteral("進行状況 : 0% "));
  Label1->adjustSize();
  Command1->setEnabled(true);
  hide();
  return false;
}

bool PrgrssForm::countUp2(float& i) {
  // Clearing the sum makes the argument the progress itself: 42 shows 42 whatever came before. A
  // negative value still closes the window.
  progressValue_ = 0;
  return countUp(i);
}

bool PrgrssForm::setFormPositionFuture(float delay, float top, float left) {
  positionDelay_ = delay;
  positionStamp_ = platform::secondsSinceMidnight();
  // While a move is pending, another call restarts the delay but keeps the first position. After
  // (1, kOffScreen, kOffScreen), a call with (1, 0, 0) still leaves the window off the screen.
  if (positionPending_ == 0) {
    pendingTop_ = top;
    pendingLeft_ = left;
    positionPending_ = 1;
  }
  return true;
}

void PrgrssForm::Timer_setFormPosition_timer() {
  if (positionPending_ == 0) return;
  // Cleared first, so each request moves the window at most once, and a window the user has
  // minimized is not brought back.
  positionPending_ = 0;
  if (isMinimized()) return;
  const QPoint at(static_cast<int>(pendingLeft_) / platform::kTwipsPerPixel, static_cast<int>(pendingTop_) / platform::kTwipsPerPixel);
  // Off the screen on purpose (a batch run), else over the middle of its
  // owner (the main window), or of the screen without one, and whole on it.
  if (pendingLeft_ <= kOffScreen || pendingTop_ <= kOffScreen) move(at);
  else if (parentWidget()) platform::centreOver(*this, *parentWidget());
  else platform::centreOnScreen(*this);
  setVisible(true);
  activateWindow();
  raise();
}

void PrgrssForm::showProgress(float x) {
  ProgressBar1->setValue(static_cast<int>(x));
  Label1->setText(progressText(x));
  Label1->adjustSize();
}

// Drops runObject_, so anything still needed from it has to be read before this call. Hiding comes
// last, once the window is ready for its next run.
void PrgrssForm::finishRun() {
  ProgressBar1->setVisible(false);
  ProgressBar1->setValue(0);
  Label1->setText(QStringLiteral("進行状況 : 0%"));
  Label1->adjustSize();
  Timer1->stop();
  runObject_.reset();
  Command1->setEnabled(true);
  hide();
}

void PrgrssForm::printSharedMessage() {
  auto& get = modClient::services().srvGetSharedMessage;
  if (!serverGlobals::msgWindow || !get) return;
  automation::call(serverGlobals::msgWindow, "prtMessageWithoutAutoKaigyou", Args{Variant(get())});
}

void PrgrssForm::pollLibraryRun() {
  nodeRunEnd::step("server-at-work");
  // A Stop pressed meanwhile ends the poll: the stop follows it.
  if (stopPending_) return;
  // A status above 100 is the run's own sign that it has finished; smaller values are percentages
  // for the bar.
  const float x = runObject_ ? runObject_->status() : 0;
  const bool client = !serverGlobals::isStandAlone;
  if (client) printSharedMessage();
  // A copy keeps the server object alive through this poll, even if the shared pointer is reset
  // while a call serves events.
  automation::ObjectPtr server = modDLL::dllRunNode;
  // A status file that could not be written (a full disk) never shows the
  // end: the server is asked now and then whether the run is still going.
  bool ended = x > 100 || !server;
  if (!ended && ++pollsSinceAsked_ >= kPollsPerAsk) {
    pollsSinceAsked_ = 0;
    auto running = automation::tryCall(server, "isRunning");
    // No answer counts as the end; waiting on would keep the window open for a server that cannot
    // finish the run.
    ended = !running || !running->toBool();
  }
  if (ended) {
    pollsSinceAsked_ = 0;
    // From here the run's results are taken whole: a Stop comes too late.
    nodeRunEnd::serverRunEnded();
    nodeRunEnd::step("server-ended");
    // Without a server there is nothing to fetch, and the run just closes with the record
    // unchanged.
    if (server) {
      while (automation::call(server, "isRunning").toBool()) waitBriefly();
      // Output lists are fetched only for a result code of 0; after any other code the record
      // keeps its input values.
      if (automation::call(server, "getResult").toLong() == 0 && activeRecord_) {
        DllCallRec& r = *activeRecord_;
        // Each list is one element longer than its length: a length of 3 gives four elements, and
        // 0 or a negative length gives one.
        Args args{Variant(automation::SafeArray(static_cast<size_t>(std::max<int>(r.intLen, 0) + 1))),
                  Variant(automation::SafeArray(static_cast<size_t>(std::max<int>(r.dblLen, 0) + 1))),
                  Variant(automation::SafeArray(static_cast<size_t>(std::max<int>(r.lngLen, 0) + 1)))};
        // Every element gets a zero of its list's own type, 16-bit, double or 32-bit, before the
        // server sees the lists.
        for (size_t k = 0; k < 3; ++k)
          for (auto& v : args.ref(k).array().items)
            v = k == 0 ? Variant(int16_t(0)) : k == 1 ? Variant(0.0) : Variant(int32_t(0));
        automation::call(server, "setResultValues", args);
        // Only elements 0 to n-1 come back; the rest of each array stays.
        auto copyBack = [&](auto& target, int16_t n, const Variant& source, auto convert) {
          if (n <= 0) return;
          // A short list in the record grows to n and a longer one is not cut. Reading from lbound
          // keeps the copy right for a returned array that does not begin at 0.
          if (target.size() < static_cast<size_t>(n)) target.resize(n);
          const auto& a = source.array();
          for (int16_t e = 0; e < n; ++e) target[e] = convert(a.at(a.lbound() + e));
        };
        copyBack(r.intArgs, r.intLen, args[0], [](const Variant& v) { return v.toInt(); });
        copyBack(r.dblArgs, r.dblLen, args[1], [](const Variant& v) { return v.toDouble(); });
        copyBack(r.lngArgs, r.lngLen, args[2], [](const Variant& v) { return v.toLong(); });
        if (client) makeSrvAnswerDirImage();
        nodeRunEnd::step("results-fetched");
      }
      // Asked for whatever the result code, while the server is still at hand. The text and the
      // errno go to runFailure, where the caller picks them up after the window closes.
      if (keepFailure_)
        runFailure::setKept({automation::call(server, "runFailure").toString(),
                             automation::call(server, "runRefusal").toLong()});
    }
    if (client) {
      // Read once more for messages that came in since the start of this poll; only then is the
      // board cleared, or they would be lost.
      printSharedMessage();
      if (auto& clear = modClient::services().srvClearMessageBoard) clear();
    }
    finishRun();
    return;
  }
  setVisible(true);
  showProgress(x);
}

// The command reports no percentage, so the bar only shows that something is going on. From 1 it
// gains 0.9 a tick and passes 99 after 109 ticks, a little over a second at 10 ms, then starts
// again at 1. A value of 101 skips both steps and ends the run.
void PrgrssForm::pollSplusRun() {
  const float x = runObject_ ? runObject_->status() : 0;
  if (x > 100) pseudoProgress_ = 101;
  // Without a node-run server nothing will ever finish the command.
  if (!modDLL::dllRunNode) pseudoProgress_ = 101;
  if (pseudoProgress_ < 99)
    pseudoProgress_ += 0.9f;
  else if (pseudoProgress_ < 101)
    pseudoProgress_ = 1;
  if (pseudoProgress_ > 100) {
    // The server connection is given up after each S-PLUS command; a finished library run keeps
    // its own.
    modDLL::disconnect();
    finishRun();
    return;
  }
  showProgress(pseudoProgress_);
}

void PrgrssForm::pollProgramRun() {
  const float x = runObject_ ? runObject_->status() : 0;
  // A program that could not start, or ended before it wrote its last
  // status, ends the run too: the window never waits for it in vain.
  const bool ended = !runObject_ || runObject_->programEnded();
  if (x > 100 || ended) {
    if (!stopIsPressed) nodeRunEnd::serverRunEnded();
    // startRuning2 gave the program this path as its window title, so the loop below waits until
    // no process bears it.
    const std::string title = platform::toNativePath(programPath_);
    while (platform::process::findWindow(title)) waitBriefly();
    const auto begin = std::chrono::steady_clock::now();
    // Only a program that reported its end is given up to 30 seconds for the result file to
    // appear. One that ended without that report is judged at once.
    while (x > 100 && !platform::fileExists(resultPath_) &&
           std::chrono::steady_clock::now() - begin <= std::chrono::seconds(30))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Has to be read before finishRun, which deletes runObject_.
    const std::string failure = runObject_ ? runObject_->programFailure() : std::string();
    finishRun();
    // Told after the timer has stopped and the window is hidden: a message box serves events, and
    // polls would otherwise go on behind it.
    if (!failure.empty()) tellFailure(failure);
    return;
  }
  showProgress(x);
}

// Uses the message window or, without one, a message box, so the user is told either way.
void PrgrssForm::tellFailure(const std::string& text) {
  if (serverGlobals::msgWindow)
    automation::tryCall(serverGlobals::msgWindow, "prtMessage", Args{Variant(text)});
  else
    platform::msgBox(text);
}

// Only a library run puts a Stop off. In mode 5 the work itself runs inside pollOnce, so Stop has
// to act in the middle of it. pollOnce catches what is thrown, which lets polling_ be cleared
// again.
void PrgrssForm::Timer1_Timer() {
  // A Stop pressed while a library run's poll waits on the server (its calls
  // serve events) takes effect once the poll is over, and only if the run
  // still goes: a stop in the poll's middle would leave it talking to a
  // server that is gone.
  polling_ = runMode_ == 1;
  pollOnce();
  polling_ = false;
  if (!stopPending_) return;
  stopPending_ = false;
  // A poll that ended the run has hidden the window and dropped runObject_, and the late Stop is
  // then forgotten.
  if (isVisible() && runObject_) Command1_Click();
}

void PrgrssForm::pollOnce() {
  try {
    // The move waits until more than positionDelay_ seconds have passed since the request, so it
    // happens on the first tick after that.
    if (platform::secondsSinceMidnight() - positionStamp_ > positionDelay_) Timer_setFormPosition_timer();
    switch (runMode_) {
      case 4: {
        // Stopped before the call, because a worker that serves events would otherwise be started
        // again by the next tick.
        Timer1->stop();
        // Stop resets worker_ while the worker may still be running; this copy keeps it alive
        // until "run" returns.
        automation::ObjectPtr worker = worker_;
        automation::call(worker, "run", Args{Variant(automationObject())});
        Command1->setEnabled(true);
        hide();
        break;
      }
      case 5: {
        Timer1->stop();
        // Runs a copy, so the callable outlives a reset of work_ during the call.
        if (auto work = work_) work();
        // Work not stopped has ended by itself: its results are taken whole.
        if (!stopIsPressed) {
          nodeRunEnd::serverRunEnded();
          nodeRunEnd::step("program-ended");
        }
        Command1->setEnabled(true);
        hide();
        break;
      }
      case 1:
        pollLibraryRun();
        break;
      case 3:
        pollSplusRun();
        break;
      case 2:
        pollProgramRun();
        break;
      default:
        break;
    }
  } catch (const automation::Error& e) {
    // The node-run server has gone under a library run (ended by a signal,
    // crashed): the run ends as one without a server, with no result; the
    // caller's check of the run's result file tells it with the node's name.
    if (runMode_ == 1 && e.number() == automation::kServerUnavailable) return serverLost(e.what());
    errorHandler(e.what());
  } catch (const std::exception& e) {
    errorHandler(e.what());
  } catch (...) {
    errorHandler("");
  }
}

// Ends the run quietly for the user: the loss is logged and flagged, and the caller asks
// lastRunLostServer. If the server went before its failure text was fetched, takeKept gives an
// empty text.
void PrgrssForm::serverLost(const std::string& description) {
  platform::logFailure("the node-run server ended under the run of " + windowTitle().toStdString() + ": " + description);
  runFailure::noteServerLost();
  // The next run connects a new server.
  modDLL::disconnect();
  finishRun();
}

void PrgrssForm::errorHandler(const std::string& description) {
  // The timers stop before the message box opens, since the box serves events and another tick
  // could fail the same way behind it.
  Timer1->stop();
  Timer2->stop();
  platform::msgBox("PrgrssForm ng=" + description, platform::vbSystemModal);
  Form_Unload();
  hide();
  Form_Load();
}

void PrgrssForm::Command1_Click() {
  if (polling_) {
    // Only noted here; Timer1_Timer calls this method again after the poll if the run is still
    // going.
    stopPending_ = true;
    return;
  }
  stopIsPressed = true;
  switch (runMode_) {
    case 1: {
      if (runObject_) {
        try {
          if (serverGlobals::isStandAlone) {
            std::error_code ec;
            // The stop file goes first, which tells the routine to stop, and the server process is
            // closed after that. The form with an error code does not throw when the file is
            // already gone.
            std::filesystem::remove(runObject_->stopF, ec);
          } else if (auto& remove = modClient::services().serverRemoveFile) {
            remove(modClient::services().toServerPath(runObject_->stopF));
          }
        } catch (...) {
          platform::logCaught("removing the stop file " + runObject_->stopF);
        }
      }
      Timer1->stop();
      if (runObject_) runObject_->stopRuning();
      // Timer1 is off by now, so no poll talks to the closing server. Timer2 looks once a second
      // whether the process has gone, and Stop stays disabled until then.
      Timer2->start(1000);
      Command1->setEnabled(false);
      break;
    }
    case 2:
      if (runObject_) runObject_->stopRuning();
      // The window closes without waiting for the program to go, and with no further poll nothing
      // is told about its failure.
      runObject_.reset();
      Timer1->stop();
      Command1->setEnabled(true);
      hide();
      break;
    case 3:
      if (runObject_) runObject_->stopSPLUS();
      break;
    case 5:
      Command1->setEnabled(false);
      // This only asks the work to stop. The window stays until the work returns to pollOnce,
      // which enables the button again and hides it.
      if (auto stop = stop_) stop();
      break;
    case 4:
      worker_.reset();
      Command1->setEnabled(true);
      hide();
      break;
    default:
      break;
  }
}

void PrgrssForm::Timer2_Timer() {
  // When stopRuning found no process to close, this is false at the first tick and the window
  // closes after about one second.
  if (runObject_ && runObject_->isRunningNow()) return;
  Timer2->stop();
  runObject_.reset();
  modDLL::dllRunNode.reset();  // the next run connects a new server
  Command1->setEnabled(true);
  // Lets runDll return true as after a normal end, so a caller that must tell the two apart has to
  // look at stopIsPressed.
  hide();
}

void PrgrssForm::Command2_Click() { showMinimized(); }

void PrgrssForm::makeSrvAnswerDirImage() {
  // Does nothing unless srvAnswerDir was set for the run. pollLibraryRun calls this only in
  // client/server mode, after a run that ended with 0.
  if (srvAnswerDir.empty()) return;
  auto& s = modClient::services();
  if (!s.makeServerDirImage || !s.toServerPath) return;
  s.makeServerDirImage(srvAnswerDir, s.toServerPath(srvAnswerDir), srvAnswerMask);
}
