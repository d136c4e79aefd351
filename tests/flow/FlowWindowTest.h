#pragma once
// A fixture for the tests of flow windows: the one application object of the
// program, system paths under a folder named after the test, message lines
// collected, and every flow window closed without saving at the end.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "flow/PrjFlow.h"
#include "model/CapType.h"
#include "model/NodeServices.h"
#include "system/OpenPrjFlows.h"
#include "system/ShellHooks.h"

// Made on first use and left to the end of the process (widgets of the
// tests may outlive a static application object).
inline QApplication& flowTestApp() {
  static int argc = 1;
  static char name[] = "flow_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

class FlowWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    flowTestApp();
    namespace fs = std::filesystem;
    root = (fs::current_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name()).string();
    fs::remove_all(root);
    flowfixture::setUpPaths(root);
    nodeServices().prtMessage = [this](const std::string& m) { messages.push_back(m); };
    shellHooks::hooks().prtMessage = [this](const std::string& m) { messages.push_back(m); };
  }
  void TearDown() override {
    for (PrjFlow* f : Module1::getOpenPrjFlows()) {
      f->closeWithOutSave = true;
      Module1::closePrjFlow(f);
    }
    QApplication::processEvents();
    nodeServices().prtMessage = nullptr;
    nodeServices().activeEditProjectFlow = nullptr;
    shellHooks::hooks().prtMessage = nullptr;
  }
  // A new empty project in a new flow window, with filter nodes "N1" ..
  // captioned by key, each with its icon.
  PrjFlow* newFlow(int nodes = 0) {
    PrjFlow* f = Module1::newPrjFlow();
    f->mnuPrjFlowNew();
    for (int k = 1; k <= nodes; ++k)
      f->loadIcon(*flowfixture::addNode(*f, nodekind::Filtering, "N" + std::to_string(k), 1000.0f * k, 600));
    return f;
  }

  std::string root;
  std::vector<std::string> messages;
};
