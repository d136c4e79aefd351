#pragma once
// The client module against the loopback SOAP server: a system root with the
// two service files, a user root, a server root folder, the client/server
// package selected by the package-type file of this test program's folder,
// and the server entered.
#include <QApplication>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PackageMode.h"
#include "ScratchFiles.h"
#include "execution/modClient.h"
#include "loopback/LoopbackAttachment.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "system/Module2.h"
#include "system/SystemPaths.h"

namespace clienttest {

namespace fs = std::filesystem;

inline void ensureApp() {
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char arg0[] = "client_module_tests";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
}

inline void setClientServer(bool on) { testsupport::setClientServerPackage(on); }

// The operations the loopback server saw, in order.
inline std::vector<std::string> serverCalls() {
  std::vector<std::string> names;
  const auto calls = automation::call(modClient::mSoapClient, "loopbackCalls");
  for (const auto& v : calls.array().items) names.push_back(v.toString());
  return names;
}

inline void fault(const std::string& operation, const std::string& mode) {
  automation::call(modClient::mSoapClient, "loopbackFault", {automation::Variant(operation), automation::Variant(mode)});
}

class ClientFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApp();
    work_ = testsupport::freshFolder("client");
    initGS::systemRoot = work_ + "/sys";
    initGS::systemUserRoot = initGS::systemRoot + "/Users/default";
    initGS::systemTemp = initGS::systemUserRoot + "/temp";
    fs::create_directories(initGS::systemTemp);
    testsupport::writeFile(initGS::systemRoot + "/kbxSrv.WSDL", "<definitions/>");
    testsupport::writeFile(initGS::systemRoot + "/kbxSrvClient.wsml", "<servers/>");
    serverRoot_ = fs::weakly_canonical(work_ + "/server").string();
    testsupport::writeFile(work_ + "/all.reg", std::string("MSSOAP.SoapClient30=") + KBX_LOOPBACK_SERVER + "\n");
    automation::setRegistrationFolder(work_);
    automation::registerClass("MSSOAP.FileAttachment30", [] { return std::make_shared<loopback::Attachment>(); });
    setClientServer(true);
    modClient::myProcId = 0;
    modClient::srvClientDir.clear();
    modClient::srvRootDir.clear();
  }

  void TearDown() override {
    modClient::mSoapClient.reset();
    automation::unregisterClass("MSSOAP.FileAttachment30");
    automation::setRegistrationFolder("");
    setClientServer(false);
  }

  // Creates the SOAP client on the loopback server and points it at the
  // server root; the entry is left to the caller.
  void connect() {
    ASSERT_TRUE(modClient::createSoapClient());
    automation::call(modClient::mSoapClient, "loopbackSetUp", {automation::Variant(serverRoot_)});
  }

  void connectAndEnter() {
    connect();
    ASSERT_TRUE(modClient::enterServer("IP.127.0.0.1", 512));
  }

  std::string user(const std::string& rel) const { return initGS::systemUserRoot + "/" + rel; }
  std::string clientFolder() const { return serverRoot_ + "/clients/IP.127.0.0.1"; }

  std::string work_;
  std::string serverRoot_;
};

}  // namespace clienttest
