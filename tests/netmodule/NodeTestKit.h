#pragma once
// Shared set-up of the workbench node object tests: the editor's window
// fixture with the workbench's property file, a message window that records
// its lines, tables made from CSV text by the script runner, and the file
// arrays the workbench hands to loadObject.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "netmodule/toolbox/NodeGlobals.h"
#include "netmodule/toolbox/modKBXUtil.h"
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

  std::string property_;
  cvmodule::NodeSystemInfo record_;
  std::shared_ptr<MessageWindow> window_;
};

}  // namespace nodetest
