// Reals through the writers of files a program reads back: 10,000 doubles
// (subnormals, the largest and smallest normals of both signs, 0.1 + 0.2,
// random bit patterns) go through each writer and come back through the
// reader that program uses, bit for bit.  A writer whose file carries only
// probabilities (the network module's tables) gets each value folded into
// [0, 1] (|x|, or 1/|x| past 1), so that subnormals and the values next to 0
// and 1 still go through it.
#include <gtest/gtest.h>

#include <QPushButton>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bnengine/com/CPTable.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/NodeCollection.h"
#include "bnengine/com/System.h"
#include "commonui/frmSaveToTxtDialog.h"
#include "framework/MatrixDataAutomation.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "outside/kbxdynload/TextWriter.h"
#include "outside/learnkit/ModelText.h"
#include "outside/norvex/TableFiles.h"
#include "platform/automation/Automation.h"
#include "plugins/dslib/DataSheet.h"
#include "tests/support/GuiApp.h"
#include "tests/support/QdtTables.h"
#include "tests/support/RoundTripDoubles.h"

namespace {

using Values = std::vector<double>;

// What the save-as-text dialog hands the writers when the user leaves every
// choice as it is and presses OK.
struct TextSaveChoice {
  std::string separator, precision;
  bool quote = false, header = true;
};
TextSaveChoice textSaveDefaults() {
  testtree::app();
  frmSaveToTxtDialog d;
  d.loadObject("out.csv", ".");
  d.cmdOK->click();
  return {d.m_seperatorStr, d.m_precisionStr, d.m_dbQt, d.m_includeHeader};
}

// The script engine's reader (read_file) of a text table, its last column
// taken as reals.
Values readLastRealColumn(const std::string& path, const std::string& spec) {
  const norvex::Table t = norvex::readTextTable(path, spec, "", {});
  return t.column(t.ncol() - 1)->num;
}

// The text export as the script engine writes it (dump_to_file with the
// dialog's choices), one real column "x".
Values textExport(const Values& v) {
  const TextSaveChoice c = textSaveDefaults();
  auto column = std::make_shared<norvex::Column>();
  column->kind = norvex::Kind::Real;
  column->num = v;
  norvex::writeTextTable(norvex::Table::fromColumn(column, "x"), "export.csv",
                         norvex::TextWriteOptions::parse({c.separator, c.precision, c.quote ? "DQ=Yes" : "DQ=No",
                                                          c.header ? "Header=Yes" : "Header=No"}));
  return readLastRealColumn("export.csv", "1,dbl");
}

// The text export of a data sheet held by the node-run server (the batch
// file's text save, no separator asked for): the data store's text writer.
Values dataStoreText(const Values& v) {
  dslib::DataSheet s(100);
  testsupport::fillRealColumn(s, v);
  EXPECT_EQ(kbxdynload::writeSheetText(s, "sheet.csv", textSaveDefaults().precision), 0);
  return readLastRealColumn("sheet.csv", "1,dbl");
}

// A network whose node N (states yes, no) has parents A and B of 100 states
// each: configuration c holds {p[c], 1 - p[c]}.
std::shared_ptr<cvapi::CNetwork> networkOf(const Values& p) {
  std::shared_ptr<cvapi::CNetwork> net;
  cvapi::makeObject(&net);
  net->put_Name("roundtrip");
  auto node = [&](const std::string& name, int states) {
    std::shared_ptr<cvapi::CNode> n;
    EXPECT_EQ(net->AddNode(name, 0, 32, &n), cvapi::S_OK);
    for (int i = 2; i < states; ++i) n->AddState(name + std::to_string(i));
    return n;
  };
  auto a = node("A", 100), b = node("B", 100), n = node("N", 2);
  net->ConnectNodes(a, n);
  net->ConnectNodes(b, n);
  std::shared_ptr<cvapi::CCPTable> cpt;
  n->get_CPT(&cpt);
  for (size_t c = 0; c < p.size(); ++c) {
    EXPECT_EQ(cpt->put_Data(0, static_cast<int32_t>(c), p[c]), cvapi::S_OK) << c;
    EXPECT_EQ(cpt->put_Data(1, static_cast<int32_t>(c), 1 - p[c]), cvapi::S_OK) << c;
  }
  return net;
}

// The values of N as they went in: every p, then every 1 - p.
Values cptValues(const Values& p) {
  Values out = p;
  for (double x : p) out.push_back(1 - x);
  return out;
}

// The network module's CPT export, read back by the script engine; the rows
// of N come last, state by state, configuration by configuration.
Values networkCsv(const Values& p) {
  auto net = networkOf(p);
  EXPECT_TRUE(cvmodule::modKBXUtil::writeCPTCsv("cpt.csv", *net));
  Values all = readLastRealColumn("cpt.csv", "5,str,str,str,str,dbl");
  return Values(all.end() - static_cast<long>(2 * p.size()), all.end());
}

// The engine's network file, opened again by the engine.
Values networkFile(const Values& p) {
  auto net = networkOf(p);
  EXPECT_EQ(net->SaveToFile(0, automation::Variant("net.xml")), cvapi::S_OK);
  std::shared_ptr<cvapi::CSystem> sys;
  cvapi::makeObject(&sys);
  std::shared_ptr<cvapi::CNetwork> back;
  EXPECT_EQ(sys->LoadNetworkFromFile("net.xml", 0, &back), cvapi::S_OK);
  Values out(2 * p.size());
  if (!back) return out;
  std::shared_ptr<cvapi::CNode> n;
  back->get_Node(automation::Variant("N"), &n);
  std::shared_ptr<cvapi::CCPTable> cpt;
  if (n) n->get_CPT(&cpt);
  for (size_t c = 0; cpt && c < p.size(); ++c) {
    cpt->get_Data(0, static_cast<int32_t>(c), &out[c]);
    cpt->get_Data(1, static_cast<int32_t>(c), &out[p.size() + c]);
  }
  return out;
}

// A table a client fills through the automation class with reals, saved and
// loaded again, each cell read as the client reads it (CDbl).
Values matrixData(const Values& v) {
  auto m = matrixDataAutomation::newMatrixObject();
  automation::call(m, "initFromSize", {static_cast<int32_t>(v.size()), 1});
  for (size_t r = 0; r < v.size(); ++r) automation::call(m, "setData", {static_cast<int32_t>(r + 1), 1, v[r]});
  EXPECT_TRUE(automation::call(m, "saveToFile", {"matrix.csv"}).toBool());
  auto back = matrixDataAutomation::newMatrixObject();
  EXPECT_TRUE(automation::call(back, "initFromCsvFile", {"matrix.csv"}).toBool());
  Values out;
  for (size_t r = 0; r < v.size(); ++r)
    out.push_back(automation::call(back, "getData", {static_cast<int32_t>(r + 1), 1}).toDouble());
  return out;
}

// The learning kit's model files (weights, centres, support vectors).
Values modelText(const Values& v) {
  std::stringstream text;
  learnkit::writeNumbers(text, "weights", v);
  Values out;
  EXPECT_TRUE(learnkit::readNumbers(text, "weights", out));
  return out;
}

struct Writer {
  const char* name;
  std::function<Values(const Values&)> roundTrip;
  bool probabilities;  // values folded into [0, 1]
  bool negativeZero;   // the file carries -0 as a value of its own
};

double probabilityOf(double x) {
  const double a = std::fabs(x);
  return a <= 1 ? a : 1 / a;
}

}  // namespace

TEST(WriterRoundTrip, EveryDoubleComesBackBitForBit) {
  const Writer writers[] = {
      {"text export, デフォルト", textExport, false, true},
      {"the data store's text writer", dataStoreText, false, true},
      {"the network module's CPT export", networkCsv, true, false},
      {"the engine's network file", networkFile, true, false},
      {"MatrixData", matrixData, false, true},
      {"the learning kit's model text", modelText, false, true},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    testsupport::RoundTripOptions options;
    options.negativeZero = w.negativeZero;
    Values in = testsupport::roundTripDoubles(options);
    if (w.probabilities)
      for (double& x : in) x = probabilityOf(x);
    const Values sent = w.probabilities ? cptValues(in) : in;
    const Values back = w.roundTrip(in);
    ASSERT_EQ(back.size(), sent.size());
    int wrong = 0;
    for (size_t i = 0; i < sent.size() && wrong < 5; ++i)
      if (!testsupport::sameBits(back[i], sent[i]))
        ADD_FAILURE() << "value " << i << ": " << testsupport::describeDouble(sent[i]) << " came back as "
                      << testsupport::describeDouble(back[i]) << (++wrong == 5 ? " (further values not shown)" : "");
  }
}

// Infinities and NaN: the text export writes "inf", "-inf" and "nan", which
// the script engine reads back as the same values.
TEST(WriterRoundTrip, TextExportCarriesInfinitiesAndNaN) {
  const double inf = std::numeric_limits<double>::infinity();
  const Values back = textExport({inf, -inf, std::nan("")});
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0], inf);
  EXPECT_EQ(back[1], -inf);
  EXPECT_TRUE(std::isnan(back[2]));
}
