// The learning library stand-in through the System and Node classes: small
// networks whose structure is known, the constraints, a stop request from
// the yield hook, and networks and tables learned from 20,000 rows of child.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "bnengine/com/Attribute.h"
#include "bnengine/com/ParamLearning.h"
#include "bnengine/com/System.h"
#include "bnengine/inference/YieldHook.h"
#include "bnengine/learning/LearningJob.h"
#include "platform/Encoding.h"
#include "platform/RealText.h"
#include "tests/bnengine/com/NetworkTestSupport.h"
#include "tests/bnengine/learning/LearningTestSupport.h"

using namespace cvapi;
using namespace cvapi::test;
using namespace learningtest;

namespace {

using Link = std::pair<std::string, std::string>;

// Turns the node-to-parents map into (parent, child) pairs, so a chain A -> B -> C gives {(A,B),
// (B,C)}. A node without parents or children leaves no trace in the result, and the order of the
// parents is lost.
std::set<Link> linksOf(const Structure& s) {
  std::set<Link> out;
  for (const auto& [node, parents] : s)
    for (const auto& p : parents) out.emplace(p, node);
  return out;
}

// Puts the smaller name first in each pair, so that A -> B and B -> A both become (A,B) and two
// structures can be compared without regard to direction.
std::set<Link> skeleton(const Structure& s) {
  std::set<Link> out;
  for (const auto& [from, to] : linksOf(s)) out.emplace(std::min(from, to), std::max(from, to));
  return out;
}

// Appends one key and value to a constraint list. For the link lists the key is the parent and the
// value the child; for the parent limit the key is "[ALL]" and the value a number written as text.
void addEntry(CAttributeCollection& list, const std::string& key, const std::string& value) {
  auto a = std::make_shared<CAttribute>();
  a->Init(key, value);
  list.Add(a);
}

// A network of two-state nodes: each node's parents and its table.
std::unique_ptr<bn::BayesianNet> smallNetwork(const std::vector<std::pair<std::string, std::vector<std::string>>>& nodes,
                                              const std::map<std::string, std::vector<double>>& tables) {
  auto net = std::make_unique<bn::BayesianNet>("small");
  // Parents are looked up by name while the nodes are being added, so the list must name each
  // parent before its children.
  for (const auto& [name, parents] : nodes) {
    bn::NetNode* n = net->addNode(name, 2);
    for (const auto& p : parents) net->connect(net->findNode(p), n);
  }
  // The tables come after all links, because a table's size depends on the node's parents. The
  // values run configuration by configuration, with the child's states side by side.
  for (const auto& [name, values] : tables) net->findNode(name)->table().setValues(values);
  return net;
}

// Fixture that runs learning through a System object while TEMP names an empty folder. The tests
// look into that folder afterwards to see that a run, whether it succeeded, failed or was stopped,
// left nothing behind.
class Lernix : public ::testing::Test {
 protected:
  void SetUp() override { bn::setLearningLibraryFolder(KBX_BUILD_ROOT); }
  // The library folder is a setting outside the fixture, so it is emptied again to keep it from
  // reaching later tests.
  void TearDown() override { bn::setLearningLibraryFolder({}); }

  // Learns with the quality measure; setup adjusts the parameters.
  HRESULT learn(const std::string& csv, int32_t quality, std::shared_ptr<CNetwork>* net,
                const std::function<void(CParamLearning&)>& setup = {}) {
    // Quality 0, 1 and 2 stand for aic, bic and chm. The criterion and threshold of the dependence
    // judgement are the same for each quality, so runs on one file differ in the quality alone
    // unless setup changes more.
    auto param = std::make_shared<CParamLearning>();
    param->put_QualityMeasure(quality);
    param->put_InfoCriterion(eInfoCriterionTypeBIC);
    param->put_InfoThreshold(0.0);
    // Runs after the defaults above, so a test can override them as well as add constraints.
    if (setup) setup(*param);
    // Tests pass plain file names, as sampleRows writes them to the current folder; the library is
    // given the absolute path.
    return system_.LearnStructure(std::filesystem::absolute(csv).string(), param, net);
  }
  Structure structure(CNetwork& net) { return structureOf(net.engine()); }

  // Declared before system_, so TEMP is redirected before the System object is made and put back
  // only after it is destroyed.
  ScratchTemp temp_{"lernix-temp"};
  CSystem system_;
};

// A -> B -> C.
std::unique_ptr<bn::BayesianNet> chain() {
  // B's values read 0.9 : 0.1 when A is in its first state and 0.2 : 0.8 when it is in its second.
  // C follows B in the same way and depends on A through B alone.
  return smallNetwork({{"A", {}}, {"B", {"A"}}, {"C", {"B"}}},
                      {{"A", {0.5, 0.5}}, {"B", {0.9, 0.1, 0.2, 0.8}}, {"C", {0.85, 0.15, 0.1, 0.9}}});
}

// A -> C <- B, C a noisy "or" of A and B.
std::unique_ptr<bn::BayesianNet> collider() {
  // C is in its first state with chance 0.95 if both parents are in theirs, otherwise 0.1, 0.1 or
  // 0.05. Each parent also shows on its own: averaged over B, the chance is 0.525 for A's first
  // state and 0.075 for its second.
  return smallNetwork({{"A", {}}, {"B", {}}, {"C", {"A", "B"}}},
                      {{"A", {0.5, 0.5}}, {"B", {0.5, 0.5}}, {"C", {0.95, 0.05, 0.1, 0.9, 0.1, 0.9, 0.05, 0.95}}});
}

// A -> C <- B, C -> D -> E -> F -> G -> H: a long chain below a collider.
// Every link's direction follows from the data (A and B are independent).
std::unique_ptr<bn::BayesianNet> chainBelowCollider() {
  // Each copy keeps its parent's state with chance 0.97. Over the five links from C to H the
  // states still agree with chance (1 + 0.94^5) / 2, about 0.87, so distant nodes of the chain
  // look dependent too.
  const std::vector<double> copy = {0.97, 0.03, 0.03, 0.97};
  return smallNetwork({{"A", {}}, {"B", {}}, {"C", {"A", "B"}}, {"D", {"C"}}, {"E", {"D"}}, {"F", {"E"}},
                       {"G", {"F"}}, {"H", {"G"}}},
                      {{"A", {0.5, 0.5}},
                       {"B", {0.5, 0.5}},
                       {"C", {0.95, 0.05, 0.1, 0.9, 0.1, 0.9, 0.05, 0.95}},
                       {"D", copy},
                       {"E", copy},
                       {"F", copy},
                       {"G", copy},
                       {"H", copy}});
}

TEST_F(Lernix, ChainGivesItsExactSkeleton) {
  auto truth = chain();
  sampleRows(*truth, 3000, 7, "chain.csv");
  for (int32_t quality : {0, 1, 2}) {
    std::shared_ptr<CNetwork> net;
    ASSERT_EQ(learn("chain.csv", quality, &net), S_OK) << errorText();
    // Only the skeleton is compared: A -> B -> C, its reverse, and B as parent of both describe
    // the same independences, so the data cannot settle the directions.
    EXPECT_EQ(skeleton(structure(*net)), (std::set<Link>{{"A", "B"}, {"B", "C"}})) << quality;
    std::string type;
    net->get_Attribute("info_type", &type);
    const char* names[] = {"aic", "bic", "chm"};
    EXPECT_EQ(type, names[quality]);
  }
  EXPECT_TRUE(temp_.files().empty());
}

// The chain's strong links come first and may be turned away from the
// collider; A - B is judged independent, so no link between them can stand
// in, and the search has to turn the whole chain round.
TEST_F(Lernix, ChainBelowAColliderIsTurnedTheRightWay) {
  auto truth = chainBelowCollider();
  Structure expected = structureOf(*truth);
  // Structures compare their parent lists as vectors, where order counts. Both sides are sorted,
  // since C's two parents may be learned in either order.
  for (auto& [node, parents] : expected) std::sort(parents.begin(), parents.end());
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    sampleRows(*truth, 5000, seed, "collider-chain.csv");
    for (int32_t quality : {1, 2}) {
      std::shared_ptr<CNetwork> net;
      ASSERT_EQ(learn("collider-chain.csv", quality, &net), S_OK) << errorText();
      Structure learned = structure(*net);
      for (auto& [node, parents] : learned) std::sort(parents.begin(), parents.end());
      // Directions are compared here, unlike in the plain chain. A and B are independent but meet
      // in C, which fixes A -> C <- B, and turning a later link, say to D -> C, would add a
      // further parent that meets them there.
      EXPECT_EQ(learned, expected) << "seed " << seed << ", quality " << quality;
    }
  }
}

TEST_F(Lernix, ConstraintsHold) {
  auto truth = chain();
  sampleRows(*truth, 3000, 11, "chain.csv");
  std::shared_ptr<CNetwork> net;
  // Both directions of A-B prohibited, C -> A necessary though it adds nothing.
  ASSERT_EQ(learn("chain.csv", 1, &net, [](CParamLearning& p) {
              std::shared_ptr<CAttributeCollection> list;
              p.get_ProhibitionLink(&list);
              // Entries go straight into the list the getter handed out, and no put call follows;
              // the constraints hold only because that list is the parameter object's own.
              addEntry(*list, "A", "B");
              // One entry bars one direction, so ruling the link out altogether takes both.
              addEntry(*list, "B", "A");
              p.get_NeccessaryLink(&list);
              addEntry(*list, "C", "A");
            }),
            S_OK)
      << errorText();
  const std::set<Link> links = linksOf(structure(*net));
  EXPECT_FALSE(links.count({"A", "B"}));
  EXPECT_FALSE(links.count({"B", "A"}));
  EXPECT_TRUE(links.count({"C", "A"}));

  // "[ALL]" = 1: the collider's child keeps one parent.
  auto v = collider();
  sampleRows(*v, 3000, 5, "collider.csv");
  ASSERT_EQ(learn("collider.csv", 1, &net), S_OK);
  // The run without a limit is the baseline: C takes two parents here, so the limit of one below
  // has something to cut.
  EXPECT_EQ(structure(*net).at("C").size(), 2u);
  ASSERT_EQ(learn("collider.csv", 1, &net, [](CParamLearning& p) {
              std::shared_ptr<CAttributeCollection> list;
              p.get_ParentsMaxSize(&list);
              addEntry(*list, "[ALL]", "1");
            }),
            S_OK);
  for (const auto& [node, parents] : structure(*net)) EXPECT_LE(parents.size(), 1u) << node;
  // An empty network would pass the parent limit too; this makes sure that links were still
  // learned.
  EXPECT_FALSE(skeleton(structure(*net)).empty());

  // Constraints that cannot hold: a link both prohibited and necessary, or a
  // name that is no column.
  for (auto bad : {std::make_pair("A", "A"), std::make_pair("Z", "B")}) {
    // The first pair would make A its own parent. The second names Z, while collider.csv has the
    // columns A, B and C.
    EXPECT_EQ(learn("collider.csv", 1, &net, [bad](CParamLearning& p) {
                std::shared_ptr<CAttributeCollection> list;
                p.get_NeccessaryLink(&list);
                addEntry(*list, bad.first, bad.second);
              }),
              E_FAIL);
    EXPECT_EQ(errorText(), "constraint conditions are invalid.");
    // On the first round net still holds the network of the run before, so this also shows that a
    // refused call clears the caller's pointer.
    EXPECT_FALSE(net);
  }
  EXPECT_TRUE(temp_.files().empty());
}

TEST_F(Lernix, DefaultsGiveChmAndLeaveNoFile) {
  auto truth = chain();
  sampleRows(*truth, 500, 3, "chain.csv");
  std::shared_ptr<CNetwork> net;
  // Called directly and not through learn(), which would set the quality, criterion and threshold
  // and so hide the defaults.
  ASSERT_EQ(system_.LearnStructure(std::filesystem::absolute("chain.csv").string(),
                                   std::make_shared<CParamLearning>(), &net),
            S_OK)
      << errorText();
  std::string type;
  net->get_Attribute("info_type", &type);
  EXPECT_EQ(type, "chm");
  EXPECT_TRUE(temp_.files().empty());

  // A quality measure outside 0 to 2 leaves "info_type" unset.
  ASSERT_EQ(learn("chain.csv", 5, &net), S_OK) << errorText();
  net->get_Attribute("info_type", &type);
  // type still holds "chm" from the first run, so the empty text must have been written by the
  // call.
  EXPECT_EQ(type, "");

  // Unreadable data.
  EXPECT_EQ(learn("no-such-data.csv", 1, &net), E_FAIL);
  EXPECT_FALSE(errorText().empty());
  EXPECT_TRUE(temp_.files().empty());
}

TEST_F(Lernix, QuitFromTheYieldHookStopsTheRun) {
  auto alarm = readNetwork(std::string(KBX_TEST_DATA_DIR) + "/bn/alarm.xml");
  ASSERT_TRUE(alarm);
  sampleRows(*alarm, 20000, 1, "alarm.csv");
  int calls = 0;
  int32_t rate = 0;
  // The hook is called while learn() has not yet returned, which is what lets a single thread ask
  // for the progress and then for the stop.
  bn::setYieldHook([&] {
    ++calls;
    system_.get_LearningProcRate(&rate);
    system_.QuitLearning();
  });
  std::shared_ptr<CNetwork> net;
  const HRESULT hr = learn("alarm.csv", 1, &net);
  // The hook refers to local variables of this test, so it is taken out before any check can end
  // the test early.
  bn::setYieldHook({});
  EXPECT_GE(calls, 1);
  EXPECT_GE(rate, -1);
  // A stop on request reaches the caller as a failure with its own text and no network, not as a
  // partial result.
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_EQ(errorText(), "cannot open KBX-stop file");
  EXPECT_FALSE(net);
  EXPECT_TRUE(temp_.files().empty());
}

TEST_F(Lernix, LearningStartedFromTheYieldHookRunsNested) {
  auto alarm = readNetwork(std::string(KBX_TEST_DATA_DIR) + "/bn/alarm.xml");
  ASSERT_TRUE(alarm);
  sampleRows(*alarm, 5000, 3, "alarm-5000.csv");
  HRESULT inner = S_FALSE;
  std::shared_ptr<CNetwork> innerNet, outerNet;
  bn::setYieldHook([&] {
    if (inner == S_FALSE) inner = learn("alarm-5000.csv", 1, &innerNet);
  });
  const HRESULT outer = learn("alarm-5000.csv", 1, &outerNet);
  bn::setYieldHook({});
  // inner starts as S_FALSE, so S_OK also proves that the hook was called and the run inside it
  // completed.
  EXPECT_EQ(inner, S_OK);
  EXPECT_EQ(outer, S_OK) << errorText();
  ASSERT_TRUE(innerNet && outerNet);
  // Both runs had the same data and parameters, so any difference would mean that one had
  // disturbed the other.
  EXPECT_EQ(structure(*innerNet), structure(*outerNet));
  // Starts at a value other than 0, so that the 0 expected below has to come from the call.
  int32_t rate = 5;
  system_.get_LearningProcRate(&rate);
  EXPECT_EQ(rate, 0);
  EXPECT_TRUE(temp_.files().empty());
}

TEST_F(Lernix, TableOfANodeWhoseColumnIsMissingStaysAsItWas) {
  auto net = loadNetwork(std::string(KBX_TEST_DATA_DIR) + "/bn/asia.xml");
  ASSERT_TRUE(net);
  writeFile("partial.csv", "asia,tub\r\nyes,no\r\nno,no\r\n");
  std::shared_ptr<CNode> either = node(*net, "either");
  // Copied before the attempt, to compare cell by cell afterwards. The file has no column
  // "either", so the call must fail without touching the table.
  const std::vector<double> before = arrayData(*either);
  EXPECT_EQ(either->LearnCPT(std::filesystem::absolute("partial.csv").string()), E_FAIL);
  EXPECT_EQ(errorText(), "CPT calculate operation failed.");
  EXPECT_EQ(arrayData(*either), before);
  EXPECT_TRUE(temp_.files().empty());
}

TEST_F(Lernix, RefusalsOfTheDataNameTheirCause) {
  // A column of 65,536 labels and one of 65,535, the most a column may hold.
  std::string many = "id\r\n", most = "id\r\n";
  // The labels run from k0 to k65535, which makes 65,536 of them; the second text leaves out the
  // last and so stays exactly at the limit.
  for (int i = 0; i < 65536; ++i) {
    many += "k" + std::to_string(i) + "\r\n";
    if (i < 65535) most += "k" + std::to_string(i) + "\r\n";
  }
  const struct {
    const char* name;
    std::string text;
    std::string error;  // "%F": the data file
  } cases[] = {
      {"too many labels", many, "column id holds more than 65535 different labels."},
      {"column name twice", "a,b,a\r\n1,2,3\r\n2,1,3\r\n", "column name a appears more than once in data file %F."},
      {"rows of another width", "a,b\r\n1,2\r\n1\r\n2,1\r\n\r\n1,2,3\r\n",
       "data file %F, line 3: the row has 1 cells, the first line 2 (1 more rows differ)."},
      {"a quote not closed", "a,b\r\n1,2\r\n\"1,2\r\n2,1\r\n",
       "data file %F, line 3: a quoted cell is not closed or is followed by more than a comma."},
      {"text after a closing quote", "a,b\r\n\"1\"x,2\r\n",
       "data file %F, line 2: a quoted cell is not closed or is followed by more than a comma."},
      {"the most labels", most, ""},
      {"quoted cells and a line end in quotes", "\xEF\xBB\xBF" "a,b\r\n\"x, y\",\"1\r\n2\"\r\nz,3\r\n", ""},
  };
  // Numbers the data files, here and for the tables further down, so that each case has a file of
  // its own.
  int round = 0;
  std::map<std::string, std::shared_ptr<CNetwork>> learned;
  for (const auto& c : cases) {
    const std::string file = std::filesystem::absolute("refused" + std::to_string(round++) + ".csv").string();
    writeFile(file, c.text);
    std::shared_ptr<CNetwork> net;
    const HRESULT hr = learn(file, 1, &net);
    if (c.error.empty()) {
      ASSERT_EQ(hr, S_OK) << c.name << ": " << errorText();
      // Kept for the checks after the loop, which look at the states of the accepted files.
      learned[c.name] = net;
      continue;
    }
    EXPECT_EQ(hr, E_FAIL) << c.name;
    EXPECT_EQ(errorText(), std::regex_replace(c.error, std::regex("%F"), file)) << c.name;
    EXPECT_FALSE(net) << c.name;
  }
  EXPECT_TRUE(temp_.files().empty());

  // The most labels make one node of that many states; cells are read as the
  // workbench reads them.
  EXPECT_EQ(learned["the most labels"]->engine().findNode("id")->states().stateCount(), 65535);
  // Finding the node as plain "a" shows that the byte-order mark was dropped. Below, the quoted
  // comma stays inside its cell, and the line end within quotes comes back as a single "\n".
  const bn::BayesianNet& quoted = learned["quoted cells and a line end in quotes"]->engine();
  EXPECT_EQ(quoted.findNode("a")->states().labels(), (std::vector<std::string>{"x, y", "z"}));
  EXPECT_EQ(quoted.findNode("b")->states().labels(), (std::vector<std::string>{"1\n2", "3"}));

  // Learning one table refuses its data the same way and keeps the table.
  auto asia = loadNetwork(std::string(KBX_TEST_DATA_DIR) + "/bn/asia.xml");
  ASSERT_TRUE(asia);
  std::shared_ptr<CNode> either = node(*asia, "either");
  const std::vector<double> before = arrayData(*either);
  const struct {
    std::string text, error;
  } tables[] = {
      {"tub,lung,either,tub\r\nyes,no,yes,yes\r\n", "column name tub appears more than once in data file %F."},
      {"tub,lung,either\r\nyes,no,yes\r\nno,no\r\n",
       "data file %F, line 3: the row has 2 cells, the first line 3 (0 more rows differ)."},
  };
  for (const auto& t : tables) {
    const std::string file = std::filesystem::absolute("table" + std::to_string(round++) + ".csv").string();
    writeFile(file, t.text);
    EXPECT_EQ(either->LearnCPT(file), E_FAIL);
    EXPECT_EQ(errorText(), std::regex_replace(t.error, std::regex("%F"), file));
    EXPECT_EQ(arrayData(*either), before);
  }
  // A byte-order mark before the first name is no part of it.
  std::shared_ptr<CNode> asiaNode = node(*asia, "asia");
  // The literal is split after the mark because a hex escape takes in every hex digit that
  // follows, and the "a" of "asia" would be read as one.
  writeFile("bom.csv", "\xEF\xBB\xBF" "asia,tub\r\nyes,no\r\nno,no\r\nno,no\r\n");
  ASSERT_EQ(asiaNode->LearnCPT(std::filesystem::absolute("bom.csv").string()), S_OK) << errorText();
  const std::vector<double> cells = arrayData(*asiaNode);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_NEAR(cells[0] + cells[1], 1.0, 1e-12);
  EXPECT_TRUE(temp_.files().empty());
}

TEST_F(Lernix, DataInTheJapaneseCodePageMatchesTheLabels) {
  auto net = newNetwork("jp");
  std::shared_ptr<CNode> weather, umbrella;
  net->AddNode("天気", 0, 0, &weather);
  net->AddNode("傘", 0, 0, &umbrella);
  weather->put_StateLabel(0, "晴れ");
  weather->put_StateLabel(1, "雨");
  umbrella->put_StateLabel(0, "なし");
  umbrella->put_StateLabel(1, "あり");
  net->ConnectNodes(weather, umbrella);
  std::string rows = "天気,傘\r\n";
  // The counts are 3 and 0 under the first weather and 0 and 1 under the second. Without any
  // counts each cell would be (0 + 1) / (0 + 2) = 0.5, so the expected values show that the labels
  // were matched.
  for (int i = 0; i < 3; ++i) rows += "晴れ,なし\r\n";
  rows += "雨,あり\r\n";
  // The node names and labels above are UTF-8, while the file is written in code page 932; the
  // rows fit the network only if the reader converts them.
  writeFile("jp.csv", platform::utf8ToCp932(rows));
  ASSERT_EQ(umbrella->LearnCPT(std::filesystem::absolute("jp.csv").string()), S_OK) << errorText();
  // (3 + 1) / (3 + 2) and (0 + 1) / (3 + 2) under 晴れ; (0 + 1) / (1 + 2) and
  // (1 + 1) / (1 + 2) under 雨.
  const std::vector<double> cells = arrayData(*umbrella);
  const std::vector<double> expected = {0.8, 0.2, 1.0 / 3, 2.0 / 3};
  ASSERT_EQ(cells.size(), expected.size());
  for (size_t i = 0; i < cells.size(); ++i) EXPECT_NEAR(cells[i], expected[i], 1e-12) << i;
}

// 20,000 rows of child: every table learned node by node, and the network
// learned with BIC.
class LernixChild : public Lernix {
 protected:
  // The network and its rows are made once for the whole suite and shared as plain pointers, which
  // TearDownTestSuite frees. The tests must leave them unchanged; child.csv holds the same rows
  // for the library to read.
  static void SetUpTestSuite() {
    truth_ = readNetwork(std::string(KBX_TEST_DATA_DIR) + "/bn/child.xml").release();
    rows_ = new Rows(sampleRows(*truth_, 20000, 2024, "child.csv"));
  }
  static void TearDownTestSuite() {
    delete truth_;
    delete rows_;
  }
  static bn::BayesianNet* truth_;
  static Rows* rows_;
};
bn::BayesianNet* LernixChild::truth_ = nullptr;
Rows* LernixChild::rows_ = nullptr;

TEST_F(LernixChild, LearnedTablesAreNearTheTrueOnes) {
  // A second copy of the network, since LearnCPT overwrites tables and truth_ has to stay as it
  // was.
  auto net = loadNetwork(std::string(KBX_TEST_DATA_DIR) + "/bn/child.xml");
  ASSERT_TRUE(net);
  const std::string csv = std::filesystem::absolute("child.csv").string();
  std::map<std::string, size_t> column;
  for (size_t i = 0; i < rows_->names.size(); ++i) column[rows_->names[i]] = i;
  for (bn::NetNode* n : net->engine().nodes()) {
    SCOPED_TRACE(n->name());
    // Taken before LearnCPT replaces this very table.
    const std::vector<double> truth = n->table().values();
    std::shared_ptr<CCPTable> table;
    std::shared_ptr<CNode> nodeObject = node(*net, n->name());
    nodeObject->get_CPT(&table);
    // A planted value: if learning did not replace it, the comparison with bicScore at the end of
    // the loop would fail.
    table->put_Attribute("info_bic", "-99999");
    ASSERT_EQ(nodeObject->LearnCPT(csv), S_OK) << errorText();

    // Rows of each parent configuration in the data.
    const std::vector<bn::NetNode*> parents = n->parents();
    const int r = n->states().stateCount();
    std::map<int, double> rowsOf;
    for (const auto& row : rows_->cells) {
      std::vector<int> states;
      for (const bn::NetNode* p : parents) states.push_back(p->states().stateIndex(row[column[p->name()]]));
      // The states must stand in the order of parents() for the index to be right. Configurations
      // the data never reach get no entry, so they are not checked and count is at least 1 below.
      rowsOf[n->table().configurationIndex(states)] += 1.0;
    }
    const std::vector<double> learned = n->table().values();
    for (const auto& [configuration, count] : rowsOf) {
      for (int s = 0; s < r; ++s) {
        const size_t at = static_cast<size_t>(configuration * r + s);
        const double p = truth[at];
        // Four standard errors of a frequency, plus room for the one added to each cell's count,
        // which moves a frequency by less than r / (count + r). With p = 0.5, r = 2 and 100 rows
        // the bound is 0.2 + 0.0196, about 0.22.
        const double bound = 4.0 * std::sqrt(p * (1.0 - p) / count) + r / (count + r);
        EXPECT_NEAR(learned[at], p, bound) << "configuration " << configuration << " state " << s;
      }
    }
    // The family's BIC, as the shortest text that reads back as its double.
    std::string info;
    table->get_Attribute("info_bic", &info);
    EXPECT_EQ(platform::realText(std::strtod(info.c_str(), nullptr)), info);
    Structure family;
    for (const bn::NetNode* p : parents) family[n->name()].push_back(p->name());
    // Creates the entry for a node without parents, which the loop above skips. Without it the
    // structure would be empty and bicScore would return 0.
    family[n->name()];
    EXPECT_NEAR(std::atof(info.c_str()), bicScore(*rows_, family), 1e-3);
  }
  EXPECT_TRUE(temp_.files().empty());
}

TEST_F(LernixChild, BicStructureIsCloseToTheTrueOne) {
  std::shared_ptr<CNetwork> net;
  ASSERT_EQ(learn("child.csv", 1, &net), S_OK) << errorText();
  const Structure learned = structure(*net);
  const Structure truth = structureOf(*truth_);
  const std::set<Link> trueSkeleton = skeleton(truth), learnedSkeleton = skeleton(learned);
  size_t found = 0;
  // count() on a set gives 0 or 1, so this adds up the true links that were found in either
  // direction.
  for (const Link& l : trueSkeleton) found += learnedSkeleton.count(l);
  const size_t extra = learnedSkeleton.size() - found;
  // Rounding goes to the strict side in both limits: with 24 true links, 19.2 becomes 20 that must
  // be found, and 4.8 becomes 4 that may be extra.
  EXPECT_GE(found, static_cast<size_t>(std::ceil(0.8 * static_cast<double>(trueSkeleton.size()))))
      << "of " << trueSkeleton.size();
  EXPECT_LE(extra, static_cast<size_t>(0.2 * static_cast<double>(trueSkeleton.size()))) << "of " << trueSkeleton.size();
  const double learnedBic = bicScore(*rows_, learned), trueBic = bicScore(*rows_, truth);
  // BIC values are negative here, hence the absolute values. The score complements the link
  // counts, as a structure may differ in some links and still fit the rows about equally well.
  EXPECT_LE(std::fabs(learnedBic - trueBic), 0.01 * std::fabs(trueBic)) << learnedBic << " vs " << trueBic;
  // Each learned table holds its family's BIC, so that the network's score
  // is their sum.
  double sum = 0.0;
  for (const auto& [name, parents] : learned) {
    std::shared_ptr<CCPTable> table;
    node(*net, name)->get_CPT(&table);
    std::string info;
    table->get_Attribute("info_bic", &info);
    // Stops at a table without the attribute, which atof would otherwise count as 0 in the sum.
    ASSERT_FALSE(info.empty()) << name;
    sum += std::atof(info.c_str());
  }
  // Allows 1e-3 for each family, the same tolerance as the test of the single tables.
  EXPECT_NEAR(sum, learnedBic, 1e-3 * static_cast<double>(learned.size()));
  std::string type;
  net->get_Attribute("info_type", &type);
  EXPECT_EQ(type, "bic");
  EXPECT_TRUE(temp_.files().empty());
}

}  // namespace
