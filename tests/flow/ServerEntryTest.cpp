// The entry of a shared file of the server into the current node, offscreen,
// in client/server mode against the loopback SOAP server: the entry node
// becomes the data node of the chosen file under its base name, its data
// copied on the server into the node's first output.
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <filesystem>
#include <functional>

#include "ClientFixture.h"
#include "FlowFixture.h"
#include "execution/Install.h"
#include "flow/FlowCommands.h"
#include "flow/PrjFlow.h"
#include "flow/UsrIcon.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"
#include "model/qelProject.h"
#include "platform/qt/Modal.h"
#include "system/ClientPackage.h"
#include "system/OpenPrjFlows.h"

using namespace clienttest;

namespace {

// Picks the named file in the shared-file dialog; `before` runs first.
class PickSharedFile {
 public:
  explicit PickSharedFile(std::string name, std::function<void()> before = {}) {
    previous_ = platform::setModalResponder([this, name, before](QDialog& d) {
      ++shown;
      if (before) before();
      if (auto* combo = d.findChild<QComboBox*>("Combo1")) combo->setCurrentText(QString::fromStdString(name));
      d.findChild<QPushButton*>("Command1")->click();
      return d.result();
    });
  }
  ~PickSharedFile() { platform::setModalResponder(previous_); }
  int shown = 0;

 private:
  platform::ModalResponder previous_;
};

class ServerEntryTest : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    // The client keeps the user's files at the system root.
    flowfixture::setUpPaths(initGS::systemRoot);
    execution::install();
    nodeServices().prtMessage = [this](const std::string& m) { messages.push_back(m); };
    connectAndEnter();
    fs::create_directories(serverRoot_ + "/CommonData");
    testsupport::writeFile(serverRoot_ + "/CommonData/sales.csv", "region,amount\r\neast,1.5\r\n");
    f = Module1::newPrjFlow();
    ASSERT_NE(f, nullptr);
    f->mnuPrjFlowNew();
    entry = flowfixture::addNode(*f, 8, "外部データ", 2000, 1500);
    f->loadIcon(*entry);
    f->setCurIcon(entry->key());
    messages.clear();  // the picture table has none for the entry kind
  }
  void TearDown() override {
    nodeServices().prtMessage = nullptr;
    for (PrjFlow* w : Module1::getOpenPrjFlows()) {
      w->closeWithOutSave = true;
      Module1::closePrjFlow(w);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    shell::setClientPackage(nullptr);
    ClientFixture::TearDown();
  }
  int nodeCount() {
    int n = 0;
    for (int k = 1; k <= f->getProject()->nNode(); ++k)
      if (qelNode* nd = f->getQelNode(k); nd && nd->isValid()) ++n;
    return n;
  }

  PrjFlow* f = nullptr;
  qelNode* entry = nullptr;
  std::vector<std::string> messages;
};

}  // namespace

TEST_F(ServerEntryTest, TheEntryNodeBecomesTheDataNodeOfTheChosenSharedFile) {
  // The server holds the project's work folder.
  fs::create_directories(clientFolder() + "/" + f->getWorkPath().substr(initGS::systemUserRoot.size() + 1));
  // The copy on the server is asked from the client path into the node's
  // first output.
  std::vector<std::string> copies;
  auto copy = nodeServices().srvCopyFile;
  nodeServices().srvCopyFile = [&](const std::string& from, const std::string& to) {
    copies.push_back(from + " > " + to);
    copy(from, to);
  };
  {
    PickSharedFile pick("sales");
    flowCommands().menuCommand(*f, "mnuEntryServerCommonFile", 0);
    EXPECT_EQ(pick.shown, 1);
  }
  nodeServices().srvCopyFile = copy;
  for (const auto& m : messages) EXPECT_EQ(m.find("を開けません"), std::string::npos) << m;
  EXPECT_EQ(nodeCount(), 1) << "no new node";
  EXPECT_EQ(entry->capType, 0);
  EXPECT_EQ(entry->captionN(), "sales");
  EXPECT_EQ(entry->name, "データ.sales");
  ASSERT_NE(f->icon(entry->key()), nullptr);
  EXPECT_EQ(f->icon(entry->key())->Caption().toStdString(), "sales");
  const std::string qdt = entry->myNodeQdtPathName(entry->myIoMatchInfo->getMyOutputName(1));
  ASSERT_NE(entry->getMyResult(1), nullptr);
  EXPECT_EQ(entry->getMyResult(1)->storedQdtPathName(), qdt);
  // The client keeps an empty file standing for the data on the server.
  EXPECT_TRUE(fs::is_regular_file(qdt));
  EXPECT_EQ(fs::file_size(qdt), 0u);
  EXPECT_EQ(copies, std::vector<std::string>{initGS::systemRoot + "/CommonData/sales.csv > " + qdt});
  // The shared file's data is in the node's first output on the server.
  const std::string onServer = clientFolder() + "/" + qdt.substr(initGS::systemUserRoot.size() + 1);
  EXPECT_EQ(testsupport::readFile(onServer), "region,amount\r\neast,1.5\r\n") << onServer;
}

TEST_F(ServerEntryTest, AFileGoneFromTheServerOrNoNodeToFill) {
  // Removed on the server after the list was shown: nothing changes.
  {
    PickSharedFile pick("sales", [&] { fs::remove(serverRoot_ + "/CommonData/sales.csv"); });
    flowCommands().menuCommand(*f, "mnuEntryServerCommonFile", 0);
    EXPECT_EQ(pick.shown, 1);
  }
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(entry->capType, 8);
  EXPECT_EQ(entry->captionN(), "外部データ");

  // No current node to fill: the client path cannot be opened.
  testsupport::writeFile(serverRoot_ + "/CommonData/sales.csv", "region\r\neast\r\n");
  f->setCurIcon(0);
  {
    PickSharedFile pick("sales");
    flowCommands().menuCommand(*f, "mnuEntryServerCommonFile", 0);
  }
  EXPECT_EQ(messages, std::vector<std::string>{initGS::systemRoot + "/CommonData/sales.csv" + "を開けません。"});
  EXPECT_EQ(entry->capType, 8);
  EXPECT_EQ(nodeCount(), 1);
}
