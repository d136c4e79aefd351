#include "nodeservers/zeltonoderun/RunWindow.h"

#include <algorithm>

#include "nodeservers/zeltonoderun/LoaderLibrary.h"
#include "nodeservers/zeltonoderun/ProcessSettings.h"
#include "nodeservers/zeltonoderun/RunMessages.h"
#include "platform/FailureLog.h"
#include "platform/FileWrite.h"
#include "platform/automation/Automation.h"

namespace zeltonoderun {

namespace {

// One of the run's files (none without a path); a failure is logged with
// the file's name, the reason and the caller's place.
void writeRunFile(const std::string& path, const std::string& text,
                  platform::SourcePlace at = platform::SourcePlace::current()) {
  if (path.empty()) return;
  if (const int error = platform::writeWholeFile(path, text))
    platform::logFailure(platform::writeFailureText(path, error), at);
}

}  // namespace

void writeFinishedStatus(const std::string& path) { writeRunFile(path, "101.0\n"); }

void abandonRuns() {
  if (!runActive()) return;  // the loader is loaded when a run is under way
  if (auto* abandon = LoaderLibrary::get(processSettings().systemCmd).kbxDynLoadAbandon) abandon();
}

RunWindow::RunWindow() {
  Timer1.setSingleShot(true);
  QObject::connect(&Timer1, &QTimer::timeout, &context_, [this] { tick(); });
}

RunWindow::~RunWindow() {
  Timer1.stop();
  waitForRun();
}

void RunWindow::waitForRun() {
  serveWhile([this] { return performing_; });
}

void RunWindow::armLibraryCall(LibraryCall call, int32_t resultPointer) {
  call_ = std::move(call);
  failure_.clear();
  refusal_ = 0;
  resultPointer_ = resultPointer;
  statusFile_ = call_.statusFile;
  isRuning_ = true;
  splusFlag_ = false;
  Timer1.start(1);
}

void RunWindow::armSplus(automation::ObjectPtr app, std::string command, std::string statusFile) {
  splusApp_ = std::move(app);
  splusCommand_ = std::move(command);
  statusFile_ = std::move(statusFile);
  splusFlag_ = true;
  Timer1.start(1);
}

void RunWindow::tick() {
  Timer1.stop();
  if (splusFlag_) {
    // The command runs to its end; its failure still ends the wait of the
    // caller, who watches the status file.
    automation::Args args{automation::Variant(splusCommand_)};
    automation::tryCall(splusApp_, "ExecuteString", args);
    writeFinishedStatus(statusFile_);
    return;
  }
  if (runActive()) {  // another object's call is being performed: one per process
    Timer1.start(1);
    return;
  }
  performLibraryCall();
}

void RunWindow::performLibraryCall() {
  const ProcessSettings& settings = processSettings();
  const LoaderLibrary& lib = LoaderLibrary::get(settings.systemCmd);
  setRunActive(true);
  performing_ = true;
  if (!lib.kbxDynLoadDll) {
    // Without the loader the run still ends, with the library-load code.
    writeRunFile(call_.answerFile, call_.funName + "," + std::to_string(kbxdynload::kLibraryLoad) + "\n");
    writeRunFile(call_.statusFile, "101.000000\n");
    runEnded(kbxdynload::kLibraryLoad);
    return;
  }
  // The worker gets plain values only; object references stay on this thread.
  worker_ = platform::NamedThread("library run", [this, cmd = settings.systemCmd, share = settings.shareFile,
                         memory = settings.maxMemory, fn = lib.kbxDynLoadDll,
                         failureText = lib.kbxDynLoadFailureText, refusalOf = lib.kbxDynLoadRefusal,
                         keep = call_.keepFailure] {
    int32_t result;
    std::string failure;
    int32_t refusal = 0;
    {
      CommandFolderScope folder(cmd);
      LoaderCallRecord record{call_.funName.c_str(), call_.dllPath.c_str(), call_.intLen,
                              call_.dblLen,          call_.lngLen,          call_.strArg1.c_str(),
                              call_.strArg2.c_str()};
      result = fn(&record, call_.intArgs.data(), call_.dblArgs.data(), call_.lngArgs.data(),
                  call_.strArg1.c_str(), call_.strArg2.c_str(), call_.statusFile.c_str(),
                  call_.answerFile.c_str(), call_.stopFile.c_str(), share.c_str(),
                  &messageCallback, memory);
      // Asked on this thread: the text is the last call's of the thread.
      if (failureText) {
        failure.resize(static_cast<size_t>(std::max(failureText(nullptr, 0), 0)));
        if (!failure.empty()) failureText(failure.data(), static_cast<int32_t>(failure.size()) + 1);
      }
      if (refusalOf) refusal = refusalOf();
    }
    // What the run's files could not carry (a full disk) goes to the user's
    // message window directly, after the run's messages and before its end,
    // unless the client tells it.
    if (!keep) queueText(failure);
    queueRunEnd([this, result, failure = std::move(failure), refusal] {
      failure_ = failure;
      refusal_ = refusal;
      runEnded(result);
    });
  });
}

void RunWindow::runEnded(int32_t result) {
  // The worker has queued this as its last step: it is ending, and waits for
  // nothing.
  if (worker_.joinable()) worker_.join();
  resultPointer_ = result;
  isRuning_ = false;
  performing_ = false;
  setRunActive(false);
}

}  // namespace zeltonoderun
