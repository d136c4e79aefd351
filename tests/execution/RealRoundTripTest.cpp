// Reals through every text boundary bit for bit: 10,000 doubles (random bit
// patterns, subnormals, the largest, 0.1 + 0.2) sent through the R-Script
// node and back (a real R, skipped where none is installed), written by the
// data store's text export and by the script engine's text writer and read
// back; a node's data as a program's text file whatever the user's print
// format, which still shapes the text the user saves.  A table between the
// data store and R goes as binary columns both ways; each way must give
// what the text table gives: into R the same data frame (values, missing
// values, names, texts' encoding marks), out of R the same data-sheet file
// cell for cell, with the same message about changed texts.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <sstream>

#include "NodeRunTestKit.h"
#include "NodeTestSupport.h"
#include "execution/NodeRunConnection.h"
#include "execution/ScriptRunParts.h"
#include "execution/ScriptRuns.h"
#include "framework/modDLL.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "outside/norvex/TableFiles.h"
#include "platform/Encoding.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"
#include "plugins/dslib/DataSheet.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;

namespace {

constexpr int kValues = 10000;

bool rInstalled() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && fs::exists(dir + "/R")) return true;
  return false;
}

std::vector<double> testValues() {
  std::vector<double> v{0.1 + 0.2, DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN, std::numeric_limits<double>::denorm_min(),
                        -std::numeric_limits<double>::denorm_min(), std::nextafter(DBL_MIN, 0.0), 0.0, 1.0 / 3,
                        -2.3738950689163862e-11, 4.0858482746520603e-39, 1e23, 9007199254740993.0};
  std::mt19937_64 random(128);
  while (v.size() < kValues) {
    const double x = std::bit_cast<double>(random());
    if (std::isfinite(x)) v.push_back(x);
  }
  // A tenth of them subnormal.
  for (size_t i = v.size() - kValues / 10; i < v.size(); ++i)
    v[i] = std::bit_cast<double>(std::bit_cast<uint64_t>(v[i]) & 0x800FFFFFFFFFFFFFull);
  return v;
}

bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// The reals of the text's second column (an id first), in row order.
std::vector<double> secondColumnOf(const std::string& path) {
  std::vector<double> out;
  const std::vector<std::string> lines = platform::splitLines(platform::readFileBytes(path).value_or(""));
  for (size_t i = 1; i < lines.size(); ++i) {
    const size_t comma = lines[i].find(',');
    if (comma == std::string::npos) continue;
    out.push_back(std::strtod(lines[i].c_str() + comma + 1, nullptr));
  }
  return out;
}

void expectSameBits(const std::vector<double>& got, const std::vector<double>& want, const char* road) {
  ASSERT_EQ(got.size(), want.size()) << road;
  int differ = 0;
  for (size_t i = 0; i < want.size(); ++i)
    if (!sameBits(got[i], want[i]) && differ++ < 5)
      ADD_FAILURE() << road << ": row " << i + 1 << " " << std::hexfloat << want[i] << " came back as " << got[i];
  EXPECT_EQ(differ, 0) << road;
}

// The data store's server with only the copy members a road needs, each
// call counted: without copy_columns_to_qdt, R's table comes as text.
class CopyServer : public automation::Dispatch {
 public:
  CopyServer(automation::ObjectPtr real, bool columns) {
    method("copy_csv_to_qdt", [this, real](Args& a) {
      ++csvCopies;
      return automation::call(real, "copy_csv_to_qdt", a);
    });
    if (columns)
      method("copy_columns_to_qdt", [this, real](Args& a) {
        ++columnCopies;
        return automation::call(real, "copy_columns_to_qdt", a);
      });
  }
  int csvCopies = 0, columnCopies = 0;
};

// Every name, type and cell of two data-sheet files; reals by their bits.
void expectSameSheets(const std::string& a, const std::string& b) {
  dslib::DataSheet x(100), y(100);
  ASSERT_TRUE(x.read_from_binary_file(a));
  ASSERT_TRUE(y.read_from_binary_file(b));
  ASSERT_EQ(x.column_names(), y.column_names());
  ASSERT_EQ(x.column_types(), y.column_types());
  ASSERT_EQ(x.row_count(), y.row_count());
  char bx[1024], by[1024];
  for (int c = 0; c < x.column_count(); ++c)
    for (int r = 0; r < x.row_count(); ++r) {
      SCOPED_TRACE("column " + x.column_name(c) + " row " + std::to_string(r));
      if (x.column_type(c) == dslib::kStringColumn) {
        int32_t ix = 0, iy = 0;
        ASSERT_TRUE(x.get_column_values(c, r, 1, &ix) && y.get_column_values(c, r, 1, &iy));
        const char* tx = x.get_column_string(c, ix, bx);
        const char* ty = y.get_column_string(c, iy, by);
        EXPECT_EQ(std::string(tx ? tx : "<none>"), std::string(ty ? ty : "<none>"));
      } else if (x.column_type(c) == dslib::kIntegerColumn) {
        int32_t vx = 0, vy = 0;
        ASSERT_TRUE(x.get_int_cell(r, c, &vx) && y.get_int_cell(r, c, &vy));
        EXPECT_EQ(vx, vy);
      } else {
        double vx = 0, vy = 0;
        ASSERT_TRUE(x.get_real_cell(r, c, &vx) && y.get_real_cell(r, c, &vy));
        EXPECT_EQ(std::bit_cast<uint64_t>(vx), std::bit_cast<uint64_t>(vy)) << vx << " " << vy;
      }
    }
}

class RealRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "real_round_trip_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    dir = fs::absolute("real-round-trip").string();
    fs::remove_all(dir);
    fs::create_directories(dir + "/work");
    fs::create_directories(dir + "/temp/ds");
    ::setenv("ROOTDIR", dir.c_str(), 1);
    initGS::systemTemp = dir + "/temp";
    initGS::systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";
    values = testValues();
    qdt = dir + "/work/qelNode9.table.qdt";
    dslib::DataSheet sheet(100);
    ASSERT_TRUE(sheet.create(2, {"id", "x"}, {dslib::kIntegerColumn, dslib::kRealColumn}, kValues));
    std::vector<int32_t> ids(kValues);
    for (int i = 0; i < kValues; ++i) ids[i] = i + 1;
    ASSERT_TRUE(sheet.fill_column(0, ids.data()));
    ASSERT_TRUE(sheet.fill_column(1, values.data()));
    ASSERT_TRUE(sheet.write_to_binary_file(qdt));
  }
  void TearDown() override {
    modTransDataFormat::setDllRunNode(nullptr);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  std::string dir, qdt;
  std::vector<double> values;
};

}  // namespace

// The node's input goes to R as text and R's result comes back as text into
// the node's data-sheet file; R's own 1/3 comes back as R holds it.
TEST_F(RealRoundTrip, ThroughTheRScriptNode) {
  if (!rInstalled()) GTEST_SKIP() << "R is not installed";
  kbxtest::NodeRunTestKit kit(dir + "/root");
  modTransDataFormat::setDllRunNode(kit.server());
  TestFlow flow;
  flow.workPath = dir + "/work";
  qelNode node;
  node.setKey(1);
  node.capType = 71;
  node.setPrjFlow(&flow);
  node.setCaptionN("r");
  node.initEachCapType();
  node.myIoMatchInfo->setIOInfoOutput({"result"});
  execution::scriptNode::ScriptEditorState state;
  state.type = execution::scriptNode::kRScript;
  state.name = "r";
  state.inputs = {"table"};
  state.outputs = {"result"};
  state.body = "result <- table; result$third <- 1/3";
  state.targetNode = &node;
  auto input = std::make_shared<NodeIOData>();
  input->setQdtPathName(qdt);
  std::vector<std::shared_ptr<NodeIOData>> parents{input}, results;
  ASSERT_TRUE(execution::scriptNode::formRun(state, parents, results));

  dslib::DataSheet back(100);
  ASSERT_TRUE(back.read_from_binary_file(node.myNodeQdtPathName("result")));
  ASSERT_EQ(back.row_count(), kValues);
  ASSERT_EQ(back.column_types(), (std::vector<int32_t>{dslib::kIntegerColumn, dslib::kRealColumn, dslib::kRealColumn}));
  std::vector<double> x(kValues), third(kValues);
  ASSERT_TRUE(back.get_column_values(1, 0, kValues, x.data()));
  ASSERT_TRUE(back.get_column_values(2, 0, kValues, third.data()));
  expectSameBits(x, values, "R-Script node");
  expectSameBits(third, std::vector<double>(kValues, 1.0 / 3), "R's 1/3");
}

// The data store's text export, by default, as a program reads it back.
TEST_F(RealRoundTrip, ThroughTheDataStoresTextExport) {
  kbxtest::NodeRunTestKit kit(dir + "/root");
  modTransDataFormat::setDllRunNode(kit.server());
  const int32_t handle = kit.readQdt(qdt);
  ASSERT_NE(handle, 0);
  const std::string text = dir + "/export.csv";
  ASSERT_TRUE(modTransDataFormat::writeDsToTextFile(handle, text, ""));
  expectSameBits(secondColumnOf(text), values, "data store export");
}

// The script engine's text writer (dump_to_file to a text file).
TEST_F(RealRoundTrip, ThroughTheScriptEnginesTextWriter) {
  const norvex::Table table = norvex::readBinaryTable(qdt, int64_t{100} << 20);
  const std::string text = dir + "/dump.csv";
  norvex::writeTextTable(table, text, norvex::TextWriteOptions::parse({",", ""}));
  expectSameBits(secondColumnOf(text), values, "script engine");
}

// A node's data handed to a program as text (R, S, Calc, the association
// and report runs: no precision asked) keeps every bit while the system
// parameters say "%.3f"; a save with that format asked for gets it.
TEST_F(RealRoundTrip, ANodesDataAsAProgramsTextIgnoresTheUsersPrintFormat) {
  kbxtest::NodeRunTestKit kit(dir + "/root");
  modTransDataFormat::setDllRunNode(kit.server());
  const DataFormatHooks savedHooks = dataFormatHooks();
  const modDLL::Routines savedRoutines = modDLL::routines();
  execution::connection::install();  // the workbench's hooks
  const int16_t decimals = Module1::numberDecimals, exponent = Module1::numberFormatExponent;
  Module1::numberDecimals = 3;
  Module1::numberFormatExponent = 0;
  {
    NodeIOData byHandle;
    byHandle.setDataSheetP(kit.readQdt(qdt));
    ASSERT_NE(byHandle.getDataSheetP(), 0);
    const std::string text = dir + "/by-handle.csv";
    ASSERT_EQ(byHandle.getDataAsTextPath(text, nullptr, "", "", false, true), text);
    expectSameBits(secondColumnOf(text), values, "a data sheet of the store");

    NodeIOData byFile;
    byFile.setQdtPathName(qdt);
    const std::string fromFile = dir + "/by-file.csv";
    ASSERT_EQ(byFile.getDataAsTextPath(fromFile, nullptr, "", "", false, true), fromFile);
    expectSameBits(secondColumnOf(fromFile), values, "a node's data file");

    const std::string shown = dir + "/shown.csv";
    ASSERT_EQ(byHandle.getDataAsTextPath(shown, nullptr, "", "%.3f", false, true), shown);
    const std::vector<std::string> lines = platform::splitLines(platform::readFileBytes(shown).value_or(""));
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[1], "1,0.300");  // 0.1 + 0.2 as the user asked to see it
    EXPECT_EQ(lines[10], "10,0.333");
  }
  Module1::numberDecimals = decimals;
  Module1::numberFormatExponent = exponent;
  dataFormatHooks() = savedHooks;
  modDLL::routines() = savedRoutines;
}

// Texts with blanks, quotes, "NA", the empty text, Japanese; integers to the
// ends of R's range; reals missing, infinite, signed zero, subnormal; names
// with blanks, quotes, a comma and Japanese.
TEST_F(RealRoundTrip, RReadsTheSameDataFrameFromTheColumnsAsFromTheText) {
  if (!rInstalled()) GTEST_SKIP() << "R is not installed";
  const std::vector<std::string> texts = {"a", "NA", "", " spaced ", "quote\"d", "日本語", "x#y", "back\\slash", "a"};
  const std::vector<int32_t> ints = {0, -1, 2147483647, -2147483647, 42, 7, 7, 0, 1};
  const std::vector<double> reals = {1.0 / 3,
                                     std::numeric_limits<double>::quiet_NaN(),
                                     INFINITY,
                                     -INFINITY,
                                     -0.0,
                                     std::numeric_limits<double>::denorm_min(),
                                     DBL_MAX,
                                     0.1 + 0.2,
                                     -std::nextafter(DBL_MIN, 0.0)};
  const int rows = static_cast<int>(texts.size());
  const std::string qdt = dir + "/in.qdt";
  {
    dslib::DataSheet sheet(100);
    ASSERT_TRUE(sheet.create(4, {" sp ace ", "q\"uote", "a,b", "名前"},
                             {dslib::kIntegerColumn, dslib::kRealColumn, dslib::kStringColumn, dslib::kStringColumn},
                             rows));
    ASSERT_TRUE(sheet.fill_column(0, ints.data()));
    ASSERT_TRUE(sheet.fill_column(1, reals.data()));
    sheet.begin_strings();
    for (int r = 0; r < rows; ++r) {
      ASSERT_TRUE(sheet.set_string_cell(r, 2, texts[r].c_str()));
      ASSERT_TRUE(sheet.set_string_cell(r, 3, texts[rows - 1 - r].c_str()));
    }
    sheet.end_strings();
    sheet.finish();
    ASSERT_TRUE(sheet.write_to_binary_file(qdt));
  }
  kbxtest::NodeRunTestKit kit(dir + "/root");
  modTransDataFormat::setDllRunNode(kit.server());
  const int32_t handle = kit.readQdt(qdt);
  ASSERT_NE(handle, 0);
  const std::string text = dir + "/table.csv", title = dir + "/title.csv", columns = dir + "/columns.bin";
  ASSERT_TRUE(modTransDataFormat::writeDsToTextFile(handle, text, "%a"));
  ASSERT_TRUE(modTransDataFormat::writeDsToColumnFiles(handle, title, columns));
  const std::vector<int16_t> types = {2, 3, 1, 1};
  automation::ObjectPtr r = automation::createObject("StatConnectorSrv.StatConnector");
  automation::call(r, "Init", {Variant("R")});
  using execution::scriptNode::parts::rReadStatement;
  automation::call(r, "EvaluateNoReturn", {Variant(rReadStatement("a", text, types))});
  automation::call(r, "EvaluateNoReturn", {Variant(rReadStatement("b", title, types, columns))});
  EXPECT_EQ(automation::call(r, "Evaluate", {Variant("nrow(b)")}).toLong(), rows);
  EXPECT_TRUE(automation::call(r, "Evaluate", {Variant("identical(a, b)")}).toBool());
  EXPECT_TRUE(automation::call(r, "Evaluate", {Variant("identical(lapply(a[3:4], Encoding), lapply(b[3:4], Encoding))")})
                  .toBool());
  EXPECT_TRUE(automation::call(r, "Evaluate", {Variant("is.na(b[[3]][2]) && is.nan(b[[2]][2]) && !is.na(b[[4]][2])")})
                  .toBool());
  automation::tryCall(r, "Close");
}

// An integer R cannot hold (-2^31, its NA) is not sent as columns: the
// text goes, and R refuses it as before.
TEST_F(RealRoundTrip, AnIntegerRCannotHoldIsNotSentAsColumns) {
  const std::string qdt = dir + "/in.qdt";
  {
    dslib::DataSheet sheet(100);
    const std::vector<int32_t> ints = {1, std::numeric_limits<int32_t>::min()};
    ASSERT_TRUE(sheet.create(1, {"i"}, {dslib::kIntegerColumn}, 2));
    ASSERT_TRUE(sheet.fill_column(0, ints.data()));
    ASSERT_TRUE(sheet.write_to_binary_file(qdt));
  }
  kbxtest::NodeRunTestKit kit(dir + "/root");
  modTransDataFormat::setDllRunNode(kit.server());
  const int32_t handle = kit.readQdt(qdt);
  ASSERT_NE(handle, 0);
  EXPECT_FALSE(modTransDataFormat::writeDsToColumnFiles(handle, dir + "/title.csv", dir + "/columns.bin"));
}

// R's table out through either road: the same data-sheet file and message.
// Its columns: whole numbers, whole numbers with NA (reals), reals with NA,
// NaN, infinities and signed zero, texts with NA, "NA", commas and line
// ends, logicals, a factor and Japanese; a table whose texts repeat (a
// comma or line end in a repeated text, "NA" beside NA, a factor with
// unused levels and levels in another order than the rows', its texts
// changed by one comma into another's) and the same table without rows.
// A column R holds as an object (a date) sends the whole table as text.
TEST_F(RealRoundTrip, RsTableGivesTheSameSheetThroughTheColumnsAsThroughTheText) {
  if (!rInstalled()) GTEST_SKIP() << "R is not installed";
  kbxtest::NodeRunTestKit kit(dir + "/root");
  automation::ObjectPtr r = automation::createObject("StatConnectorSrv.StatConnector");
  automation::call(r, "Init", {Variant("R")});
  automation::call(r, "EvaluateNoReturn",
                   {Variant("df <- data.frame(i=c(1L,-5L,.Machine$integer.max,0L,3L), "
                            "j=c(1L,NA,3L,4L,5L), x=c(1/3,NA,NaN,-Inf,-0), "
                            "s=c(NA,'NA','a,b','c\\nd','日本語'), l=c(TRUE,NA,FALSE,TRUE,TRUE), "
                            "f=factor(c('u','v','u',NA,'w')), check.names=FALSE, stringsAsFactors=FALSE); "
                            "names(df)[4] <- 'a \"name\", too'; "
                            "dated <- data.frame(d=as.Date('2024-01-02') + 0:1, x=c(0.5, 2)); "
                            "many <- data.frame(s=rep(c('a,b', NA, 'x', 'a\uff0cb', 'NA', 'c\nd'), 500), "
                            "f=factor(rep(c('q', 'p', NA, 'q,r'), length.out=3000), levels=c('q,r', 'p', 'q', 'u')), "
                            "l=rep(c(TRUE, NA), 1500), n=seq_len(3000), stringsAsFactors=FALSE); "
                            "empty <- many[0, ]")});
  std::vector<std::string> printed;
  const auto savedPrinter = nodeServices().prtMessage;
  nodeServices().prtMessage = [&](const std::string& t) { printed.push_back(t); };
  for (const char* object : {"df", "dated", "many", "empty"}) {
    SCOPED_TRACE(object);
    std::vector<std::string> files, messages;
    for (const bool columns : {true, false}) {
      printed.clear();
      auto server = std::make_shared<CopyServer>(kit.server(), columns);
      modTransDataFormat::setDllRunNode(server);
      const std::string qdt = dir + "/" + object + (columns ? ".columns.qdt" : ".text.qdt");
      NodeIOData d;
      ASSERT_TRUE(d.exportQdtFromR(r, object, qdt));
      const bool text = std::string(object) == "dated" || !columns;
      EXPECT_EQ(server->csvCopies, text ? 1 : 0);
      EXPECT_EQ(server->columnCopies, text ? 0 : 1);
      files.push_back(qdt);
      messages.insert(messages.end(), printed.begin(), printed.end());
    }
    expectSameSheets(files[0], files[1]);
    // The two roads number every column's texts alike: the same file.
    EXPECT_TRUE(platform::readFileBytes(files[0]) == platform::readFileBytes(files[1]));
    if (std::string(object) == "many")
      EXPECT_EQ(messages, (std::vector<std::string>(
                              2, "R の結果（many）：1750個の値の中のカンマ（,）を全角の「，」にし、改行を取り除いて取り込みました。")));
    if (std::string(object) == "df") {
      EXPECT_EQ(messages, (std::vector<std::string>(
                              2, "R の結果（df）：2個の値の中のカンマ（,）を全角の「，」にし、改行を取り除いて取り込みました。")));
      dslib::DataSheet back(100);
      ASSERT_TRUE(back.read_from_binary_file(files[0]));
      EXPECT_EQ(back.column_types(),
                (std::vector<int32_t>{dslib::kIntegerColumn, dslib::kRealColumn, dslib::kRealColumn,
                                      dslib::kStringColumn, dslib::kStringColumn, dslib::kStringColumn}));
      EXPECT_EQ(back.column_name(3), "a \"name\", too");
    }
  }
  nodeServices().prtMessage = savedPrinter;
  automation::tryCall(r, "Close");
}
