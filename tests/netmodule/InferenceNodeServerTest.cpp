// The inference node as the workbench drives it: created by ProgID in a
// CVModule process and called late-bound, member by member, until its
// disconnection ends that process.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <map>
#include <signal.h>
#include <sstream>

#include "model/InfoReaderAutomation.h"
#include "platform/Process.h"
#include "platform/automation/Automation.h"
#include "tests/netmodule/NodeTestKit.h"

using automation::Args;
using automation::Variant;
using nodetest::files;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
  return cells;
}

// The rows of a CSV text as column name -> cell.
std::vector<std::map<std::string, std::string>> rowsOf(const std::string& csv) {
  std::vector<std::string> lines;
  std::stringstream in(csv);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  std::vector<std::map<std::string, std::string>> rows;
  if (lines.empty()) return rows;
  const auto header = split(lines[0]);
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto cells = split(lines[i]);
    std::map<std::string, std::string> row;
    for (size_t j = 0; j < header.size() && j < cells.size(); ++j) row[header[j]] = cells[j];
    rows.push_back(row);
  }
  return rows;
}

class InferenceNodeServer : public nodetest::NodeServerFixture {
 protected:
  // The node's info file with that sampling parameter ("Sample,<n>" or
  // "Precision,<n>").
  std::string writeInfo(const std::string& param) {
    const std::string info = dir_ + "/inference.ifo";
    testsupport::writeFile(info,
                           "##ベイジアンネット推論\r\nfunction=CVModule.clsKBXIInference\r\nkey=1\r\n"
                           "icon_name=ベイジアンネット推論\r\nmemo=ベイジアンネット推論\r\nStartType=inference\r\n"
                           "algo=Modified Systematic Sampling Method\r\nparam=" + param + "\r\nhidden=\r\n");
    return info;
  }
  // loadObject of the node on "result.mod" and the table, with MAP and
  // Belief beside them.
  bool load(const automation::ObjectPtr& node, const std::string& table, const std::string& info) {
    const auto loaded = automation::tryCall(
        node, "loadObject",
        {Variant(property_), Variant(int32_t{2}), files({dir_ + "/result.qdt", table}),
         Variant(automation::makeArray(std::vector<int32_t>{0, 0})), Variant(int32_t{2}),
         files({dir_ + "/MAP.qdt", dir_ + "/Belief.qdt"}), Variant(automation::makeArray(std::vector<int32_t>{0, 0})),
         Variant(info)});
    return loaded && loaded->toBool();
  }
};

TEST_F(InferenceNodeServer, TheWorkbenchRunsTheNodeOnAsiaAndEndsTheProcess) {
  // The evidence cases of the reference file, one row each; "NULL" where a
  // node has no evidence.
  QFile json(QStringLiteral(KBX_TEST_DATA_DIR "/bn/asia.exact.json"));
  ASSERT_TRUE(json.open(QIODevice::ReadOnly));
  const QJsonArray cases = QJsonDocument::fromJson(json.readAll()).object()["cases"].toArray();
  const std::vector<std::string> columns = {"xray", "dysp", "either"};
  std::string csv = "xray,dysp,either\r\n";
  for (const auto& c : cases) {
    const QJsonObject evidence = c.toObject()["evidence"].toObject();
    for (size_t j = 0; j < columns.size(); ++j) {
      const QString name = QString::fromStdString(columns[j]);
      csv += (j ? "," : "") + (evidence.contains(name) ? evidence[name].toString().toStdString() : "NULL");
    }
    csv += "\r\n";
  }
  ASSERT_EQ(cases.size(), 3);
  fs::copy_file(KBX_TEST_DATA_DIR "/bn/asia.xml", dir_ + "/result.mod");
  const std::string table = makeTable(dir_ + "/cases.csv", csv);
  const std::string info = writeInfo("Sample,100000");

  automation::ObjectPtr node = automation::createObjectOrThrow("CVModule.clsKBXIInference");
  ASSERT_GT(automation::serverProcessId(node), 0);
  auto window = std::make_shared<nodetest::MessageWindow>();
  EXPECT_TRUE(automation::tryPut(node, "dllRunNode", Variant(std::make_shared<nodetest::MessageWindow>())));
  EXPECT_TRUE(automation::tryPut(node, "infoObject", Variant(infoReaderAutomation::newReaderObject())));
  EXPECT_TRUE(automation::tryCall(node, "setMsgWindow", {Variant(window)}));
  EXPECT_TRUE(automation::tryCall(node, "setIsStandAlone", {Variant(false)}));
  ASSERT_TRUE(load(node, table, info));
  const auto ran = automation::tryCall(node, "run");
  ASSERT_TRUE(ran);
  EXPECT_TRUE(ran->toBool());
  EXPECT_FALSE(automation::tryCall(node, "noSuchMember"));
  const auto running = automation::tryCall(node, "isRunning");
  ASSERT_TRUE(running);
  EXPECT_FALSE(running->toBool());
  Args outputs{Variant(int32_t{0}), Variant(), Variant(true)};
  ASSERT_TRUE(automation::tryCall(node, "getOutputInfo", outputs));
  EXPECT_EQ(outputs.positional[0].toLong(), 2);
  EXPECT_EQ(outputs.positional[1].array().lbound(), 1);
  EXPECT_EQ(outputs.positional[1].array().at(1).toString(), "MAP");
  EXPECT_EQ(outputs.positional[1].array().at(2).toString(), "Belief");
  EXPECT_FALSE(outputs.positional[2].toBool());
  Args handles{Variant(automation::makeArray(std::vector<int32_t>{7, 7, 7, 7}))};
  const auto got = automation::tryCall(node, "getResult", handles);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->toBool());
  EXPECT_EQ(handles.positional[0], Variant(automation::makeArray(std::vector<int32_t>{0, 0})));
  disconnect(node);

  EXPECT_EQ(window->lines, (std::vector<std::string>{"開始: 確率推論", "終了: 確率推論"}));
  EXPECT_EQ(rowsOf(tableText(dir_ + "/MAP.qdt")).size(), 3u);
  const auto beliefs = rowsOf(tableText(dir_ + "/Belief.qdt"));
  ASSERT_EQ(beliefs.size(), 3u);
  for (int r = 0; r < 3; ++r) {
    const QJsonObject posteriors = cases[r].toObject()["posteriors"].toObject();
    const QJsonArray states = QJsonArray{"yes", "no"};
    for (auto it = posteriors.begin(); it != posteriors.end(); ++it) {
      const QJsonArray p = it.value().toArray();
      for (int s = 0; s < 2; ++s) {
        const std::string column = it.key().toStdString() + "." + states[s].toString().toStdString();
        ASSERT_TRUE(beliefs[r].count(column)) << column;
        EXPECT_NEAR(std::stod(beliefs[r].at(column)), p[s].toDouble(), 0.01) << "case " << r << " " << column;
      }
    }
  }
}

// The module program asked to end (SIGTERM, as the workbench's Stop of the
// node's run, or its own end, asks it) once the node's run has begun: the
// inference on alarm with a precision of 10^-12, which would sample for
// hours, ends at once; the run fails without a table and without its work
// files, and the program ends.
TEST_F(InferenceNodeServer, TheModuleAskedToEndStopsTheRunAndLeavesNothing) {
  fs::copy_file(KBX_TEST_DATA_DIR "/bn/alarm.xml", dir_ + "/result.mod");
  const std::string table = makeTable(dir_ + "/cases.csv", "CVP,HRBP,MINVOL\r\nNORMAL,HIGH,ZERO\r\n");
  const std::string info = writeInfo("Precision,12");
  automation::ObjectPtr node = automation::createObjectOrThrow("CVModule.clsKBXIInference");
  const long pid = automation::serverProcessId(node);
  ASSERT_GT(pid, 0);
  // The run's first line asks the program to end.
  class EndingWindow : public nodetest::MessageWindow {
   public:
    explicit EndingWindow(long pid) {
      method("prtMessage", [this, pid](Args& a) {
        lines.push_back(a[0].toString());
        if (lines.size() == 1) ::kill(static_cast<pid_t>(pid), SIGTERM);
        return Variant();
      });
    }
  };
  auto window = std::make_shared<EndingWindow>(pid);
  EXPECT_TRUE(automation::tryPut(node, "infoObject", Variant(infoReaderAutomation::newReaderObject())));
  EXPECT_TRUE(automation::tryCall(node, "setMsgWindow", {Variant(window)}));
  ASSERT_TRUE(load(node, table, info));
  // Its answer (false) may come, or the link end first.
  const auto ran = automation::tryCall(node, "run");
  if (ran) {
    EXPECT_FALSE(ran->toBool());
  }
  EXPECT_TRUE(platform::process::wait(pid, std::chrono::seconds(60)).has_value()) << "the module program still runs";
  node.reset();
  ASSERT_FALSE(window->lines.empty());
  EXPECT_EQ(window->lines[0], "開始: 確率推論");
  for (const char* gone : {"MAP.qdt", "Belief.qdt", "cases.transe.qdt", "cases.revise.csv", "MAP.csv", "Belief.csv"})
    EXPECT_FALSE(fs::exists(dir_ + "/" + gone)) << gone;
}

}  // namespace
