#pragma once
// Shared pieces of the command, system and project tests: a Qt application
// for event processing, a scratch module home with its log, small networks,
// and a test command.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "netmodule/commands/clsICommand.h"
#include "netmodule/commands/clsProject.h"
#include "netmodule/settings/ModuleHome.h"
#include "netmodule/settings/clsLogger.h"
#include "tests/bnengine/com/NetworkTestSupport.h"
#include "tests/support/ScratchFiles.h"

namespace cmdtest {

// The one application of the test program, made on first use, with the
// module's home (and so its settings and log) in a scratch folder.
inline QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "netmodule_command_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* instance = [] {
    const std::string home = testsupport::freshFolder("modulehome");
    ::setenv("CVPRO_HOME", home.c_str(), 1);
    cvmodule::setHomePath(home);
    cvmodule::modSingleton::getLogger();
    return new QCoreApplication(argc, argv);
  }();
  return *instance;
}

// The messages the module log receives while the object lives.
class LogCapture {
 public:
  LogCapture() {
    app();
    connection_ = QObject::connect(&cvmodule::modSingleton::getLogger(), &cvmodule::clsLogger::OnLogChange,
                                   [this](const QDateTime&, int, const QString& m) {
                                     lines.push_back(m.toStdString());
                                   });
  }
  ~LogCapture() { QObject::disconnect(connection_); }
  std::vector<std::string> lines;

 private:
  QMetaObject::Connection connection_;
};

// A network named name with two-state nodes and links given as name pairs,
// made in that order.
inline std::shared_ptr<cvapi::CNetwork> makeNetwork(const std::string& name, const std::vector<std::string>& nodes,
                                                    const std::vector<std::pair<std::string, std::string>>& links) {
  auto net = cvapi::test::newNetwork(name);
  for (const std::string& n : nodes) {
    std::shared_ptr<cvapi::CNode> added;
    net->AddNode(n, 0, 0, &added);
  }
  for (const auto& [from, to] : links)
    EXPECT_EQ(net->ConnectNodes(cvapi::test::node(*net, from), cvapi::test::node(*net, to)), cvapi::S_OK)
        << from << " -> " << to;
  return net;
}

inline std::string nameOf(const cvmodule::NodePtr& n) {
  std::string name;
  if (n) n->get_Name(&name);
  return name;
}

// Every signal of a project, as "signal(arguments)".
inline void recordProject(cvmodule::clsProject& p, std::vector<std::string>& out) {
  auto one = [&out](const char* s) { return [&out, s](const cvmodule::NodePtr& n) { out.push_back(std::string(s) + "(" + nameOf(n) + ")"); }; };
  auto two = [&out](const char* s) {
    return [&out, s](const cvmodule::NodePtr& a, const cvmodule::NodePtr& b) {
      out.push_back(std::string(s) + "(" + nameOf(a) + "," + nameOf(b) + ")");
    };
  };
  auto names = [&out](const char* s) {
    return [&out, s](const std::string& a, const std::string& b) { out.push_back(std::string(s) + "(" + a + "," + b + ")"); };
  };
  QObject::connect(&p, &cvmodule::clsProject::OnRename, names("OnRename"));
  QObject::connect(&p, &cvmodule::clsProject::OnAddNode, one("OnAddNode"));
  QObject::connect(&p, &cvmodule::clsProject::OnRemoveNode, one("OnRemoveNode"));
  QObject::connect(&p, &cvmodule::clsProject::OnConnectNodes, two("OnConnectNodes"));
  QObject::connect(&p, &cvmodule::clsProject::OnDisconnectNodes, two("OnDisconnectNodes"));
  QObject::connect(&p, &cvmodule::clsProject::OnRenameNode, names("OnRenameNode"));
  QObject::connect(&p, &cvmodule::clsProject::OnUpdateNodeState, one("OnUpdateNodeState"));
  QObject::connect(&p, &cvmodule::clsProject::OnUpdateNodePos, [&out] { out.push_back("OnUpdateNodePos()"); });
  QObject::connect(&p, &cvmodule::clsProject::OnUpdateNodeProperty, one("OnUpdateNodeProperty"));
  QObject::connect(&p, &cvmodule::clsProject::OnSetCPTValue, one("OnSetCPTValue"));
  QObject::connect(&p, &cvmodule::clsProject::OnSetEvidence, one("OnSetEvidence"));
  QObject::connect(&p, &cvmodule::clsProject::OnUpdateProperty, [&out] { out.push_back("OnUpdateProperty()"); });
  QObject::connect(&p, &cvmodule::clsProject::OnInference, [&out] { out.push_back("OnInference()"); });
}

// A command whose work is a function; it writes the start line, does the
// work, and writes the end line with its keyword, as every command does.
class TestCommand : public cvmodule::clsCommand {
 public:
  TestCommand(std::vector<std::string> descParts, std::function<void()> work = {})
      : parts_(std::move(descParts)), work_(std::move(work)) {}
  std::string Name() override { return "Test"; }
  std::string Desc() override { return cvmodule::commandDesc(parts_); }
  void Run() override {
    writeStartLine();
    ++runs;
    if (work_) work_();
    writeEndLine(parts_.front());
  }
  void Quit() override {
    ++quits;
    if (onQuit) onQuit();
  }
  int runs = 0;
  int quits = 0;
  std::function<void()> onQuit;

 private:
  std::vector<std::string> parts_;
  std::function<void()> work_;
};

}  // namespace cmdtest
