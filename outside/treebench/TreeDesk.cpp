#include "outside/treebench/TreeDesk.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "outside/treebench/TreeRun.h"
#include "platform/FailureFrames.h"
#include "platform/Paths.h"
#include "platform/qt/ScreenPlace.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;

namespace treebench {
namespace {

// Why a run failed reaches the workbench under the run's result line; a
// run without a result file (started by hand) tells it on the terminal.
void report(const RunPaths& paths, const std::string& why) {
  if (!why.empty() && paths.resultFile.empty()) std::fprintf(stderr, "TreeDesk: %s\n", why.c_str());
}

}  // namespace

TreeDesk::TreeDesk() {
  // Settings kept as texts; the session values of the client/server package
  // are taken and not used by this workbench.
  auto text = [this](const std::string& name, std::string* field) {
    auto holder = std::make_shared<std::string>();
    std::string* target = field ? field : holder.get();
    property(name, [target, holder] { return Variant(*target); },
             [target, holder](const Variant& v) { *target = v.isEmpty() ? std::string() : v.toString(); });
  };
  text("systemRoot1", &root_);
  text("systemWork1", &work_);
  text("max_memory_size1", &memory_);
  text("systemTemp1", &temp_);
  for (const char* name : {"systemCmd1", "systemIcon1", "isStandAlone1", "systemDummyData1",
                           "srvAnswerMask1", "myProcId1", "myClientName1", "srvRootDir1", "srvClientDir1",
                           "kbxDllNodeProcessName1"})
    text(name, nullptr);
  auto object = [this](const std::string& name, automation::ObjectPtr* field) {
    property(name, [field] { return Variant(*field); }, [field](const Variant& v) {
      *field = v.isObject() ? v.toObject() : nullptr;
    });
  };
  object("dllRunNode1", &dllRunNode_);
  object("mSoapClient1", &soapClient_);
  object("infoObject", &infoObject_);
  method("setMyObjName", [this](Args& a) {
    aliveMarker_ = a[0].toString();
    return Variant();
  });
  method("setIsCalledByBatch", [](Args&) { return Variant(); });
  method("run", [this](Args& a) {
    return Variant(run(a[0].toString(), a[2].toString(), a[3].toString(), a[4].toString(), a[5].toString(),
                       a[6].toString(), !a[7].isEmpty() && a[7].toBool()));
  });
  property("growthSeconds", [this] { return Variant(growthSeconds_); });
  property("growthCpuSeconds", [this] { return Variant(growthCpuSeconds_); });
  method("disconnect", [this](Args&) {
    closeWindow();
    return Variant();
  });
}

TreeDesk::~TreeDesk() {
  closeWindow();
  finish();
}

void TreeDesk::finish() {
  if (aliveMarker_.empty()) return;
  std::error_code ec;
  fs::remove(aliveMarker_, ec);
}

void TreeDesk::grow(const RunPaths& paths, const GrowSpec& spec, const std::string& keepParametersIn) {
  const auto started = clock_();
  const double cpuBefore = dslib::user_cpu_seconds();
  if (!keepParametersIn.empty() && !writeParameters(keepParametersIn, spec))
    platform::logFailure("the settings were not kept in " + keepParametersIn);
  report(paths, runTree(paths, spec));
  growthCpuSeconds_ = dslib::user_cpu_seconds() - cpuBefore;
  growthSeconds_ = std::chrono::duration<double>(clock_() - started).count();
}

void TreeDesk::closeWindow() {
  if (!window_) return;
  window_->accepted = nullptr;
  window_->cancelled = nullptr;
  window_->close();
}

bool TreeDesk::run(const std::string& input, const std::string& parameters, const std::string& model,
                   const std::string& info, const std::string& treeFile, const std::string& treeFileReal,
                   bool setPar) {
  RunPaths paths{input, parameters, model, info, treeFile, treeFileReal, {}, 0, {}, {}, {}};
  try {
    paths.memoryMB = memory_.empty() ? 0 : std::stoll(memory_);
  } catch (...) {
    platform::logCaught("reading the memory size; none is given");
  }
  paths.header.key = fs::path(parameters).stem().string();
  // The run protocol's files in the workbench's temp folder: the progress
  // it shows and the result line it prints.
  if (!temp_.empty()) {
    paths.statusFile = temp_ + "/qelRunExeStatusFile.txt";
    paths.resultFile = temp_ + "/runDllResult.txt";
    // A stop file the workbench made is honoured: the run ends when it goes.
    if (platform::pathExists(temp_ + "/qelRuNExeStopFile.txt")) paths.stopFile = temp_ + "/qelRuNExeStopFile.txt";
  }
  GrowSpec spec;
  const bool stored = readParameters(parameters, spec).empty();
  growthSeconds_ = growthCpuSeconds_ = -1;
  if (!setPar && platform::pathExists(info) && stored) {
    grow(paths, spec, "");
    finish();
    return true;
  }
  std::vector<std::string> names;
  std::vector<int> types;
  if (!sheetColumns(input, names, types)) {
    const std::string why = platform::frameText<platform::Frame::InputFileNotRead>(input);
    writeRunResult(paths, dslib::kResultInputRead, why);
    report(paths, why);
    finish();
    return false;
  }
  closeWindow();
  window_ = new TreeDeskWindow(names, spec);
  window_->accepted = [this, paths, parameters](const GrowSpec& s) {
    grow(paths, s, parameters);
    finish();
  };
  window_->cancelled = [this, treeFile, paths] {
    std::ofstream(treeFile + ".isCanceled", std::ios::binary) << "canceled";
    writeRunResult(paths, dslib::kResultCancel);
    finish();
  };
  // The window of the running step: in the middle of the screen, whole, and
  // kept above the workbench's windows (its progress window among them).
  window_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  platform::centreOnScreen(*window_);
  window_->show();
  window_->raise();
  window_->activateWindow();
  return true;
}

}  // namespace treebench
