#pragma once
// What the toolbox tests share: a scratch user root with its temp folder, a
// system record pointing at the built script runner, small engine networks,
// and a stand-in runner that keeps the script it is handed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bnengine/com/CPTable.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "netmodule/settings/ModuleHome.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "platform/MsgBox.h"
#include "tests/support/ScratchFiles.h"

namespace toolboxtest {

using testsupport::readFile;
using testsupport::writeFile;

inline std::string golden(const std::string& name) {
  return readFile(std::string(KBX_TEST_DATA_DIR) + "/netmodule/toolbox/" + name);
}

// The text of a failure raised by f ("" when none).
template <class F>
std::string failureOf(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

inline std::shared_ptr<cvapi::CNode> addNode(cvapi::CNetwork& net, const std::string& name,
                                             const std::vector<std::string>& states) {
  std::shared_ptr<cvapi::CNode> node;
  EXPECT_EQ(net.AddNode(name, 0, 32, &node), cvapi::S_OK);
  for (size_t i = 2; i < states.size(); ++i) node->AddState(states[i]);
  for (size_t i = 0; i < states.size(); ++i) node->put_StateLabel(static_cast<int32_t>(i), states[i]);
  return node;
}

inline std::shared_ptr<cvapi::CNetwork> newNetwork(const std::string& name = "net") {
  std::shared_ptr<cvapi::CNetwork> net;
  cvapi::makeObject(&net);
  net->put_Name(name);
  return net;
}

inline std::shared_ptr<cvapi::CCPTable> cptOf(cvapi::CNode& node) {
  std::shared_ptr<cvapi::CCPTable> cpt;
  node.get_CPT(&cpt);
  return cpt;
}

class Toolbox : public ::testing::Test {
 protected:
  // The module log goes to a scratch home.
  static void SetUpTestSuite() { cvmodule::setHomePath(testsupport::freshFolder("modulehome")); }
  void SetUp() override {
    root_ = testsupport::freshFolder("userroot");
    std::filesystem::create_directories(root_ + "/temp/ds");
    record_.systemUserRoot = root_;
    record_.systemRoot = KBX_BUILD_ROOT;
    record_.systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";
    record_.systemTemp = root_ + "/temp";
    record_.max_work_memory = 100000000;
  }

  // A stand-in runner in its own command folder: it copies the script to
  // "captured.edf", its arguments and folder to "captured.args", writes the
  // answer lines (when given) to the script's answer file, and exits with
  // `code` without writing a target.
  void useCapturingRunner(int code = 3, const std::string& answer = "") {
    const std::string cmd = root_ + "/fakecmd";
    std::filesystem::create_directories(cmd);
    writeFile(root_ + "/answer.txt", answer);
    writeFile(cmd + "/kbxScript", "#!/bin/sh\ncp \"$2\" '" + root_ + "/captured.edf'\nprintf '%s\\n' \"$1\" \"$2\" \"$3\" \"$PWD\" > '" +
                                      root_ + "/captured.args'\n" +
                                      (answer.empty() ? "" : "cp '" + root_ + "/answer.txt' \"$2.ans\"\n") +
                                      "exit " + std::to_string(code) + "\n");
    std::filesystem::permissions(cmd + "/kbxScript", std::filesystem::perms::owner_all);
    record_.systemCmd = cmd;
  }
  std::string captured() const { return readFile(root_ + "/captured.edf"); }

  // A table file made from CSV text by the runner.
  std::string makeTable(const std::string& name, const std::string& csv) {
    const std::string source = root_ + "/" + name + ".csv", target = root_ + "/" + name + ".qdt";
    writeFile(source, csv);
    cvmodule::modKBXUtil::convertTableFile(record_, source, target);
    return target;
  }

  std::string root_;
  cvmodule::NodeSystemInfo record_;
};

}  // namespace toolboxtest
