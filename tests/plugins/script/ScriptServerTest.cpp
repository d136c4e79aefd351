// Script runs through the node-run server, as the workbench makes them: the
// script node's export of ScriptPlug, and the engine's exprEval as a library
// run with its counts and input handles.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/outside/norvex/Harness.h"
#include "NodeRunTestKit.h"

using namespace enginetest;

namespace {

std::string nodeParams(const std::string& inputs, const std::string& outputs, const std::string& script) {
  std::string file = path("server-node.edf");
  writeText(file, "##Script\nfunction=edf\nkey=3\nicon_name=スクリプト\nmemo=\nタイプ=スクリプト\n"
                  "max_memory=50\n入力テーブル名=" + inputs + "\n出力テーブル名=" + outputs +
                      "\n定義=\n$$$start\n" + script + "\n$$$end\n");
  return file;
}

}  // namespace

TEST(ScriptThroughServer, ScriptNodeWithTwoInputsAndTwoOutputs) {
  kbxtest::NodeRunTestKit kit;
  makeQdt(path("a.qdt"), "k,v\na,1\nb,2\nc,3\n");
  makeQdt(path("b.qdt"), "w\n10\n20\n30\n");
  const int32_t a = kit.readQdt(path("a.qdt")), b = kit.readQdt(path("b.qdt"));
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  const std::string dll = kit.commandFolder() + "/ScriptPlug.dll";

  kit.startExport(dll, "script", {-1}, {0}, {a, b},
                  nodeParams("a,b", "c,d", "c=cbind(a,b(\"w\"));\nd=sel(c(\"v\")>=2,c(\"k\",\"w\"));\n"));
  kbxtest::ExportRun run = kit.waitExport();
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.answerLine, "script,0");
  EXPECT_EQ(run.intArgs[0], 0);
  ASSERT_NE(run.lngArgs[0], 0);
  ASSERT_NE(run.lngArgs[1], 0);
  EXPECT_NE(run.lngArgs[0], a);
  ASSERT_EQ(kit.writeQdt(run.lngArgs[0], path("c.qdt")), 0);
  ASSERT_EQ(kit.writeQdt(run.lngArgs[1], path("d.qdt")), 0);
  EXPECT_EQ(renderFile(path("c.qdt")), "k,v,w\na,1,10\nb,2,20\nc,3,30\n");
  EXPECT_EQ(renderFile(path("d.qdt")), "k,w\nb,20\nc,30\n");

  // A failing script: no output, result 1, the engine's message in the window.
  kit.startExport(dll, "script", {-1}, {0}, {a, b},
                  nodeParams("a,b", "c", "c=a;\nd=b(\"nosuch\");\n"));
  run = kit.waitExport();
  EXPECT_EQ(run.answerLine, "script,1");
  EXPECT_NE(run.intArgs[0], 0);
  EXPECT_EQ(run.lngArgs[0], 0);
  EXPECT_EQ(run.lngArgs[1], 0);
  const auto& lines = kit.messageWindow().lines;
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.find("2行目: 列(nosuch)がありません") != std::string::npos; }),
            lines.end());
}

TEST(ScriptThroughServer, EngineRunWithCountsAndHandles) {
  kbxtest::NodeRunTestKit kit;
  makeQdt(path("t.qdt"), "x\n1\n5\n9\n");
  const int32_t t = kit.readQdt(path("t.qdt"));
  ASSERT_NE(t, 0);
  const std::string script = path("server-script.txt");
  writeText(script, "b=sel(a(\"x\")>2,a);\n");
  // lngArgs: the input count, the output count, the input handle.
  kit.startExport(kit.commandFolder() + "/Norvex.dll", "exprEval", {0}, {300}, {1, 1, t}, script, "a,b");
  kbxtest::ExportRun run = kit.waitExport();
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.intArgs[0], 0);
  ASSERT_NE(run.lngArgs[0], 0);
  EXPECT_EQ(run.lngArgs[2], 0);  // the input is not handed back as a result
  ASSERT_EQ(kit.writeQdt(run.lngArgs[0], path("b.qdt")), 0);
  EXPECT_EQ(renderFile(path("b.qdt")), "x\n5\n9\n");
}
