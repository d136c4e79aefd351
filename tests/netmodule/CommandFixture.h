#pragma once
// A fixture for the command classes: the program-wide system object made
// anew, projects opened in its manager, the module log and the project
// signals recorded as text.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "netmodule/commands/clsPrjManager.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/settings/modCVError.h"
#include "tests/netmodule/CommandTestSupport.h"

namespace cmdtest {

// The application error a call raised, if any.
inline std::optional<cvmodule::AppError> appErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const cvmodule::AppError& e) {
    return e;
  }
  return std::nullopt;
}

class CommandFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    system().Init("", "");
  }
  static cvmodule::clsSystem& system() { return cvmodule::modSingleton::getSystem(); }
  static cvmodule::clsPrjManager& manager() { return *system().PrjManager(); }

  // Opens a project on the network and records its signals in events.
  cvmodule::ProjectPtr open(const cvmodule::NetworkPtr& net) {
    auto prj = std::make_shared<cvmodule::clsProject>();
    prj->Init(net);
    manager().AddProject(prj);
    record(*prj);
    return prj;
  }
  cvmodule::ProjectPtr open(const std::string& name, const std::vector<std::string>& nodes,
                            const std::vector<std::pair<std::string, std::string>>& links) {
    return open(makeNetwork(name, nodes, links));
  }
  cvmodule::ProjectPtr openAsia(const std::string& name) {
    auto net = cvapi::test::loadNetwork(KBX_TEST_DATA_DIR "/bn/asia.xml");
    net->put_Name(name);
    return open(net);
  }

  // Runs the command through the queue; the queue's failure, if any.
  std::optional<cvmodule::AppError> run(const cvmodule::CommandPtr& cmd) {
    return appErrorOf([&] { system().AddCommand(cmd); });
  }

  void record(cvmodule::clsProject& p) { recordProject(p, events); }

  LogCapture log;
  std::vector<std::string> events;
};

}  // namespace cmdtest
