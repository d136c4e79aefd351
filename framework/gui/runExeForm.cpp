/*
 * Runs one child process per call and blocks the caller until it is over. runCommand02 starts the
 * runner and enters a modal loop, in which a 100 ms timer polls the process, passes its output on
 * and refreshes the grid. The poll that sees the end hides the window, which ends the modal loop
 * and lets runCommand02 read the result. ended_ and stopPressed_ carry the outcome between the
 * poll, the Stop routine and runCommand02. There is one runner_ per form, so runs on the same form
 * must not overlap.
 */
#include "framework/gui/runExeForm.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTime>
#include <QTimer>
#include <cmath>
#include <filesystem>

#include "framework/MatrixData.h"
#include "framework/ServerObjects.h"
#include "framework/gui/modOthersGui.h"
#include "framework/modInfo.h"
#include "outside/processrunner/ProcessRunner.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/ProgramFolders.h"
#include "platform/automation/Automation.h"
#include "platform/qt/Modal.h"
#include "platform/qt/WorkWindow.h"
#include "platform/qt/DayClock.h"
#include "platform/qt/Twips.h"

namespace {

namespace fs = std::filesystem;

}  // namespace

runExeForm::runExeForm(QWidget* parent) : QDialog(parent) {
  setObjectName("runExeForm");
  platform::markWorkWindow(*this);
  // Qt delivers the resize event of a window not yet shown only when it is shown, so resizeEvent
  // finds the button and grid created below.
  resize(4665 / platform::kTwipsPerPixel, 4050 / platform::kTwipsPerPixel);

  m_Label1 = new QLabel(QStringLiteral("実行中です．．．"), this);
  m_Label1->setObjectName("m_Label1");
  m_Label1->setGeometry(120 / platform::kTwipsPerPixel, 120 / platform::kTwipsPerPixel, 2175 / platform::kTwipsPerPixel, 495 / platform::kTwipsPerPixel);

  m_Button_Stop = new QPushButton(QStringLiteral("Stop"), this);
  m_Button_Stop->setObjectName("m_Button_Stop");
  m_Button_Stop->setGeometry(3840 / platform::kTwipsPerPixel, 120 / platform::kTwipsPerPixel, 735 / platform::kTwipsPerPixel, 375 / platform::kTwipsPerPixel);
  connect(m_Button_Stop, &QPushButton::clicked, this, [this] { m_Button_Stop_Click(); });

  m_MSFlexGrid_progress = new QTableWidget(this);
  m_MSFlexGrid_progress->setObjectName("m_MSFlexGrid_progress");
  m_MSFlexGrid_progress->setGeometry(120 / platform::kTwipsPerPixel, 600 / platform::kTwipsPerPixel, 4455 / platform::kTwipsPerPixel, 3375 / platform::kTwipsPerPixel);
  m_MSFlexGrid_progress->horizontalHeader()->hide();
  m_MSFlexGrid_progress->verticalHeader()->hide();
  m_MSFlexGrid_progress->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_MSFlexGrid_progress->setVisible(false);

  m_Timer_commandChecker = new QTimer(this);
  m_Timer_commandChecker->setObjectName("m_Timer_commandChecker");
  connect(m_Timer_commandChecker, &QTimer::timeout, this,
          [this] { m_Timer_commandChecker_Timer(); });

  setWindowIcon(modOthers::loadIconPicture());
}

// Defined here because the header only declares ProcessRunner, and unique_ptr needs the complete
// type to delete it.
runExeForm::~runExeForm() = default;

// Returns a reference, so a program installs its log by assigning to the result; while it is
// empty, nothing is logged.
std::function<void(const std::string&)>& runExeForm::debugLog() {
  static std::function<void(const std::string&)> log;
  return log;
}

std::vector<std::string> runExeForm::currentEnvironment() { return platform::childEnvironment(); }

// For example, current {"A=1", "", "B=2"} and added {"C=3"} give "A=1!kbx_delimit!C=3": the empty
// entry cuts off B=2.
std::string runExeForm::environmentText(const std::vector<std::string>& current,
                                        const std::vector<std::string>& added) {
  std::string text;
  bool first = true;
  for (const auto& entry : current) {
    if (entry.empty()) break;
    if (!first) text += kDelimiter;
    text += entry;
    first = false;
  }
  for (const auto& entry : added) {
    text += kDelimiter;
    text += entry;
  }
  return text;
}

int16_t runExeForm::runCommand(const std::string& commandStr, bool isShowForm,
                               const std::string& formCaption,
                               const std::string& progressCsvFilePath,
                               const std::string& stopFlagFilePath, int32_t& exitStatus) {
  return runCommand02(commandStr, isShowForm, formCaption, progressCsvFilePath, stopFlagFilePath,
                      0, {}, "", exitStatus);
}

int16_t runExeForm::runCommand02(const std::string& commandStr, bool isShowForm,
                                 const std::string& formCaption,
                                 const std::string& progressCsvFilePath,
                                 const std::string& stopFlagFilePath, int32_t nAddEnvStr,
                                 const std::vector<std::string>& addEnvStr,
                                 const std::string& commandCurrentDirectory,
                                 int32_t& exitStatus) {
  if (auto& log = debugLog()) log("runExeForm::runCommand()\r\n  commandStr = " + commandStr);
  // Files left by an earlier run must go before the start: an old table would be shown as this
  // run's progress, and an old flag could stop the new process at once.
  platform::removeQuietly(progressCsvFilePath);
  platform::removeQuietly(stopFlagFilePath);
  progressCsvFilePath_ = progressCsvFilePath;
  stopFlagFilePath_ = stopFlagFilePath;

  std::vector<std::string> added;
  // Bounded by both the count and the vector: a count of 3 with two entries adds two, and a
  // negative count adds none.
  for (int32_t i = 0; i < nAddEnvStr && i < static_cast<int32_t>(addEnvStr.size()); ++i)
    added.push_back(addEnvStr[i]);
  const std::string env = environmentText(currentEnvironment(), added);

  m_MSFlexGrid_progress->setVisible(false);
  runner_ = std::make_unique<ProcessRunner>();
  // On a failed start the window is never shown and exitStatus keeps the caller's value.
  if (!runner_->start(commandStr, kDelimiter, env, commandCurrentDirectory)) {
    runner_.reset();
    return stat_Failed;
  }

  m_Timer_commandChecker->setInterval(100);
  m_Timer_commandChecker->start();
  // The form can be used for several runs, so the flags of the last one are cleared before the
  // modal loop lets the timer fire.
  ended_ = false;
  stopPressed_ = false;
  // The modal loop is needed for the polling even when no form is wanted, so the window is put
  // above the screen's top edge instead of being left out.
  if (!isShowForm) move(x(), -10000 / platform::kTwipsPerPixel);
  setWindowTitle(QString::fromStdString(formCaption));
  platform::execModal(*this);

  setVisible(false);
  // Reached after a normal end and also when the window was closed without Stop. In the first case
  // the wait is skipped and the flag file is only written and removed; in the second this is what
  // stops the process.
  if (!stopPressed_) m_Button_Stop_Click();
  m_Timer_commandChecker->stop();

  // ended_ decides, not stopPressed_: a process that ends by itself while Stop waits gives stat_OK
  // and its exit code, and only one that had to be terminated gives stat_UserStop.
  int16_t state = stat_UserStop;
  exitStatus = 0;
  if (ended_) {
    exitStatus = runner_->exitCode();
    state = stat_OK;
  }
  runner_.reset();
  return state;
}

void runExeForm::passOutput() {
  if (!runner_) return;
  // Both streams are fetched even without a message window. Within one poll, standard output goes
  // first, so the order between the two streams is not kept.
  const std::string out = runner_->newStdout();
  const std::string err = runner_->newStderr();
  if (!serverGlobals::msgWindow) return;
  for (const std::string* text : {&out, &err})
    if (!text->empty())
      automation::tryCall(serverGlobals::msgWindow, "prtMessageWithoutAutoKaigyou",
                          automation::Args{automation::Variant(*text)});
}

void runExeForm::m_Timer_commandChecker_Timer() {
  if (!runner_) return;
  // The end is tested before the output is read; the other way round, text written between the two
  // steps would be lost.
  if (runner_->hasEnded()) {
    // What the process wrote last still goes to the message window.
    passOutput();
    ended_ = true;
    hide();
    return;
  }
  passOutput();
  refreshProgress();
}

void runExeForm::refreshProgress() {
  const float now = platform::secondsSinceMidnight();
  // The clock restarts at midnight, hence the absolute value: from 86399.9 to 0.05 the difference
  // is large and the refresh goes on, while a signed one would block it.
  if (std::fabs(now - lastRefresh_) <= 0.1f) return;
  std::string t = modInfo::getTempFileName();
  // Removed first, so that the file's existence further down means that this round's copy was
  // made. The table is read from the copy because the process may rewrite the original meanwhile.
  platform::removeQuietly(t);
  std::error_code ec;
  if (!t.empty() && !progressCsvFilePath_.empty() && fs::exists(progressCsvFilePath_, ec))
    fs::copy_file(progressCsvFilePath_, t, fs::copy_options::overwrite_existing, ec);
  if (!t.empty() && fs::exists(t, ec)) showProgressTable(t);
  platform::removeQuietly(t);
  lastRefresh_ = platform::secondsSinceMidnight();
}

void runExeForm::showProgressTable(const std::string& path) {
  // Read as every table of the system is: a final comma adds no field, the
  // first later line without fields ends the table, a ragged file is refused.
  MatrixData table;
  // A refused table leaves the grid as the last good one filled it.
  if (!table.initFromCsvFile(path)) return;
  auto* grid = m_MSFlexGrid_progress;
  grid->setVisible(true);
  const int nRows = table.getNRow(), nCols = table.getNCol();
  grid->setColumnCount(nCols);
  grid->setRowCount(nRows);
  for (int i = 1; i <= nRows; ++i)
    for (int j = 1; j <= nCols; ++j) {
      auto* item = new QTableWidgetItem(QString::fromStdString(table.getData(i, j)));
      item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      // MatrixData counts from 1 and the grid from 0, so getData(1, 1) lands in cell (0, 0). The
      // grid owns the item and deletes the one it replaces.
      grid->setItem(i - 1, j - 1, item);
    }
  // Two columns share the width less 400 twips: a grid of 4455 twips gives (4455 - 400) / 2 = 2027
  // each. Further columns are reached by scrolling.
  const int width = (grid->width() * platform::kTwipsPerPixel - 400) / 2 / platform::kTwipsPerPixel;
  for (int j = 0; j < nCols; ++j) grid->setColumnWidth(j, std::max(width, 0));
}

void runExeForm::m_Button_Stop_Click() {
  stopPressed_ = true;
  // With an empty flag path the process is not asked to stop; the loop below only waits for it
  // until the time limit.
  if (!stopFlagFilePath_.empty() &&
      !platform::writeTextLines(stopFlagFilePath_, {"stop flag file"})) {
    platform::msgBox("internal error : runExeForm::m_Button_Stop_Click()");
    return;
  }
  // Wait for the process to end, at most the time limit, passing its output
  // on meanwhile; each round sleeps in the wait instead of spinning.
  const auto start = std::chrono::steady_clock::now();
  while (runner_ && !runner_->hasEnded() &&
         std::chrono::steady_clock::now() - start <= stopTimeLimit) {
    runner_->waitForEnd(std::chrono::milliseconds(100));
    // Called directly, as the wait keeps control here; it also sets ended_ once the process is
    // over.
    m_Timer_commandChecker_Timer();
  }
  // The process may end after the loop's last poll, with ended_ still false; one more poll then
  // fetches the remaining output and sets it.
  if (runner_ && !runner_->hasEnded()) runner_->terminate();
  else if (runner_ && !ended_) m_Timer_commandChecker_Timer();  // ended after Stop: still ended
  platform::removeQuietly(stopFlagFilePath_);
  hide();
}

void runExeForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int w = width() * platform::kTwipsPerPixel, h = height() * platform::kTwipsPerPixel;
  // Keeps both right edges in line: at a width of 4665 twips the button starts at 3720 and is 735
  // wide, the grid starts at 120 and becomes 4335 wide, so both end at 4455.
  m_Button_Stop->move(std::max(w - 945, 0) / platform::kTwipsPerPixel, m_Button_Stop->y());
  m_MSFlexGrid_progress->resize(std::max(w - 330, 0) / platform::kTwipsPerPixel, std::max(h - 1080, 0) / platform::kTwipsPerPixel);
}
