#pragma once
// Shared set-up of the workbench node object tests: the editor's window
// fixture with the workbench's property file, a message window that records
// its lines, tables made from CSV text by the script runner, and the file
// arrays the workbench hands to loadObject.
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "netmodule/nodes/EditorNodeObject.h"
#include "netmodule/toolbox/NodeGlobals.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "netmodule/windows/clsCVProApp.h"
#include "platform/Process.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"
#include "tests/netmodule/WindowsTestKit.h"

namespace nodetest {

using automation::Args;
using automation::Variant;

// The workbench's message window: keeps every prtMessage line.
class MessageWindow : public automation::Dispatch {
 public:
  MessageWindow() {
    method("prtMessage", [this](Args& a) {
      lines.push_back(a[0].toString());
      return Variant();
    });
  }
  std::vector<std::string> lines;
};

inline Variant files(const std::vector<std::string>& paths) { return Variant(automation::makeArray(paths)); }

class NodeFixture : public wintest::WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    property_ = writePropertyFile();
    ASSERT_TRUE(cvmodule::modKBXUtil::readNodePropertyFile(property_, record_));
    window_ = std::make_shared<MessageWindow>();
    cvmodule::g_hostMsgWindow() = window_;
    cvmodule::g_rangeTable.clear();
  }
  void TearDown() override {
    cvmodule::g_hostMsgWindow() = nullptr;
    cvmodule::g_infoReader = nullptr;
    cvmodule::g_rangeTable.clear();
    WindowsFixture::TearDown();
  }

  // The table "<path without extension>.qdt" made from the CSV text.
  std::string makeTable(const std::string& csvPath, const std::string& csv) {
    std::filesystem::create_directories(std::filesystem::path(csvPath).parent_path());
    testsupport::writeFile(csvPath, csv);
    std::string target = csvPath.substr(0, csvPath.rfind('.')) + ".qdt";
    cvmodule::modKBXUtil::convertTableFile(record_, csvPath, target);
    return target;
  }
  // The CSV text of a table file.
  std::string tableText(const std::string& qdt) {
    const std::string csv = qdt + ".back.csv";
    cvmodule::modKBXUtil::convertTableFile(record_, qdt, csv);
    return testsupport::readFile(csv);
  }
  const std::vector<std::string>& lines() const { return window_->lines; }
  // Closes the editor the node opened, its projects taken as saved.
  void closeEditor(netnodes::EditorNodeObject* node) {
    if (!node || !node->app() || !node->app()->mainForm()) return;
    for (const cvmodule::ProjectPtr& prj : manager().Projects()) prj->IsModified(false);
    platform::ScriptedMsgBox yes;
    node->app()->ExitApp();
  }

  std::string property_;
  cvmodule::NodeSystemInfo record_;
  std::shared_ptr<MessageWindow> window_;
};

// Node objects created by ProgID, each served by a CVModule process of the
// build.
class NodeServerFixture : public NodeFixture {
 protected:
  void SetUp() override {
    NodeFixture::SetUp();
    automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
  }
  void TearDown() override {
    automation::setRegistrationFolder("");
    NodeFixture::TearDown();
  }
  // Calls disconnection, waits for the serving process to end and releases
  // the node.
  static void disconnect(automation::ObjectPtr& node) {
    const long pid = automation::serverProcessId(node);
    EXPECT_TRUE(automation::tryCall(node, "disconnection"));
    for (int i = 0; i < 500 && platform::process::isRunning(pid); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(platform::process::isRunning(pid));
    node.reset();
  }
};

}  // namespace nodetest
