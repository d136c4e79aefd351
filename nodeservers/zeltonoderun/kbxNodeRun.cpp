#include "nodeservers/zeltonoderun/kbxNodeRun.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <utility>

#include "nodeservers/zeltonoderun/LoaderLibrary.h"
#include "nodeservers/zeltonoderun/ProcessSettings.h"
#include "nodeservers/zeltonoderun/RunMessages.h"
#include "nodeservers/zeltonoderun/RunWindow.h"
#include "platform/automation/Automation.h"


namespace zeltonoderun {

using automation::Args;
using automation::Error;
using automation::SafeArray;
using automation::Variant;

namespace {

Variant none() { return Variant(); }

// The caller's array argument (a missing one is the type-mismatch error).
SafeArray& arrayArg(Args& a, size_t i) { return a.ref(i).array(); }

int16_t count16(const Variant& v) {
  int16_t n = v.toInt();
  if (n < 0) throw Error(automation::kAutomationError, "Invalid procedure call or argument");
  return n;
}

// Elements 0 to count-1 of the caller's array into a copy of count + 1 elements.
template <class T, class Conv>
std::vector<T> copyIn(const SafeArray& from, int16_t count, Conv conv) {
  std::vector<T> out(static_cast<size_t>(count) + 1);
  for (int32_t i = 0; i < count; ++i) out[i] = conv(from.at(i));
  return out;
}

}  // namespace

kbxNodeRun::kbxNodeRun() {
  auto stringProperty = [this](const char* name, std::string& field) {
    property(name, [&field] { return Variant(field); },
             [&field](const Variant& v) { field = v.toString(); });
  };
  stringProperty("systemCmd1", systemCmd1);
  stringProperty("systemTemp1", systemTemp1);
  stringProperty("systemIcon1", systemIcon1);
  stringProperty("systemRoot1", systemRoot1);
  stringProperty("dllShareFile1", dllShareFile1);
  property("max_work_memory_size1", [this] { return Variant(max_work_memory_size1); },
           [this](const Variant& v) { max_work_memory_size1 = v.toLong(); });
  property("homeMessageBox1", [this] { return Variant(homeMessageBox1); },
           [this](const Variant& v) { homeMessageBox1 = v.toObject(); });
  addRunMembers();
  addDataStoreMembers();
}

kbxNodeRun::~kbxNodeRun() = default;

RunWindow& kbxNodeRun::runWindow() {
  if (!testForm) testForm = std::make_unique<RunWindow>();
  return *testForm;
}

RunWindow& kbxNodeRun::existingRunWindow() {
  if (!testForm) throw Error(automation::kObjectRequired, "Object variable not set");
  return *testForm;
}

void kbxNodeRun::takeSettings(bool withRoot, bool withShareFile) {
  auto& s = processSettings();
  s.systemCmd = systemCmd1;
  s.systemTemp = systemTemp1;
  s.systemIcon = systemIcon1;
  if (withRoot) s.systemRoot = systemRoot1;
  s.maxMemory = max_work_memory_size1;
  s.messageBox = homeMessageBox1;
  if (withShareFile) s.shareFile = dllShareFile1;
}

void kbxNodeRun::addRunMembers() {
  method("getResult", [this](Args&) { return Variant(existingRunWindow().resultPointer()); });

  // The next library call's failure text is kept for runFailure, not
  // printed: the client tells the failure with its user's own file, giving
  // runRefusal's reason when the disk refused a write of the run.
  method("keepRunFailure", [this](Args& a) {
    keepNextFailure_ = a[0].toBool();
    return none();
  });
  method("runFailure", [this](Args&) { return Variant(existingRunWindow().failure()); });
  method("runRefusal", [this](Args&) { return Variant(existingRunWindow().refusal()); });

  method("setResultValues", [this](Args& a) {
    waitForIdle();
    const LibraryCall& c = existingRunWindow().call();
    SafeArray& ia = arrayArg(a, 0);
    SafeArray& da = arrayArg(a, 1);
    SafeArray& la = arrayArg(a, 2);
    for (int32_t i = 0; i < c.intLen; ++i) ia.at(i) = Variant(c.intArgs[i]);
    for (int32_t i = 0; i < c.dblLen; ++i) da.at(i) = Variant(c.dblArgs[i]);
    for (int32_t i = 0; i < c.lngLen; ++i) la.at(i) = Variant(c.lngArgs[i]);
    return none();
  });

  method("startRuning", [this](Args& a) {
    waitForIdle();
    LibraryCall c;
    c.funName = a[0].toString();
    c.dllPath = a[1].toString();
    c.intLen = count16(a[2]);
    c.dblLen = count16(a[3]);
    c.lngLen = count16(a[4]);
    c.strArg1 = a[5].toString();
    c.strArg2 = a[6].toString();
    c.intArgs = copyIn<int16_t>(a[7].array(), c.intLen, [](const Variant& v) { return v.toInt(); });
    c.dblArgs = copyIn<double>(a[8].array(), c.dblLen, [](const Variant& v) { return v.toDouble(); });
    c.lngArgs = copyIn<int32_t>(a[9].array(), c.lngLen, [](const Variant& v) { return v.toLong(); });
    const int32_t resultPointer = a[10].toLong();
    c.statusFile = a[11].toString();
    c.answerFile = a[12].toString();
    c.stopFile = a[13].toString();
    c.keepFailure = std::exchange(keepNextFailure_, false);
    takeSettings(true, true);
    runWindow().armLibraryCall(std::move(c), resultPointer);
    return none();
  });

  method("disconnect", [this](Args&) {
    testForm.reset();  // waits for a run being performed
    homeMessageBox1.reset();
    processSettings().messageBox.reset();
    return none();
  });

  method("isRunning", [this](Args&) { return Variant(testForm && testForm->isRuning()); });

  // waitForRun(milliseconds): waits at most that long for the run armed last
  // to end, serving calls and the run's messages meanwhile, and answers as
  // isRunning then.  The end of the run wakes the wait; no one asks again and
  // again.
  method("waitForRun", [this](Args& a) {
    const int32_t limit = std::max<int32_t>(a[0].toLong(), 0);
    // The window is looked up afresh each time: a disconnect served
    // meanwhile may have closed it.
    serveWhile([this] { return testForm && testForm->isRuning(); }, QDeadlineTimer(limit));
    return Variant(testForm && testForm->isRuning());
  });

  method("splusRunningStatus", [this](Args&) {
    RunWindow& w = existingRunWindow();
    if (!w.splusApp()) throw Error(automation::kObjectRequired, "Object variable not set");
    Args args{Variant(w.lHandleSplus())};
    return Variant(automation::call(w.splusApp(), "ExecuteStringStatusAsync", args).toLong());
  });

  method("killRunningSplus", [this](Args&) {
    RunWindow& w = existingRunWindow();
    if (w.lHandleSplus() != 0) {
      Args args{Variant(w.lHandleSplus())};
      automation::tryCall(w.splusApp(), "ExecuteStringKillAsync", args);
    }
    writeFinishedStatus(w.statusFile());
    return none();
  });

  method("startRuningSplus", [this](Args& a) {
    waitForIdle();
    automation::ObjectPtr app = a[0].toObject();
    std::string cmd = a[1].toString();
    std::string status = a[2].toString();
    takeSettings(false, false);
    runWindow().armSplus(std::move(app), std::move(cmd), std::move(status));
    return none();
  });

  method("start_ds_process", [this](Args&) {
    waitForIdle();
    takeSettings(true, false);
    const auto& s = processSettings();
    CommandFolderScope folder(s.systemCmd);
    if (auto fn = LoaderLibrary::get(s.systemCmd).set_max_work_memory_size) fn(max_work_memory_size1);
    return none();
  });

  // No caller; it keeps its slot and returns at once.
  method("endlessProc", [](Args&) { return none(); });

  method("set_process_envirs", [](Args& a) {
    waitForIdle();
    const std::string name = a[0].toString(), value = a[1].toString();
    const auto& s = processSettings();
    CommandFolderScope folder(s.systemCmd);
    if (auto fn = LoaderLibrary::get(s.systemCmd).setEnvVariable) fn(name.c_str(), value.c_str());
    return none();
  });
}

kbxNodeRunMain::kbxNodeRunMain() {
  method("set_process_title", [this](Args& a) {
    // Kept only: the client closes the server by the process it created.
    processTitle_ = a[0].toString();
    return Variant();
  });
  method("startServer", [](Args&) { return Variant(); }, {"hWnd", "debugMode"});
  property("isCalledByKBX", [this] { return Variant(isCalledByKBX_); },
           [this](const Variant& v) { isCalledByKBX_ = v.toBool(); });
}

}  // namespace zeltonoderun
