/*
 * Checks how start-up values reach the framework's shared state, by three routes: a property file,
 * setters called by member name through the automation layer, and the workbench's own link call.
 * In each case the test gives values on one side and reads them back from serverGlobals or modDLL.
 * Those are process-wide, so the message window, the batch flag, the server title and the node
 * server are put back at the end of the tests that change them. The folders and the memory size
 * keep their last values.
 */
#include "framework/FrameworkStart.h"

#include "ExtRunSupport.h"
#include "framework/MatrixData.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/modDLL.h"
#include "platform/automation/Automation.h"
#include "commonui/FrameworkLink.h"
#include "commonui/MessageWindowObject.h"
#include "system/StartUpState.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"

using namespace extrun;
using automation::Args;
using automation::Variant;

namespace {
// Adds nothing to its base; the tests make their start object from it and hand it on as a plain
// automation object.
class TestStart : public FrameworkStart {};
}  // namespace

TEST(FrameworkStart, PropertyFileFillsTheFoldersAndMakesUserRootAndTemp) {
  const std::string dir = freshFolder("frameworkstart");
  // A key stands between double equal signs on one line and its value on the next. The unknown key
  // with its value x must be passed over without shifting the pairs after it.
  writeFile(dir + "/props.txt",
            "==systemRoot==\r\n" + dir + "\r\n==systemUserRoot==\r\n" + dir +
                "\\user\r\n==unknown==\r\nx\r\n==systemCmd==\r\n" + dir +
                "/Cmd\r\n==systemTemp==\r\n" + dir + "/user/temp\r\n==max_work_memory==\r\n" +
                "2500000\r\n==number_prt_format==\r\n%.6f\r\n");
  ASSERT_TRUE(FrameworkStart::readPropertyFile(dir + "/props.txt"));
  EXPECT_EQ(serverGlobals::systemRoot, dir);
  // The file gives this folder with a backslash; it is kept with a forward slash.
  EXPECT_EQ(serverGlobals::systemUserRoot, dir + "/user");
  EXPECT_EQ(serverGlobals::systemCmd, dir + "/Cmd");
  EXPECT_EQ(serverGlobals::systemTemp, dir + "/user/temp");
  EXPECT_EQ(serverGlobals::maxWorkMemory, 2500000);
  // Reading the file also makes folders: the text names only user/temp, and the test creates
  // nothing below it.
  EXPECT_TRUE(exists(dir + "/user/temp/Zelto"));
  EXPECT_FALSE(FrameworkStart::readPropertyFile(dir + "/missing.txt"));
}

TEST(FrameworkStart, SettersFeedTheFramework) {
  automation::ObjectPtr start = std::make_shared<TestStart>();
  auto window = std::make_shared<automation::Dispatch>();
  auto server = std::make_shared<automation::Dispatch>();
  automation::call(start, "setMsgWindow", Args{Variant(automation::ObjectPtr(window))});
  automation::call(start, "setIsStandAlone", Args{Variant(false)});
  // One call fills two globals: the flag goes to isCalledByBatch and the text to
  // nodeRunServerTitle.
  automation::call(start, "setIsCalledByBatch", Args{Variant(true), Variant("KBX-DLL Run 2")});
  automation::call(start, "setHostInfo", Args{Variant("host"), Variant("10.0.0.1")});
  automation::put(start, "dllRunNode", Variant(automation::ObjectPtr(server)));
  EXPECT_EQ(serverGlobals::msgWindow, window);
  EXPECT_FALSE(serverGlobals::isStandAlone);
  EXPECT_TRUE(serverGlobals::isCalledByBatch);
  EXPECT_EQ(serverGlobals::nodeRunServerTitle, "KBX-DLL Run 2");
  EXPECT_EQ(serverGlobals::hostAddress, "10.0.0.1");
  EXPECT_EQ(modDLL::dllRunNode, server);

  // Later tests in the same process see these values, so each goes back to what a stand-alone
  // start expects.
  serverGlobals::msgWindow.reset();
  serverGlobals::isStandAlone = true;
  serverGlobals::isCalledByBatch = false;
  serverGlobals::nodeRunServerTitle = "KBX-DLL Run";
  modDLL::dllRunNode.reset();
}

TEST(FrameworkStart, ANodeServerTellsOfAMissingTableInItsMessageWindow) {
  class Window : public automation::Dispatch {
   public:
    std::vector<std::string> lines;
    Window() {
      method("prtMessage", [this](Args& a) {
        lines.push_back(a[0].toString());
        return Variant();
      });
    }
  };
  automation::ObjectPtr start = std::make_shared<TestStart>();
  auto window = std::make_shared<Window>();
  automation::call(start, "setMsgWindow", Args{Variant(automation::ObjectPtr(window))});
  const std::string missing = freshFolder("frameworkstart-table") + "/none.csv";
  MatrixData table;
  // The test gives the start object a window and sets no printer on the table, yet the table's
  // message must arrive there.
  EXPECT_FALSE(table.initFromCsvFile(missing));
  EXPECT_EQ(window->lines, std::vector<std::string>{"ファイル " + missing + " が存在しません。"});
  // The printer is shared by all tables and would outlive this test's window.
  MatrixData::messagePrinter() = nullptr;
  serverGlobals::msgWindow.reset();
}

TEST(FrameworkLink, TheWorkbenchHandsItsValuesToTheFramework) {
  initGS::systemTemp = "/u/temp";
  initGS::systemCmd = "/r/Cmd";
  initGS::systemUserRoot = "/u";
  Module1::maxWorkMemory = 640;
  Module1::nodeRunServerTitle = "KBX-DLL Run 7";
  // The link copies what the workbench holds at the time of the call, so the values above have to
  // be set first.
  Module1::linkFramework();
  EXPECT_EQ(serverGlobals::systemTemp, "/u/temp");
  EXPECT_EQ(serverGlobals::systemCmd, "/r/Cmd");
  EXPECT_EQ(serverGlobals::systemUserRoot, "/u");
  EXPECT_EQ(serverGlobals::maxWorkMemory, 640);
  EXPECT_EQ(serverGlobals::nodeRunServerTitle, "KBX-DLL Run 7");
  EXPECT_EQ(serverGlobals::msgWindow, Module1::msgWindowObject());
  EXPECT_TRUE(serverGlobals::isStandAlone);
  serverGlobals::msgWindow.reset();
  serverGlobals::nodeRunServerTitle = "KBX-DLL Run";
  Module1::nodeRunServerTitle = "KBX-DLL Run";
}
