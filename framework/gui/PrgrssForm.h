#pragma once
// The modal progress window through which a program waits for long work: a
// plug-in routine through the node-run server (runDll), an S-PLUS command
// (runSplusXX), an outside program (runExe2) or work of an object of the
// program itself (runVB).  Each start method returns when the window hides:
// the run has ended or was stopped.  Timer1 polls the run every 10 ms.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/automation/Object.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class callExe;
struct DllCallRec;

class PrgrssForm : public QDialog {
 public:
  explicit PrgrssForm(QWidget* parent = nullptr);
  ~PrgrssForm() override;

  // Client/server mode: the local folder whose server-side entries that the
  // mask selects are mirrored after a library run.
  std::string srvAnswerDir;
  std::string srvAnswerMask;
  // The workbench's flag: true once Stop was pressed in the current run.
  bool stopIsPressed = false;

  // Each run answers false, with the failure in the message window (and the
  // debug log), when it could not start; the window is then not shown.
  // runDll copies the routine's output values back into rec.
  bool runDll(DllCallRec& rec, int32_t& resultPointer);
  bool runSplusXX(automation::ObjectPtr& splusApp, std::string cmd);
  bool runExe2(std::string& eF, std::string& pF, std::string& rF);
  // The worker's `run` is called with this window (as an automation object
  // offering countUp and countUp2).
  void runVB(automation::ObjectPtr& frm);
  // Work of this program that waits on another process while the event
  // loop runs (an automation call): Stop calls stop, which ends that process.
  void runStoppable(std::function<void()> work, std::function<void()> stop);
  // The progress the work of runStoppable reports (percent): the bar shows
  // it.  Outside such a run nothing happens.
  void showStoppableProgress(float percent);
  bool countUp(float& i);
  bool countUp2(float& i);

  // Stops a run still watched and disconnects the node-run server.
  void Form_Unload();

  // The window as an automation object (countUp, countUp2).
  automation::ObjectPtr automationObject();

  QLabel* Label1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* Command2 = nullptr;  // "非表示": minimises the window
  QPushButton* Command1 = nullptr;  // "Stop"
  QTimer* Timer1 = nullptr;         // poll, 10 ms
  QTimer* Timer2 = nullptr;         // waits for a stopped library run, 1000 ms

 private:
  void Form_Load();
  void Timer1_Timer();
  void pollOnce();
  void Timer2_Timer();
  void Command1_Click();
  void Command2_Click();
  void pollLibraryRun();
  void pollSplusRun();
  void pollProgramRun();
  // A failed program run, in the message window (a message box without one).
  void tellFailure(const std::string& text);
  // A run that could not start: the message window and the debug log.
  void tellRunFailure(const std::string& text);
  // Connects the node-run server; false (told) when there is none after it.
  bool connectNodeRunServer();
  void finishRun();
  void showProgress(float x);
  void showModal();
  void errorHandler(const std::string& description);
  // A library run whose node-run server has gone ends without its results.
  void serverLost(const std::string& description);
  bool setFormPositionFuture(float delay, float top, float left);
  void Timer_setFormPosition_timer();
  void makeSrvAnswerDirImage();
  void printSharedMessage();

  std::unique_ptr<callExe> runObject_;
  DllCallRec* activeRecord_ = nullptr;  // the record of the library run shown
  bool keepFailure_ = false;            // its failure text is handed back (RunFailure.h)
  automation::ObjectPtr worker_;
  std::function<void()> work_, stop_;
  automation::ObjectPtr self_;
  float progressValue_ = 0;
  std::string programPath_;
  std::string resultPath_;
  float positionDelay_ = 0;
  float positionStamp_ = 0;
  float pseudoProgress_ = 0;
  int16_t runMode_ = 0;
  // Polls of a library run since the server was last asked whether it runs.
  static constexpr int kPollsPerAsk = 50;
  int pollsSinceAsked_ = 0;
  // Timer1's poll is on its way; a Stop pressed in it waits for its end.
  bool polling_ = false;
  bool stopPending_ = false;
  float pendingTop_ = 0;
  float pendingLeft_ = 0;
  int16_t positionPending_ = 0;
};
