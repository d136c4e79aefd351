#pragma once
// Shared set-up of the editor's window tests: one offscreen application with
// its own instance-lock folder, a fresh module home per test with the system
// object initialised on it, message boxes and modal dialogs answered by the
// test, the module log recorded, and small networks and node files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bnengine/com/Network.h"
#include "bnengine/learning/LearningJob.h"
#include "netmodule/commands/clsPrjManager.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/options/AppHelpFile.h"
#include "netmodule/settings/ModuleHome.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/toolbox/NodeGlobals.h"
#include "platform/MsgBox.h"
#include "platform/qt/Modal.h"
#include "tests/bnengine/com/NetworkTestSupport.h"
#include "tests/support/ScratchFiles.h"

namespace wintest {

inline QApplication& app() {
  static int argc = 1;
  static char arg0[] = "netmodule_windows_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* a = [] {
    // The editor's instance lock of these tests is their own.
    const std::string config = testsupport::freshFolder("config");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    return new QApplication(argc, argv);
  }();
  return *a;
}

// Answers modal dialogs while it lives (rejecting them by default).
class Responder {
 public:
  explicit Responder(platform::ModalResponder r = [](QDialog&) { return int(QDialog::Rejected); })
      : previous_(platform::setModalResponder(std::move(r))) {}
  ~Responder() { platform::setModalResponder(previous_); }

 private:
  platform::ModalResponder previous_;
};

// The messages and levels the module log receives while it lives.
class LogLines {
 public:
  LogLines() {
    connection_ = QObject::connect(&cvmodule::modSingleton::getLogger(), &cvmodule::clsLogger::OnLogChange,
                                   [this](const QDateTime&, int level, const QString& m) {
                                     lines.push_back(m.toStdString());
                                     levels.push_back(level);
                                   });
  }
  ~LogLines() { QObject::disconnect(connection_); }
  bool has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  std::vector<std::string> lines;
  std::vector<int> levels;

 private:
  QMetaObject::Connection connection_;
};

class WindowsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = testsupport::freshFolder(std::string(info->test_suite_name()) + "_" + info->name());
    const std::string home = dir_ + "/home";
    ::setenv("CVPRO_HOME", home.c_str(), 1);
    system().Init("", dir_);
    cvmodule::modSingleton::getProperty().setPath(home + "/CVModule.ini");
    cvmodule::modSingleton::getLogger();
    bn::setLearningLibraryFolder(KBX_BUILD_ROOT);
    cvmodule::g_resultInvalid = false;
    cvmodule::g_isStructureFixed = false;
    cvmodule::g_sysInfo = {};
    cvmodule::appHelpFile() = "";
  }
  void TearDown() override {
    bn::setLearningLibraryFolder({});
    cvmodule::g_isStructureFixed = false;
  }

  static cvmodule::clsSystem& system() { return cvmodule::modSingleton::getSystem(); }
  static cvmodule::clsPrjManager& manager() { return *system().PrjManager(); }

  // A network of two-state nodes and links, saved to dir_/file.
  std::string saveNetwork(const std::string& file, const std::string& name, const std::vector<std::string>& nodes,
                          const std::vector<std::pair<std::string, std::string>>& links) {
    auto net = cvapi::test::newNetwork(name);
    for (const std::string& n : nodes) {
      std::shared_ptr<cvapi::CNode> added;
      net->AddNode(n, 0, 0, &added);
    }
    for (const auto& [from, to] : links)
      EXPECT_EQ(net->ConnectNodes(cvapi::test::node(*net, from), cvapi::test::node(*net, to)), cvapi::S_OK);
    const std::string path = dir_ + "/" + file;
    EXPECT_EQ(net->SaveToFile(0, automation::Variant(path)), cvapi::S_OK);
    return path;
  }

  // Links from -> to on the project's network through the engine, which
  // makes no cycle test (the module's windows and commands do).
  static void closeCycle(const cvmodule::ProjectPtr& prj, const std::string& from, const std::string& to) {
    const auto net = prj->Network();
    EXPECT_EQ(net->ConnectNodes(cvapi::test::node(*net, from), cvapi::test::node(*net, to)), cvapi::S_OK);
  }

  // The workbench's property file pointing at the built script runner.
  std::string writePropertyFile() {
    const std::string root = dir_ + "/userroot";
    std::filesystem::create_directories(root + "/temp/ds");
    const std::string path = dir_ + "/systemInformationsForActiveX.txt";
    const std::vector<std::string> lines = {
        "==systemRoot==", KBX_BUILD_ROOT, "==systemUserRoot==", root, "==systemCmd==",
        std::string(KBX_BUILD_ROOT) + "/Cmd", "==systemIcon==", std::string(KBX_BUILD_ROOT) + "/icon",
        "==systemTemp==", root + "/temp", "==systemDummyData==", "", "==max_work_memory==", "100000000",
        "==number_prt_format==", "#,##0.00"};
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    testsupport::writeFile(path, text);
    return path;
  }

  std::string dir_;
};

}  // namespace wintest
