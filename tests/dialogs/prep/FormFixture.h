#pragma once
// The dialogs offscreen, bound to an input table of a node-run server
// double (100 rows: id integer, name string, sales real, region string,
// score real); runs go through the progress window, the double and the real
// plug-ins of the command folder.
#include <cstdlib>
#include <memory>
#include <string>

#include "PlugRunDouble.h"
#include "PluginHarness.h"
#include "PrepTestSupport.h"
#include "dslib/TestRoot.h"
#include "model/DataFormatLink.h"
#include "model/NodeServices.h"
#include "model/NodeIOData.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "platform/MsgBox.h"
#include "platform/ProgramFolders.h"
#include "tests/support/AppWindow.h"

namespace preptest {

class FormFixture : public PrepFixture {
 protected:
  void SetUp() override {
    testsupport::ensureAppWithMainWindow();
    PrepFixture::SetUp();
    initGS::systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";
    serverGlobals::systemTemp = initGS::systemTemp;
    serverGlobals::isStandAlone = true;
    serverGlobals::isCalledByBatch = false;
    server = PlugRunDouble::install();
    handle = addSalesSheet();
    input.setDataSheetP(handle);
    infoPath = root + "/qelNode3.out.ifo";
  }
  void TearDown() override {
    PlugRunDouble::uninstall();
    PrepFixture::TearDown();
  }

  // The input table in the double's store (a run takes its input over).
  int32_t addSalesSheet() {
    plugintest::Rows rows;
    for (int i = 0; i < 100; ++i)
      rows.push_back({std::to_string(i), "n" + std::to_string(i % 7), std::to_string(i * 1.5), i % 2 ? "east" : "west",
                      "0.5"});
    return server->addSheet(plugintest::makeSheet({"id", "name", "sales", "region", "score"}, {2, 1, 3, 1, 3}, rows));
  }

  std::shared_ptr<PlugRunDouble> server;
  int32_t handle = 0;
  NodeIOData input;
  std::string infoPath;
  platform::ScriptedMsgBox boxes;
};

// For the dialogs whose runs go through the script engine of the command
// folder: the node's forgetting of its result is counted.
class ScriptFormFixture : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    // The workbench hands its command folder to the node-run server.
    platform::setProgramFolders(dslibtest::rootDir(), initGS::systemCmd);
    forgotten = 0;
    nodeServices().forgetResult = [this](qelNode&, bool, bool) { ++forgotten; };
  }
  void TearDown() override {
    nodeServices().forgetResult = nullptr;
    FormFixture::TearDown();
  }
  int forgotten = 0;
};

}  // namespace preptest
