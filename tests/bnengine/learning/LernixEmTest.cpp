// The EM run of the learning library stand-in: a two-node network whose
// fixed point is known by hand, from complete data (the plain frequencies)
// and from data with missing cells of either node, from the model's tables
// or from seeded random ones; the settings file and the failures; and the
// whole run through the System class with the library named in a command
// folder that does not hold it.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <map>
#include <random>

#include "bnengine/com/CPTable.h"
#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/System.h"
#include "bnengine/files/XmlBifWriter.h"
#include "bnengine/learning/LearningJob.h"
#include "outside/lernix/EmRun.h"
#include "outside/lernix/RunControl.h"
#include "tests/bnengine/learning/LearningTestSupport.h"

using namespace learningtest;
namespace fs = std::filesystem;

namespace {

// A -> B, two states each ("a0", "a1" and "b0", "b1"), with tables far from
// the data's.
std::unique_ptr<bn::BayesianNet> twoNodes() {
  auto net = std::make_unique<bn::BayesianNet>("pair");
  bn::NetNode* a = net->addNode("A", 2);
  bn::NetNode* b = net->addNode("B", 2);
  a->states().renameState(0, "a0");
  a->states().renameState(1, "a1");
  b->states().renameState(0, "b0");
  b->states().renameState(1, "b1");
  net->connect(a, b);
  a->table().setValues(std::vector<double>{0.9, 0.1});
  b->table().setValues(std::vector<double>{0.1, 0.9, 0.8, 0.2});
  return net;
}

// The rows "A,B" repeated as given.
std::string csv(const std::vector<std::pair<std::string, int>>& rows) {
  std::string text = "A,B\r\n";
  for (const auto& [row, times] : rows)
    for (int i = 0; i < times; ++i) text += row + "\r\n";
  return text;
}

// Complete counts: a0 b0 3, a0 b1 1, a1 b0 2, a1 b1 4.
const std::vector<std::pair<std::string, int>> kComplete = {{"a0,b0", 3}, {"a0,b1", 1}, {"a1,b0", 2}, {"a1,b1", 4}};

std::vector<std::pair<std::string, int>> with(std::vector<std::pair<std::string, int>> more) {
  std::vector<std::pair<std::string, int>> rows = kComplete;
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

class LernixEm : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::absolute("lernix-em").string();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    model_ = dir_ + "/model.xml";
    bn::XmlBifWriter(model_).write(*twoNodes());
  }
  // A settings file as the network module writes it.
  std::string settings(const std::string& data, const std::string& iteration, const std::string& epsilon,
                       const std::string& seed, const std::string& output = "") {
    const std::string file = dir_ + "/em" + std::to_string(++written_) + ".ifo";
    writeFile(file, "[em algorithm]\r\ninput file=" + data + "\r\noutput file=" +
                        (output.empty() ? dir_ + "/out.xml" : output) + "\r\nmodel file=" + model_ +
                        "\r\ninference type=1\r\ninference value=1000\r\nmissing value=NULL,NA\r\niteration=" +
                        iteration + "\r\nepsiron=" + epsilon + "\r\ninitialization=" + seed + "\r\nquality=2");
    return file;
  }
  std::string data(const std::vector<std::pair<std::string, int>>& rows) {
    const std::string file = dir_ + "/data.csv";
    writeFile(file, csv(rows));
    return file;
  }
  static std::vector<double> table(const bn::BayesianNet& net, const std::string& node) {
    return net.findNode(node)->table().values();
  }

  std::string dir_, model_;
  int written_ = 0;
};

void expectNear(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << what << " cell " << i;
}

TEST_F(LernixEm, TheRunEndsAtTheFixedPointKnownByHand) {
  // B missing in some rows (A known): P(A) from every row, P(B|A) from the
  // complete rows.  A missing in some rows (B known): P(B) from every row and
  // P(A|B) from the complete rows, turned round by Bayes.  Rows missing both
  // change nothing.
  const double pb0 = 13.0 / 20, pa0b0 = 3.0 / 5, pa0b1 = 1.0 / 5;
  const double pa0 = pb0 * pa0b0 + (1 - pb0) * pa0b1;
  const struct {
    const char* what;
    std::vector<std::pair<std::string, int>> rows;
    std::vector<double> a, b;
  } cases[] = {
      {"complete", kComplete, {0.4, 0.6}, {0.75, 0.25, 2.0 / 6, 4.0 / 6}},
      {"B missing", with({{"a0,NULL", 2}, {"a1,NA", 2}, {"a1,", 1}}), {6.0 / 15, 9.0 / 15}, {0.75, 0.25, 2.0 / 6, 4.0 / 6}},
      {"A missing",
       with({{"NULL,b0", 8}, {"NA,b1", 1}, {"zz,b1", 1}, {"NULL,NULL", 4}}),
       {pa0, 1 - pa0},
       {pb0 * pa0b0 / pa0, 1 - pb0 * pa0b0 / pa0, pb0 * (1 - pa0b0) / (1 - pa0), 1 - pb0 * (1 - pa0b0) / (1 - pa0)}},
  };
  for (const auto& c : cases) {
    for (const char* seed : {"", "7"}) {
      const std::string what = std::string(c.what) + " seed '" + seed + "'";
      fs::remove(dir_ + "/out.xml");
      ASSERT_EQ(lernix::runEm(settings(data(c.rows), "400", "", seed)), lernix::kOk) << what;
      auto out = readNetwork(dir_ + "/out.xml");
      ASSERT_TRUE(out) << what;
      expectNear(table(*out, "A"), c.a, what + " A");
      expectNear(table(*out, "B"), c.b, what + " B");
      EXPECT_EQ(out->findNode("B")->parents().size(), 1u) << what;
    }
  }
  // The tables are scored by the quality ("2": chm) on their counts.
  ASSERT_EQ(lernix::runEm(settings(data(kComplete), "5", "", "")), lernix::kOk);
  auto out = readNetwork(dir_ + "/out.xml");
  const double chmA = std::lgamma(2.0) - std::lgamma(12.0) + std::lgamma(5.0) + std::lgamma(7.0);
  EXPECT_NEAR(std::stod(out->findNode("A")->table().attribute("info_chm")), chmA, 1e-5);
  EXPECT_EQ(out->findNode("B")->table().attributes().size(), 1u);
}

TEST_F(LernixEm, IterationsEpsilonAndTheStartTables) {
  auto net = twoNodes();
  std::vector<lernix::EmRow> rows;
  lernix::EmSettings s;
  s.missing = {"NULL"};
  ASSERT_EQ(lernix::readEmRows(data(with({{"a0,NULL", 6}, {"NULL,b1", 6}})), *net, s.missing, rows), lernix::kOk);
  ASSERT_EQ(rows.size(), 22u);
  EXPECT_EQ(rows.back(), (lernix::EmRow{-1, 1}));

  // One iteration from the model's tables, by hand: the six rows "a0,?"
  // split 0.1 : 0.9 over B, the six rows "?,b1" split 0.9*0.9 : 0.1*0.2.
  s.iterations = 1;
  EXPECT_EQ(lernix::estimateTables(*net, rows, s), 1);
  const double toA0 = 6 * 0.81 / (0.81 + 0.02);
  expectNear(table(*net, "A"), {(4 + 6 + toA0) / 22, (6 + 6 - toA0) / 22}, "A");
  const double a0 = 4 + 6 + toA0;
  expectNear(table(*net, "B"), {(3 + 0.6) / a0, (1 + 5.4 + toA0) / a0, 2 / (12 - toA0), (10 - toA0) / (12 - toA0)}, "B");

  // Without an epsilon every iteration runs; with one the run stops once
  // no cell moves by it, and seeds give their own start tables.
  s.iterations = 300;
  EXPECT_EQ(lernix::estimateTables(*twoNodes(), rows, s), 300);
  s.hasEpsilon = true;
  s.epsilon = 1e-6;
  const int early = lernix::estimateTables(*twoNodes(), rows, s);
  EXPECT_GT(early, 2);
  EXPECT_LT(early, 300);
  s.randomStart = true;
  std::vector<std::vector<double>> starts;
  for (uint32_t seed : {1u, 1u, 2u}) {
    s.seed = seed;
    s.iterations = 1;
    auto fresh = twoNodes();
    // One row "a0,?": B's start row for a0 comes back as it was drawn; the
    // row for a1 has no weight and becomes uniform.
    lernix::estimateTables(*fresh, {{0, -1}}, s);
    starts.push_back(table(*fresh, "B"));
  }
  EXPECT_EQ(starts[0], starts[1]);
  EXPECT_NE(starts[0], starts[2]);
  EXPECT_NE(starts[0][0], 0.1);
  EXPECT_DOUBLE_EQ(starts[0][0] + starts[0][1], 1.0);
  EXPECT_DOUBLE_EQ(starts[0][2], 0.5);
}

TEST_F(LernixEm, SettingsAndFailures) {
  lernix::EmSettings s;
  ASSERT_TRUE(lernix::readEmSettings(settings("d.csv", "12", "0.5", "3"), s));
  EXPECT_EQ(s.input, "d.csv");
  EXPECT_EQ(s.model, model_);
  EXPECT_EQ(s.missing, (std::vector<std::string>{"NULL", "NA"}));
  EXPECT_EQ(s.iterations, 12);
  EXPECT_TRUE(s.hasEpsilon);
  EXPECT_DOUBLE_EQ(s.epsilon, 0.5);
  EXPECT_TRUE(s.randomStart);
  EXPECT_EQ(s.seed, 3u);
  ASSERT_TRUE(lernix::readEmSettings(settings("d.csv", "", "", ""), s));
  EXPECT_EQ(s.iterations, 100);
  EXPECT_FALSE(s.hasEpsilon);
  EXPECT_FALSE(s.randomStart);

  const std::string good = data(kComplete);
  const std::string out = dir_ + "/out.xml";
  const std::string onlyA = dir_ + "/onlyA.csv", header = dir_ + "/header.csv";
  writeFile(onlyA, "A\r\na0\r\n");
  writeFile(header, "A,B\r\n");
  const struct {
    std::string settingsFile;
    int code;
    bool outputLeft;
  } cases[] = {
      {dir_ + "/none.ifo", lernix::kBadParameterFile, true},
      {settings(good, "0", "", ""), lernix::kBadParameterFile, false},
      {settings(good, "1.5", "", ""), lernix::kBadParameterFile, false},
      {settings(good, "5", "x", ""), lernix::kBadParameterFile, false},
      {settings(good, "5", "", "-1"), lernix::kBadParameterFile, false},
      {settings("", "5", "", ""), lernix::kBadParameterFile, false},
      {settings(dir_ + "/none.csv", "5", "", ""), lernix::kBadData, false},
      {settings(onlyA, "5", "", ""), lernix::kColumnMissing, false},
      {settings(header, "5", "", ""), lernix::kBadData, false},
      // (out.xml is not this run's output.)
      {settings(good, "5", "", "", dir_ + "/no/folder/out.xml"), lernix::kOutputNotWritten, true},
  };
  for (const auto& c : cases) {
    writeFile(out, "old");
    EXPECT_EQ(lernix::runEm(c.settingsFile), c.code) << slurp(c.settingsFile);
    EXPECT_EQ(fs::exists(out), c.outputLeft) << slurp(c.settingsFile);
  }
}

TEST_F(LernixEm, TheSystemResolvesTheCommandFolderNameToTheLibrary) {
  ScratchTemp temp("lernix-em-temp");
  bn::setLearningLibraryFolder(KBX_BUILD_ROOT);
  const std::string out = dir_ + "/updated.xml";
  fs::copy_file(model_, out);
  const std::string file = settings(data(with({{"a0,NULL", 2}})), "100", "", "", out);
  cvapi::CSystem system;
  std::shared_ptr<cvapi::CNetwork> net;
  ASSERT_EQ(system.UpdateEM(file, dir_ + "/cmd/Lernix.dll", out, &net), cvapi::S_OK);
  bn::setLearningLibraryFolder({});
  std::shared_ptr<cvapi::CNode> b;
  net->get_Node(automation::Variant("B"), &b);
  ASSERT_TRUE(b);
  std::shared_ptr<cvapi::CCPTable> cpt;
  b->get_CPT(&cpt);
  double p = 0;
  cpt->get_Data(0, 0, &p);
  EXPECT_NEAR(p, 0.75, 1e-9);
  // Another library name is not resolved.
  EXPECT_EQ(system.UpdateEM(file, dir_ + "/cmd/Other.dll", out, &net), cvapi::E_FAIL);
}

TEST_F(LernixEm, AFailedRunLeavesTheModelAsItWasAndTheSystemSaysWhy) {
  // The settings name the model as the output, as the network module may.
  const std::string before = slurp(model_);
  const std::string onlyA = dir_ + "/onlyA.csv", header = dir_ + "/header.csv";
  writeFile(onlyA, "A\r\na0\r\n");
  writeFile(header, "A,B\r\n");
  const std::string ragged = dir_ + "/ragged.csv", open = dir_ + "/open.csv";
  writeFile(ragged, "A,B\r\na0,b0\r\na1\r\na0,b1\r\na1,b0,x\r\n");
  writeFile(open, "A,B\r\na0,b0\r\n\"a1,b0\r\n");
  const std::string raggedText =
      "data file " + ragged + ", line 3: the row has 1 cells, the first line 2 (1 more rows differ). (code 712)";
  const std::string openText =
      "data file " + open + ", line 3: a quoted cell is not closed or is followed by more than a comma. (code 713)";
  const struct {
    std::string data;
    int code;
    const char* text;
  } cases[] = {
      {onlyA, lernix::kColumnMissing, "CPT calculate operation failed. (code 704)"},
      {header, lernix::kBadData, "cannot read input file. (code 103)"},
      {dir_ + "/none.csv", lernix::kBadData, "cannot read input file. (code 103)"},
      {ragged, lernix::kRaggedRows, raggedText.c_str()},
      {open, lernix::kNotCsv, openText.c_str()},
  };
  ScratchTemp temp("lernix-em-temp");
  bn::setLearningLibraryFolder(KBX_BUILD_ROOT);
  for (const auto& c : cases) {
    const std::string file = settings(c.data, "5", "", "", model_);
    EXPECT_EQ(lernix::runEm(file), c.code) << c.data;
    EXPECT_EQ(slurp(model_), before) << c.data;
    cvapi::CSystem system;
    std::shared_ptr<cvapi::CNetwork> net;
    EXPECT_EQ(system.UpdateEM(file, dir_ + "/cmd/Lernix.dll", model_, &net), cvapi::E_FAIL);
    const std::optional<cvapi::ErrorInfo> info = cvapi::takeErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->description, c.text);
    EXPECT_EQ(slurp(model_), before) << c.data;
  }
  bn::setLearningLibraryFolder({});
  // A run that succeeds replaces the model through a file beside it, which
  // does not stay.
  ASSERT_EQ(lernix::runEm(settings(data(kComplete), "5", "", "", model_)), lernix::kOk);
  EXPECT_NE(slurp(model_), before);
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().string().find("partial"), std::string::npos) << entry.path();
  expectNear(table(*readNetwork(model_), "A"), {0.4, 0.6}, "A");
}

// Rows drawn from the network's own tables, each cell then missing with the
// given chance (an empty cell).
std::string sampledRows(const bn::BayesianNet& net, int rows, double missing, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const std::vector<bn::NetNode*> nodes = net.nodes();
  std::map<const bn::NetNode*, size_t> index;
  for (size_t i = 0; i < nodes.size(); ++i) index[nodes[i]] = i;
  // Parents before children.
  std::vector<bn::NetNode*> order;
  std::vector<bool> placed(nodes.size(), false);
  while (order.size() < nodes.size())
    for (bn::NetNode* n : nodes) {
      if (placed[index[n]]) continue;
      const auto parents = n->parents();
      if (std::all_of(parents.begin(), parents.end(), [&](bn::NetNode* p) { return placed[index[p]]; })) {
        placed[index[n]] = true;
        order.push_back(n);
      }
    }
  std::string text;
  for (size_t i = 0; i < nodes.size(); ++i) text += (i ? "," : "") + nodes[i]->name();
  text += "\r\n";
  std::vector<int> state(nodes.size());
  for (int r = 0; r < rows; ++r) {
    for (bn::NetNode* n : order) {
      std::vector<int> key;
      for (bn::NetNode* p : n->parents()) key.push_back(state[index[p]]);
      const double* row = n->table().row(n->table().configurationIndex(key));
      double u = unit(random);
      int s = 0;
      const int last = n->states().stateCount() - 1;
      while (s < last && u >= row[s]) u -= row[s++];
      state[index[n]] = s;
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (i) text += ",";
      if (unit(random) >= missing) text += nodes[i]->states().stateLabel(state[i]);
    }
    text += "\r\n";
  }
  return text;
}

TEST_F(LernixEm, AlarmWithManyMissingCellsEndsNearTheGeneratingTables) {
  // 20,000 rows with a fifth and with three tenths of the cells missing:
  // rows whose missing cells join dozens of nodes are summed exactly.
  const std::string alarm = std::string(KBX_TEST_DATA_DIR) + "/bn/alarm.xml";
  auto truth = readNetwork(alarm);
  ASSERT_TRUE(truth);
  for (double missing : {0.2, 0.3}) {
    SCOPED_TRACE(missing);
    const std::string rows = dir_ + "/alarm.csv";
    writeFile(rows, sampledRows(*truth, 20000, missing, 17));
    model_ = alarm;
    const std::string out = dir_ + "/alarm-em.xml";
    // From tables drawn with a seed, not from the generating ones.
    ASSERT_EQ(lernix::runEm(settings(rows, "60", "0.0005", "5", out)), lernix::kOk);
    auto learned = readNetwork(out);
    ASSERT_TRUE(learned);
    int roots = 0;
    for (const bn::NetNode* n : truth->nodes()) {
      if (!n->parents().empty()) continue;
      ++roots;
      const std::vector<double> want = n->table().values(), got = table(*learned, n->name());
      ASSERT_EQ(got.size(), want.size()) << n->name();
      for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.02) << n->name() << " " << i;
    }
    EXPECT_GE(roots, 10);
  }
}

}  // namespace
