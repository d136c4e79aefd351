/*
 * Starts work outside this process, either by automation calls on the node-run server or as a
 * separate program, and follows it through files on disk. A start method records the paths and the
 * program name in members and deletes the previous status and result files; the status, failure
 * and stop methods then work from those members, so a start has to come first. The file names in
 * systemTemp are fixed, so two runs at a time would mix their files. serverGlobals::isStandAlone
 * decides whether the files are read locally or through the services of modClient.
 */
#include "framework/callExe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "framework/DllCallRecord.h"
#include "framework/NodeRunEnd.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/modClient.h"
#include "platform/Encoding.h"
#include "platform/FailureLog.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ProgramRun.h"
#include "platform/automation/Automation.h"

namespace {

using automation::Args;
using automation::Variant;

using platform::removeQuietly;

// Must be written before the run starts, because a library routine takes a missing stop file as
// the order to stop.
void createStopFile(const std::string& path) { platform::writeTextLines(path, {"0"}); }

// The longest single wait the server is asked for: a server busy with a long
// run still answers now and then.
constexpr std::chrono::milliseconds kWaitSlice(1000);

// A whole item as a real number; false for anything else.
bool parseReal(const std::string& item, float& x) {
  // The whole trimmed item has to be a finite number: " 12.5 " gives 12.5, while "12x", "" and an
  // overflowing "1e99" fail. On failure x is left as it was, which the callers rely on.
  const std::string s = platform::trimSpace(item);
  if (s.empty()) return false;
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  x = v;
  return true;
}

// The last item of a text split at commas and line breaks (a final separator
// makes no empty item); nullptr-like false when there is none or it is no number.
bool lastItem(const std::string& text, float& x) {
  // Trailing separators go first. "10,55.5" with a line break after it is cut to 7 characters, the
  // search back from index 6 finds the comma at 2, and the item is the 4 characters from index 3,
  // "55.5".
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == ','))
    --end;
  // Nothing but separators, or no text; this also keeps end - 1 below from wrapping round.
  if (end == 0) return false;
  size_t begin = text.find_last_of(",\r\n", end - 1);
  begin = begin == std::string::npos ? 0 : begin + 1;
  return parseReal(text.substr(begin, end - begin), x);
}

// Throws when the client module has not set the service, so callers have to be ready for an
// exception as well as a path.
std::string serverPath(const std::string& local) {
  auto& f = modClient::services().toServerPath;
  if (!f) throw std::runtime_error("no client module");
  return f(local);
}

}  // namespace

std::string callExe::stopFilePath() { return serverGlobals::systemTemp + "/qelRuNExeStopFile.txt"; }
std::string callExe::statusFilePath() {
  return serverGlobals::systemTemp + "/qelRunExeStatusFile.txt";
}
std::string callExe::resultFilePath() { return serverGlobals::systemTemp + "/runDllResult.txt"; }

// Gives 0 also when the last item is no number or is negative, since lastItem leaves x alone on
// failure.
float callExe::lastStatusItem(const std::string& text) {
  float x = 0;
  return lastItem(text, x) && x > 0 ? x : 0;
}

// The old files have to go before the start: a leftover status above 100 would look like the end
// of the new run, and a leftover result would be taken for its own.
void callExe::prepareLibraryRun() {
  statusPath_ = statusFilePath();
  stopF = stopFilePath();
  programName_ = serverGlobals::nodeRunServerTitle;
  resultPath_ = resultFilePath();
  removeQuietly(resultPath_);
  removeQuietly(statusPath_);
}

bool callExe::startDllRuning(automation::ObjectPtr& dllRunNode, DllCallRec& r, int32_t& resultPointer) {
  prepareLibraryRun();
  createStopFile(stopF);

  // These begin as the local paths, so a conversion below that throws leaves the local path in
  // place.
  std::string stopPath = stopF, statusPath = statusPath_, resultPath = resultPath_;
  if (!serverGlobals::isStandAlone) {
    platform::attempt([&] { stopPath = serverPath(stopF); });
    platform::attempt([&] { statusPath = serverPath(statusPath_); });
    platform::attempt([&] { resultPath = serverPath(resultPath_); });
    platform::attempt([&] { modClient::services().putFileToServer(stopF, stopPath); });
    platform::attempt([&] { r.dllPath = modClient::services().toServerRootPath(r.dllPath); });
  }

  // The server takes these by position. resultPointer stands at index 10 and is read back from
  // there after the call, so an argument put in before it would shift that index.
  Args args{Variant(r.funName),
            Variant(r.dllPath),
            Variant(r.intLen),
            Variant(r.dblLen),
            Variant(r.lngLen),
            Variant(r.strArg1),
            Variant(r.strArg2),
            Variant(automation::makeArray(r.intArgs)),
            Variant(automation::makeArray(r.dblArgs)),
            Variant(automation::makeArray(r.lngArgs)),
            Variant(resultPointer),
            Variant(statusPath),
            Variant(resultPath),
            Variant(stopPath)};
  if (!automation::tryCall(dllRunNode, "startRuning", args)) return false;
  platform::attempt([&] { resultPointer = args[10].toLong(); });
  return true;
}

// Two stages under one deadline: first the server's own waiting call in slices, then, if that call
// gets no answer, polling with isRunning. A server that is gone also drops to the second stage,
// where its first missing answer returns false.
bool callExe::waitForRun(const automation::ObjectPtr& server, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The server answers when the run ends (or a slice of the time is over).
  for (;;) {
    using std::chrono::duration_cast, std::chrono::milliseconds, std::chrono::steady_clock;
    const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
    // A timeout of 2500 ms is asked for as about 1000, 1000 and 500. Past the deadline the slice
    // is 0, so even a timeout of 0 asks once.
    const auto slice = static_cast<int32_t>(std::clamp<int64_t>(left.count(), 0, kWaitSlice.count()));
    auto running = automation::tryCall(server, "waitForRun", Args{Variant(slice)});
    if (!running) break;  // a server without the member is asked every millisecond below
    bool busy = true;
    try {
      busy = running->toBool();
    } catch (...) {
      return false;
    }
    if (!busy) return true;
    // Looked at only after the answer, so a run that ended right at the deadline still counts as
    // ended.
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
  for (;;) {
    auto running = automation::tryCall(server, "isRunning");
    if (!running) return false;
    bool busy = true;
    try {
      busy = running->toBool();
    } catch (...) {
      return false;
    }
    if (!busy) break;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The server sets the run's result before it stops answering "running".
  return true;
}

bool callExe::fetchRunResult(const automation::ObjectPtr& server, DllCallRec& rec) {
  auto code = automation::tryCall(server, "getResult");
  try {
    if (!code || code->toLong() != 0) return false;
  } catch (...) {
    return false;
  }
  // The lists handed over have at least one element, even for a length of 0.
  automation::Args lists{automation::makeArray(std::vector<int16_t>(std::max<int16_t>(rec.intLen, 1), 0)),
                         automation::makeArray(std::vector<double>(std::max<int16_t>(rec.dblLen, 1), 0.0)),
                         automation::makeArray(std::vector<int32_t>(std::max<int16_t>(rec.lngLen, 1), 0))};
  if (!automation::tryCall(server, "setResultValues", lists)) return false;
  // Copies no more than the record's length or the returned list holds. The record's own lists are
  // not enlarged here, so they must already have that many elements. A conversion that fails
  // halfway returns false with the earlier elements already overwritten.
  try {
    const auto& ints = lists[0].array().items;
    const auto& dbls = lists[1].array().items;
    const auto& lngs = lists[2].array().items;
    for (int i = 0; i < rec.intLen && i < static_cast<int>(ints.size()); ++i) rec.intArgs[i] = ints[i].toInt();
    for (int i = 0; i < rec.dblLen && i < static_cast<int>(dbls.size()); ++i) rec.dblArgs[i] = dbls[i].toDouble();
    for (int i = 0; i < rec.lngLen && i < static_cast<int>(lngs.size()); ++i) rec.lngArgs[i] = lngs[i].toLong();
  } catch (...) {
    return false;
  }
  return true;
}

bool callExe::startSplusRuning(automation::ObjectPtr& dllRunNode, automation::ObjectPtr& splusApp,
                               std::string& cmd) {
  prepareLibraryRun();
  Args args{Variant(splusApp), Variant(cmd), Variant(statusPath_)};
  return automation::tryCall(dllRunNode, "startRuningSplus", args).has_value();
}

void callExe::startRuning2(std::string exeFile, std::string parmFile, std::string resfile) {
  statusPath_ = statusFilePath();
  stopF = stopFilePath();
  programName_ = exeFile;
  resultPath_ = resfile;
  removeQuietly(resfile);
  removeQuietly(statusPath_);
  createStopFile(stopF);

  // An argument list, not a command line: paths with blanks or quotes reach
  // the program unchanged.
  platform::process::StartOptions options;
  options.hidden = true;
  // stopRuning looks the process up by this same text, so the title and programName_ have to stay
  // in step.
  options.windowTitle = platform::toNativePath(exeFile);
  programPid_ = platform::process::start({exeFile, parmFile, statusPath_, stopF, resfile}, options);
  // -1 marks a program that did not start, as distinct from 0, where this object has started none.
  if (programPid_ <= 0) programPid_ = -1;
  nodeRunEnd::programAtWork(programPid_);
}

// The wait of 0 ms only looks and does not block. A pid of -1 counts as ended, a pid of 0 does
// not.
bool callExe::programEnded() {
  return programPid_ < 0 ||
         (programPid_ > 0 && platform::process::wait(programPid_, std::chrono::milliseconds(0)).has_value());
}

std::string callExe::programFailure() {
  const platform::process::ProgramEnd end = platform::process::runSoFar(programName_, programPid_);
  if (end.started && !end.code) return "";  // still running
  // A bad end is told before a missing result file, since it is the likelier cause of the missing
  // file.
  if (!end.ok()) return platform::process::failureText(end);
  if (!resultPath_.empty() && !platform::fileExists(resultPath_))
    return platform::process::missingResultText(programName_, resultPath_);
  return "";
}

bool callExe::isRunningNow() const {
  return closedWindow_ != 0 && platform::process::isRunning(closedWindow_);
}

void callExe::stopRuning() {
  // The window title of a program is its path in the form handed to other
  // programs; on this platform "/" stays.
  programName_ = platform::toNativePath(programName_);
  // For a library run the name is the server's title, so this stops the server itself and not just
  // the routine. The pid is remembered for isRunningNow.
  const auto pid = platform::process::findWindow(programName_);
  closedWindow_ = pid ? *pid : 0;
  if (pid) platform::process::stop(*pid);
}

// A file that is missing, half written or without a value above 0 repeats the last good value, so
// the progress does not jump back. That memory belongs to the object, and a new one begins at 0.
float callExe::readStatusStandAlone() {
  const auto bytes = platform::readFileBytes(statusPath_);
  float x = 0;
  if (!bytes || !lastItem(*bytes, x) || x <= 0) return lastStatus_;
  lastStatus_ = x;
  return x;
}

float callExe::readStatusClient() {
  try {
    auto& s = modClient::services();
    std::vector<std::string> lines;
    if (!s.getSharedFileMessages || !s.getSharedFileMessages(serverPath(statusPath_), 1, lines) ||
        lines.empty())
      return lastStatus_;
    float x = 0;
    if (!parseReal(lines.front(), x)) return lastStatus_;
    // Each good reading also asks for the result file under its local name; it may not exist yet,
    // so a failure here must not spoil the reading.
    platform::attempt([&] { s.getFileFromServer(serverPath(resultPath_), resultPath_); });
    return x;
  } catch (...) {
    // The error ends here, so one failed reading does not end the caller's polling.
    platform::logCaught("status of the run on the server");
    return lastStatus_;
  }
}

float callExe::status() {
  return serverGlobals::isStandAlone ? readStatusStandAlone() : readStatusClient();
}

void callExe::stopSPLUS() {}
void callExe::closeSPLUS() {}
