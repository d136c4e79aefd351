#pragma once
// A library run of the call record through the connected node-run server,
// as the progress window makes it: start, poll until it ends, copy the
// values back.  False when the run did not end within a minute.
#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <string>

#include "ScratchFiles.h"
#include "framework/DllCallRecord.h"
#include "framework/modDLL.h"
#include "platform/automation/Automation.h"
#include "system/Module1Outside.h"
#include "system/SystemPaths.h"

namespace testsupport {

// Runs go to the node-run server program of the build, with the folders of
// the build and the user root given.
inline void useBuiltServer(const std::string& userRoot) {
  automation::unregisterClass(Module1::dllRunNodeProgId());  // the program's own class
  automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
  initGS::systemUserRoot = userRoot;
  initGS::systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";
  initGS::systemIcon = std::string(KBX_BUILD_ROOT) + "/Icon";
  std::filesystem::create_directories(initGS::systemTemp + "/ds");
}

inline bool runThroughServer(DllCallRec& rec, const std::string&) {
  using automation::Variant;
  const automation::ObjectPtr& server = modDLL::dllRunNode;
  const std::string temp = initGS::systemTemp;
  std::error_code ec;
  std::filesystem::remove(temp + "/runDllResult.txt", ec);
  writeFile(temp + "/qelRuNExeStopFile.txt", "0\n");
  auto padded = [](auto v) {
    v.emplace_back();
    return automation::makeArray(v);
  };
  automation::Args args{Variant(rec.funName), Variant(rec.dllPath), Variant(rec.intLen), Variant(rec.dblLen),
                        Variant(rec.lngLen), Variant(rec.strArg1), Variant(rec.strArg2),
                        Variant(padded(rec.intArgs)), Variant(padded(rec.dblArgs)), Variant(padded(rec.lngArgs)),
                        Variant(int32_t{0}), Variant(temp + "/qelRunExeStatusFile.txt"),
                        Variant(temp + "/runDllResult.txt"), Variant(temp + "/qelRuNExeStopFile.txt")};
  automation::call(server, "startRuning", args);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (automation::call(server, "isRunning").toBool()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  automation::Args back{Variant(padded(rec.intArgs)), Variant(padded(rec.dblArgs)), Variant(padded(rec.lngArgs))};
  automation::call(server, "setResultValues", back);
  for (size_t i = 0; i < rec.intArgs.size(); ++i) rec.intArgs[i] = back[0].array().at(i).toInt();
  for (size_t i = 0; i < rec.lngArgs.size(); ++i) rec.lngArgs[i] = back[2].array().at(i).toLong();
  return true;
}

}  // namespace testsupport
