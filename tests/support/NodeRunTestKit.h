#pragma once
// Test support: a node-run server (ZeltoNodeRun of the build's install tree)
// created by ProgID in a scratch user root, set up as the workbench sets it
// up, and library runs started and waited for as the progress window does.
//
//   NodeRunTestKit kit;                       // server, folders, data store
//   int32_t h = kit.readQdt("in.qdt");
//   auto run = kit.runExport("Sampling.dll", "sampling", h, "param.txt");
//   // run.result, run.lngArgs[0] (the result handle), run.answerLine
//   kit.writeText(run.lngArgs[0], "out.csv", "%.3f");
//
// Needs the targets ZeltoNodeRun, kbxDynLoad, kbxDllHost, kbxEnvTest built, a
// test linked with kbx_automation and KBX_BUILD_ROOT defined (kbx_test does).
#include <QCoreApplication>

#include <array>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"

// Fails the running test; defined in every test program, absent from the
// benchmark programs that share this kit.
extern "C" void kbxTestFailure(const char* what) __attribute__((weak));

namespace kbxtest {

// The workbench's message window as the server sees it: addMessage appends the
// lines of the named file, then calls onMessage when one is set (a window
// whose program goes on with its own work, calls to the server among them,
// before it answers).
class MessageWindowDouble : public automation::Dispatch {
 public:
  std::vector<std::string> lines;
  std::function<void()> onMessage;
  MessageWindowDouble() {
    method("addMessage", [this](automation::Args& a) {
      std::ifstream f(a[0].toString());
      for (std::string line; std::getline(f, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
      }
      if (onMessage) onMessage();
      return automation::Variant();
    });
    method("prtMessage", [this](automation::Args& a) {
      lines.push_back(a[0].toString());
      return automation::Variant();
    });
  }
};

struct ExportRun {
  int32_t result = -1;
  std::vector<int16_t> intArgs;
  std::vector<double> dblArgs;
  std::vector<int32_t> lngArgs;
  std::string answerLine;  // first line of the result file
  std::string statusText;  // the status file
};

class NodeRunTestKit {
 public:
  // Folders under `root` (made): the user root with temp and temp/ds, the
  // share file; the command folder is the install tree's Cmd.
  explicit NodeRunTestKit(const std::string& root = "noderun-root",
                          const char* progId = "kbxDLLNode_zelto.kbxNodeRun")
      : root_(std::filesystem::absolute(root).string()) {
    namespace fs = std::filesystem;
    fs::create_directories(root_ + "/temp/ds");
    temp_ = root_ + "/temp";
    cmd_ = std::string(KBX_BUILD_ROOT) + "/Cmd";
    shareFile_ = temp_ + "/kbxDllShareFile";
    if (!fs::exists(shareFile_)) std::ofstream(shareFile_).flush();
    automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
    server_ = automation::createObjectOrThrow(progId);
    window_ = std::make_shared<MessageWindowDouble>();
    using automation::Variant;
    automation::put(server_, "systemCmd1", Variant(cmd_));
    automation::put(server_, "systemIcon1", Variant(std::string(KBX_BUILD_ROOT) + "/Icon"));
    automation::put(server_, "systemTemp1", Variant(temp_));
    automation::put(server_, "max_work_memory_size1", Variant(int32_t{300}));
    automation::put(server_, "systemRoot1", Variant(root_));
    automation::put(server_, "homeMessageBox1", Variant(automation::ObjectPtr(window_)));
    automation::put(server_, "dllShareFile1", Variant(shareFile_));
    automation::call(server_, "start_ds_process");
    setEnv("ROOTDIR", root_);
    setEnv("ROOTDIR_CMD", cmd_);
    fs::remove(hostCrashLog());
    setEnv("KBX_HOST_CRASH_LOG", hostCrashLog());
  }

  // A routine whose process crashed under the kit fails the test, unless
  // the test took the crash as the one it meant (takeHostCrashes).
  ~NodeRunTestKit() {
    if (server_) automation::tryCall(server_, "disconnect");
    const std::string crashes = hostCrashes();
    if (crashes.empty()) return;
    const std::string what = "a routine's process crashed:\n" + crashes;
    if (kbxTestFailure) kbxTestFailure(what.c_str());
    else std::fputs(what.c_str(), stderr);
  }

  const automation::ObjectPtr& server() const { return server_; }
  MessageWindowDouble& messageWindow() { return *window_; }
  const std::string& root() const { return root_; }
  const std::string& temp() const { return temp_; }
  const std::string& commandFolder() const { return cmd_; }
  std::string statusFile() const { return temp_ + "/qelRunExeStatusFile.txt"; }
  std::string answerFile() const { return temp_ + "/runDllResult.txt"; }
  std::string stopFile() const { return temp_ + "/qelRuNExeStopFile.txt"; }
  // The lines of the routines whose process a signal ended (a crash), one a
  // run, since the kit was made; "" when none crashed.
  std::string hostCrashLog() const { return root_ + "/host-crashes.log"; }
  std::string hostCrashes() const {
    std::ifstream f(hostCrashLog(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  // The crashes so far, which the test meant: they no longer fail it.
  std::string takeHostCrashes() {
    std::string crashes = hostCrashes();
    std::filesystem::remove(hostCrashLog());
    return crashes;
  }

  void setEnv(const std::string& name, const std::string& value) {
    automation::call(server_, "set_process_envirs",
                     {automation::Variant(name), automation::Variant(value)});
  }

  // Paths are made absolute: the server's members run in the command folder.
  int32_t readQdt(const std::string& path) {
    return automation::call(server_, "ds_read_from_binary_file", {automation::Variant(abs(path))})
        .toLong();
  }
  int32_t writeText(int32_t handle, const std::string& path, const std::string& format = "") {
    return automation::call(server_, "ds_write_to_text_file",
                            {automation::Variant(handle), automation::Variant(abs(path)),
                             automation::Variant(format)})
        .toLong();
  }
  int32_t writeQdt(int32_t handle, const std::string& path) {
    return automation::call(server_, "ds_write_to_binary_file",
                            {automation::Variant(handle), automation::Variant(abs(path))})
        .toLong();
  }
  void deleteSheet(int32_t handle) {
    automation::call(server_, "ds_delete_ds", {automation::Variant(handle)});
  }

  // Arms one library run with the workbench's run files (stop file written
  // "0", old status and result files removed); returns at once.
  void startExport(const std::string& dllPath, const std::string& funName,
                   const std::vector<int16_t>& ints, const std::vector<double>& dbls,
                   const std::vector<int32_t>& lngs, const std::string& strArg1 = "",
                   const std::string& strArg2 = "") {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove(statusFile(), ec);
    fs::remove(answerFile(), ec);
    std::ofstream(stopFile()) << "0\n";
    using automation::Variant;
    lengths_ = {ints.size(), dbls.size(), lngs.size()};
    automation::Args args{Variant(funName),
                          Variant(dllPath),
                          Variant(static_cast<int16_t>(ints.size())),
                          Variant(static_cast<int16_t>(dbls.size())),
                          Variant(static_cast<int16_t>(lngs.size())),
                          Variant(strArg1),
                          Variant(strArg2),
                          Variant(automation::makeArray(padded(ints))),
                          Variant(automation::makeArray(padded(dbls))),
                          Variant(automation::makeArray(padded(lngs))),
                          Variant(int32_t{0}),
                          Variant(statusFile()),
                          Variant(answerFile()),
                          Variant(stopFile())};
    automation::call(server_, "startRuning", args);
  }

  bool isRunning() { return automation::call(server_, "isRunning").toBool(); }

  // Polls isRunning until false (the server's calls and callbacks are served
  // meanwhile); throws after `limit` (a hang guard).  With a pause, each poll
  // is followed by that rest, as the workbench's progress window rests
  // between its polls.
  ExportRun waitExport(std::chrono::milliseconds limit = std::chrono::minutes(5),
                       std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (isRunning()) {
      if (std::chrono::steady_clock::now() > end) throw std::runtime_error("run did not end");
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
    ExportRun run;
    run.result = automation::call(server_, "getResult").toLong();
    using automation::Variant;
    automation::Args back{Variant(automation::makeArray(std::vector<int16_t>(lengths_[0] + 1))),
                          Variant(automation::makeArray(std::vector<double>(lengths_[1] + 1))),
                          Variant(automation::makeArray(std::vector<int32_t>(lengths_[2] + 1)))};
    automation::call(server_, "setResultValues", back);
    for (size_t i = 0; i < lengths_[0]; ++i) run.intArgs.push_back(back[0].array().at(i).toInt());
    for (size_t i = 0; i < lengths_[1]; ++i) run.dblArgs.push_back(back[1].array().at(i).toDouble());
    for (size_t i = 0; i < lengths_[2]; ++i) run.lngArgs.push_back(back[2].array().at(i).toLong());
    std::ifstream a(answerFile());
    std::getline(a, run.answerLine);
    std::ifstream s(statusFile());
    std::getline(s, run.statusText, '\0');
    return run;
  }

  // The common data-node call: the input handle in slot 0.
  ExportRun runExport(const std::string& dllPath, const std::string& funName, int32_t handle,
                      const std::string& strArg1 = "", const std::string& strArg2 = "") {
    startExport(dllPath, funName, {0}, {0.0}, {handle}, strArg1, strArg2);
    return waitExport();
  }

 private:
  static std::string abs(const std::string& p) { return std::filesystem::absolute(p).string(); }

  template <class T>
  static std::vector<T> padded(std::vector<T> v) {
    v.push_back(T{});  // arrays run from 0 to the count
    return v;
  }

  std::string root_, temp_, cmd_, shareFile_;
  automation::ObjectPtr server_;
  std::shared_ptr<MessageWindowDouble> window_;
  std::array<size_t, 3> lengths_{};
};

}  // namespace kbxtest
