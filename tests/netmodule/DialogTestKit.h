#pragma once
// Shared set-up of the property and link dialog tests: an active project of
// a small network, dialogs answered by pressing their buttons, and the
// message boxes they raise recorded.
#include <QApplication>
#include <QPushButton>

#include "netmodule/commands/clsPrjManager.h"
#include "platform/MsgBox.h"
#include "tests/netmodule/WindowsTestKit.h"

namespace dlgtest {

class DialogFixture : public wintest::WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    system().AppMode(1000);
  }

  // A network of the nodes and links made the active project.
  cvmodule::ProjectPtr openProject(const std::string& name, const std::vector<std::string>& nodes,
                                   const std::vector<std::pair<std::string, std::string>>& links = {}) {
    auto net = cvapi::test::newNetwork(name);
    for (const std::string& n : nodes) {
      std::shared_ptr<cvapi::CNode> added;
      EXPECT_EQ(net->AddNode(n, 0, 0, &added), cvapi::S_OK);
    }
    for (const auto& [from, to] : links)
      EXPECT_EQ(net->ConnectNodes(cvapi::test::node(*net, from), cvapi::test::node(*net, to)), cvapi::S_OK);
    auto prj = std::make_shared<cvmodule::clsProject>();
    prj->Init(net);
    manager().AddProject(prj);
    manager().ActivePrj(prj);
    return prj;
  }

  // Presses a button of the dialog by its form name.
  static void press(QWidget& dialog, const char* button) {
    auto* b = dialog.findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    b->click();
  }

  // The texts of the message boxes shown, each expected with the
  // exclamation icon.
  static std::vector<std::string> exclamations(const platform::ScriptedMsgBox& boxes) {
    std::vector<std::string> texts;
    for (const auto& box : boxes.shown()) {
      EXPECT_EQ(box.style & 0x70, platform::vbExclamation) << box.text;
      texts.push_back(box.text);
    }
    return texts;
  }
};

}  // namespace dlgtest
