/*
 * Plays the server's side of a run without any library: a start call stores the file paths and
 * starts a timer, and each tick advances the routine and writes its files. The client meanwhile
 * asks isRunning and afterwards fetches the result code and the values. All doubles share one log,
 * through which a test sets the length of the run and reads what was called. The ticks come only
 * while an event loop runs.
 */
#include "NodeRunDouble.h"

#include <filesystem>
#include <fstream>

#include "framework/modDLL.h"
#include "platform/automation/Automation.h"

using automation::Args;
using automation::Variant;

namespace {
void appendText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::app) << text;
}
void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}
}  // namespace

// Lives as long as the process, so a test can read it after the double has gone and has to clear
// it before the next run of checks.
NodeRunDouble::Log& NodeRunDouble::log() {
  static Log l;
  return l;
}

void NodeRunDouble::registerAsServer() {
  // Each creation makes a new double, so the created count tells how often a client connected
  // anew.
  automation::registerClass(modDLL::kNodeRunProgId,
                            [] { return std::make_shared<NodeRunDouble>(); });
}

void NodeRunDouble::unregister() { automation::unregisterClass(modDLL::kNodeRunProgId); }

NodeRunDouble::NodeRunDouble() {
  ++log().created;
  timer_.setInterval(5);
  QObject::connect(&timer_, &QTimer::timeout, [this] { step(); });

  for (const char* name : {"systemCmd1", "systemTemp1", "systemIcon1", "systemRoot1",
                           "dllShareFile1", "max_work_memory_size1"}) {
    // The accessors outlive the loop and therefore hold their own copy of the key.
    std::string key = name;
    property(
        key, [key] { return Variant(log().properties[key]); },
        [key](const Variant& v) { log().properties[key] = v.toString(); });
  }
  property(
      "homeMessageBox1", [] { return Variant(log().messageBox); },
      [](const Variant& v) { log().messageBox = v.toObject(); });

  // Argument 0 is the routine's name, 11 the status file, 12 the result file and 13 the stop file.
  // The step count restarts, so one server can serve several runs.
  method("startRuning", [this](Args& a) {
    log().startArgs.clear();
    for (size_t i = 0; i < a.size(); ++i)
      log().startArgs.push_back(a[i].isArray() ? "array" : a[i].toString());
    funName_ = a[0].toString();
    statusPath_ = a[11].toString();
    resultPath_ = a[12].toString();
    stopPath_ = a[13].toString();
    done_ = 0;
    running_ = true;
    timer_.start();
    return Variant();
  });
  // The step timer is not started here; a single shot ends the run.
  method("startRuningSplus", [this](Args& a) {
    statusPath_ = a[2].toString();
    running_ = true;
    // No S-PLUS here: the command is taken as ended at once.
    QTimer::singleShot(5, [this] {
      writeText(statusPath_, "101.0");
      running_ = false;
    });
    return Variant();
  });
  method("isRunning", [this](Args&) {
    // The state is read before the hook runs. Events served by the hook may end the routine, but
    // the answer is still the one that held when the client asked.
    const bool running = running_;
    if (auto meanwhile = log().whileAskedIfRunning) meanwhile();
    return Variant(running);
  });
  method("getResult", [](Args&) { return Variant(log().loaderResult); });
  // Writes into the caller's own arrays: integers from 100, doubles from 0.5 and longs from 1000,
  // so two integers become 100 and 101.
  method("setResultValues", [](Args& a) {
    // Every element the caller handed gets a new value.
    for (auto& [k, arr] : {std::pair{0, &a.ref(0)}, {1, &a.ref(1)}, {2, &a.ref(2)}}) {
      auto& items = arr->array().items;
      for (size_t e = 0; e < items.size(); ++e) {
        if (k == 0) items[e] = Variant(static_cast<int16_t>(100 + e));
        if (k == 1) items[e] = Variant(0.5 + static_cast<double>(e));
        if (k == 2) items[e] = Variant(static_cast<int32_t>(1000 + e));
      }
    }
    return Variant();
  });
  method("disconnect", [](Args&) {
    ++log().disconnects;
    return Variant();
  });
  method("start_ds_process", [](Args&) {
    ++log().dsStarts;
    // Looks for the file at the moment of the call, since the client may remove it later.
    const std::string share = log().properties["dllShareFile1"];
    log().shareFileExisted = std::filesystem::exists(share);
    return Variant();
  });
  method("set_process_envirs", [](Args& a) {
    log().envirs.emplace_back(a[0].toString(), a[1].toString());
    return Variant();
  });
  method("set_process_title", [](Args&) { return Variant(); });
}

NodeRunDouble::~NodeRunDouble() = default;

void NodeRunDouble::step() {
  if (!running_) return;
  // The stop is looked for before the step is counted. The result is written before the closing
  // status, so a client that sees a status above 100 finds the result in place.
  if (!std::filesystem::exists(stopPath_)) {
    writeText(resultPath_, funName_ + ",9990\r\n");
    appendText(statusPath_, "101\r\n");
    running_ = false;
    timer_.stop();
    return;
  }
  ++done_;
  // With 3 steps the ticks report 33 and 66 (whole-number division), and the third writes the
  // result.
  if (done_ < log().steps) {
    appendText(statusPath_, std::to_string(done_ * 100 / log().steps) + "\r\n");
    return;
  }
  writeText(resultPath_, funName_ + ",0\r\n\r\n");
  appendText(statusPath_, "101.0\r\n");
  running_ = false;
  timer_.stop();
}
