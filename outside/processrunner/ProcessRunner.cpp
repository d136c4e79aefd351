#include "outside/processrunner/ProcessRunner.h"

#include <signal.h>
#include <sys/prctl.h>

#include <QProcess>
#include <algorithm>
#include <QProcessEnvironment>
#include <QStringList>

#include "platform/Process.h"

ProcessRunner::ProcessRunner() : process_(std::make_unique<QProcess>()) {}

ProcessRunner::~ProcessRunner() {
  if (started_ && process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished(2000);
  }
}

bool ProcessRunner::start(const std::string& commandLine, const std::string& delimiter,
                          const std::string& environmentText, const std::string& currentFolder) {
  const auto argv = platform::process::splitCommandLine(commandLine);
  if (argv.empty()) return false;

  QProcessEnvironment env;
  const QString text = QString::fromStdString(environmentText);
  const QStringList entries = delimiter.empty()
                                  ? QStringList{text}
                                  : text.split(QString::fromStdString(delimiter));
  for (const QString& entry : entries) {
    const qsizetype eq = entry.indexOf('=');
    if (eq <= 0) continue;  // empty entries and "=C:=C:\" style names
    env.insert(entry.left(eq), entry.mid(eq + 1));
  }
  process_->setProcessEnvironment(env);
  if (!currentFolder.empty()) process_->setWorkingDirectory(QString::fromStdString(currentFolder));

  QStringList args;
  for (size_t i = 1; i < argv.size(); ++i) args << QString::fromStdString(argv[i]);
  // The program ends with the process that runs it, even when that is killed.
  process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  process_->start(QString::fromStdString(argv[0]), args);
  started_ = process_->waitForStarted(10000);
  return started_;
}

bool ProcessRunner::hasEnded() {
  if (!started_) return true;
  if (process_->state() == QProcess::NotRunning) return true;
  // The end is noticed by the event loop; look without waiting as well.
  return process_->waitForFinished(0);
}

std::string ProcessRunner::newStdout() { return process_->readAllStandardOutput().toStdString(); }
std::string ProcessRunner::newStderr() { return process_->readAllStandardError().toStdString(); }

int32_t ProcessRunner::exitCode() const {
  // A child ended by a signal gives 128 + the signal, as the workbench's other
  // waits do: a crash never reads as an exit with 0.
  if (process_->exitStatus() == QProcess::CrashExit) return 128 + std::max(process_->exitCode(), 1);
  return process_->exitCode();
}

void ProcessRunner::terminate() {
  if (process_->state() == QProcess::NotRunning) return;
  process_->kill();
  process_->waitForFinished(2000);
}

bool ProcessRunner::waitForEnd(std::chrono::milliseconds timeout) {
  if (hasEnded()) return true;
  process_->waitForFinished(static_cast<int>(timeout.count()));
  return process_->state() == QProcess::NotRunning;
}
