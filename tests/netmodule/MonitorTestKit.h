#pragma once
// Shared set-up of the monitor tests: a project of small networks made the
// active one, labelled states, table cells, and the commands the queue runs
// recorded by their description.
#include <QApplication>
#include <QObject>
#include <string>
#include <vector>

#include "bnengine/com/CPTable.h"
#include "bnengine/core/NetNode.h"
#include "netmodule/commands/clsPrjManager.h"
#include "netmodule/settings/clsProperty.h"
#include "tests/netmodule/WindowsTestKit.h"

namespace montest {

class MonitorFixture : public wintest::WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    system().AppMode(1000);
    connection_ = QObject::connect(&system(), &cvmodule::clsSystem::OnCommandStart,
                                   [this](const cvmodule::CommandPtr& cmd) { commands.push_back(cmd->Desc()); });
  }
  void TearDown() override {
    QObject::disconnect(connection_);
    WindowsFixture::TearDown();
  }

  // A project of the network made the active one.
  cvmodule::ProjectPtr openProject(const std::shared_ptr<cvapi::CNetwork>& net) {
    auto prj = std::make_shared<cvmodule::clsProject>();
    prj->Init(net);
    manager().AddProject(prj);
    manager().ActivePrj(prj);
    return prj;
  }

  // Adds a node whose states carry the labels.
  static cvmodule::NodePtr addNode(cvapi::CNetwork& net, const std::string& name,
                                   const std::vector<std::string>& labels) {
    std::shared_ptr<cvapi::CNode> n;
    EXPECT_EQ(net.AddNode(name, 0, 0, &n), cvapi::S_OK);
    int32_t count = 0;
    n->get_NumberOfStates(&count);
    for (int32_t i = count; i < static_cast<int32_t>(labels.size()); ++i) n->AddState("tmp" + std::to_string(i));
    for (size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(n->put_StateLabel(static_cast<int32_t>(i), labels[i]), cvapi::S_OK);
    return n;
  }

  static double cell(const cvmodule::NodePtr& n, int state, int config) {
    std::shared_ptr<cvapi::CCPTable> table;
    n->get_CPT(&table);
    double v = 0;
    table->get_Data(state, config, &v);
    return v;
  }
  // The unset mark (-1) of a cell not filled yet is no value a setter takes:
  // it is put into the engine's table as a fresh table holds it.
  static void setCell(const cvmodule::NodePtr& n, int state, int config, double value) {
    if (value == bn::ProbTable::kUnset) {
      n->engineNode()->table().cellAt(state, config) = value;
      return;
    }
    std::shared_ptr<cvapi::CCPTable> table;
    n->get_CPT(&table);
    EXPECT_EQ(table->put_Data(state, config, value), cvapi::S_OK);
  }

  static void setPrecision(const std::string& value) {
    cvmodule::modSingleton::getProperty().SetValue("num_prec", value, "misc");
  }

  // Shows the window and makes it the active one, so that focus moves.
  static void activate(QWidget* w) {
    w->show();
    w->activateWindow();
    QApplication::processEvents();
  }

  std::vector<std::string> commands;

 private:
  QMetaObject::Connection connection_;
};

}  // namespace montest
