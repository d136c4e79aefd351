#pragma once
// Test support for the model node in-process: the scratch folders and
// property file of the node-server tests, a private copy of the product's bin
// folder as "<system root>/bin", the real node-run server, the program-wide
// values a node-server program sets from them, a message window that keeps
// every line, and scripted message boxes.
#include <QApplication>

#include "tests/nodeservers/zelto/ZeltoFixture.h"
#include "MessageWindow.h"
#include "NodeRunTestKit.h"
#include "ProductKit.h"
#include "system/ZeltoCommon.h"
#include "framework/FrameworkStart.h"
#include "framework/ServerObjects.h"
#include "framework/modDLL.h"
#include "nodeservers/zelto/ZeltoStart.h"
#include "platform/MsgBox.h"

namespace zeltosbmtest {

inline QApplication& app() {
  static int argc = 1;
  static char arg0[] = "zeltosbm_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

struct SbmEnv {
  QApplication& application = app();
  zeltotest::Folders dirs;
  kbxtest::NodeRunTestKit kit;
  std::string bin, models;
  std::shared_ptr<MessageWindow> window = std::make_shared<MessageWindow>();
  platform::ScriptedMsgBox boxes;

  explicit SbmEnv(const std::string& name)
      : dirs(name), kit(dirs.root + "/noderun"), bin(privateBin(dirs.sysRoot)), models(dirs.root + "/models") {
    fs::create_directories(models);
    FrameworkStart::readPropertyFile(dirs.propertyFile);
    zelto::handSettingsToWorkbenchRoutines();
    modDLL::dllRunNode = kit.server();
    serverGlobals::msgWindow = window;
    ZeltoCommon::resetForTest();
  }
  ~SbmEnv() {
    serverGlobals::msgWindow.reset();
    modDLL::dllRunNode.reset();
  }

  std::string work() const { return dirs.temp + "/Zelto"; }
  // A model file of the models folder.
  std::string writeModel(const std::string& file, const std::string& text) const {
    testsupport::writeFile(models + "/" + file, text);
    return models + "/" + file;
  }
  // The folders left in the Zelto work folder (result and collection folders).
  std::vector<std::string> foldersLeft() const {
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(work()))
      if (e.is_directory()) left.push_back(e.path().string());
    return left;
  }
};

}  // namespace zeltosbmtest
