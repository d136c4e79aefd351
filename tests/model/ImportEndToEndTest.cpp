// A comma-separated file becomes a binary data sheet through the real
// node-run server and its import library.
#include <gtest/gtest.h>

#include <filesystem>

#include "NodeRunTestKit.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOCommon.h"
#include "model/NodeServices.h"
#include "framework/ServerGlobals.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;

TEST(ImportEndToEnd, CsvBecomesAQdtFileWithTheAnalysedColumnTypes) {
  kbxtest::NodeRunTestKit kit;
  platform::ScriptedMsgBox box;
  initGS::systemTemp = kit.temp();
  serverGlobals::systemTemp = kit.temp();
  initGS::systemCmd = kit.commandFolder();
  Module1::maxWorkMemory = 300;
  modTransDataFormat::setDllRunNode(kit.server());

  const std::string csv = fs::absolute("sales.csv").string();
  ASSERT_TRUE(platform::writeFileBytes(csv, "n,x,name\r\n1,2.5,a\r\n2,3,b\r\n"));
  const std::string qdt = fs::absolute("sales.qdt").string();
  const std::string cols = fs::absolute("sales.col").string();
  ASSERT_TRUE(NodeIOCommon::NodeIOCommon_makeQdtFileFromCsvFile(csv, qdt, cols));
  EXPECT_TRUE(box.texts().empty());
  EXPECT_EQ(platform::readFileBytes(cols).value(), "0\r\n 3 \r\nn,2\r\nx,3\r\nname,1\r\n");

  const int32_t h = kit.readQdt(qdt);
  ASSERT_NE(h, 0);
  ASSERT_EQ(kit.writeText(h, "sales.out.csv", "%.1f"), 0);
  EXPECT_EQ(platform::readFileBytes("sales.out.csv").value(), "n,x,name\n1,2.5,a\n2,3.0,b\n");

  // A source the import refuses (unequal rows never reach it; a missing
  // library does): the failure is reported with the file and the run's
  // result, not as an internal error.
  initGS::systemCmd = kit.root() + "/no-such-cmd";
  std::vector<std::string> printed;
  const auto savedPrinter = nodeServices().prtMessage;
  nodeServices().prtMessage = [&](const std::string& m) { printed.push_back(m); };
  EXPECT_FALSE(NodeIOCommon::NodeIOCommon_makeQdtFileFromCsvFile(csv, fs::absolute("none.qdt").string(), cols));
  nodeServices().prtMessage = savedPrinter;
  EXPECT_FALSE(fs::exists("none.qdt"));
  EXPECT_EQ(printed, std::vector<std::string>{"ファイル「" + csv + "」を取り込めませんでした：DLLロードエラー"});
  EXPECT_EQ(box.texts(), std::vector<std::string>{});
  modTransDataFormat::setDllRunNode(nullptr);
  Module1::maxWorkMemory = 100000000;
}
