// Propagation through the Network class: the parameter hand-over, beliefs
// against the exact posteriors of the reference networks, repeated
// propagation over evidence files, progress, and a stop from the yield hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "bnengine/com/Attribute.h"
#include "bnengine/com/ParamLoopyBP.h"
#include "bnengine/com/ParamSmpM.h"
#include "bnengine/com/PropagationParam.h"
#include "bnengine/inference/MCMC.h"
#include "bnengine/inference/MSSM.h"
#include "bnengine/inference/YieldHook.h"
#include "bnengine/loopybp/BpParams.h"
#include "tests/bnengine/ExactCases.h"
#include "tests/bnengine/com/NetworkTestSupport.h"
#include "tests/support/ScratchFiles.h"

using namespace cvapi;
using namespace cvapi::test;
using automation::Variant;

namespace {

// Checks CNetwork's propagation from its parameter objects to the beliefs it leaves on the nodes.
// The helpers load a reference network, build a sampling or loopy parameter object, set a case's
// evidence, and measure the largest error against the exact answers. Single runs go through
// Propagate, and the fixture drives RepeatedPropagation over small CSV files written to the
// working directory. The stop tests install a hook that is called while a run is under way and
// calls back into the same network. Most tests rely on one order: clear with PropagationInit, set
// evidence, propagate, then read beliefs.
const std::string kBnDir = KBX_TEST_DATA_DIR "/bn";

std::shared_ptr<CNetwork> reference(const std::string& name) { return loadNetwork(kBnDir + "/" + name + ".xml"); }

Variant smpm(int32_t approx, int32_t value) {
  auto p = std::make_shared<CParamSmpM>();
  p->put_ApproxType(approx);
  p->put_Value(value);
  return Variant(p);
}

Variant loopy(int32_t bpType, int32_t approx, int32_t value) {
  auto p = std::make_shared<CParamLoopyBP>();
  p->put_BPType(bpType);
  p->put_ApproxType(approx);
  p->put_Value(value);
  return Variant(p);
}

// PropagationInit comes first because it drops the evidence of the case before, which lets one
// loaded network serve a whole list of cases. The function returns void since ASSERT_EQ needs
// that; a failed assertion leaves only this helper, and the calling test goes on.
void setEvidence(CNetwork& net, const exactcases::Case& c) {
  net.PropagationInit();
  for (const auto& [name, label] : c.evidence) {
    auto n = node(net, name);
    int32_t state = -1;
    n->get_StateIndex(label, &state);
    ASSERT_EQ(n->put_EvidenceState(state), S_OK) << name << "=" << label;
  }
}

// Hands exactcases a callback that looks each node up by name and reads its current beliefs, so
// the result describes the latest propagation and must be taken before the next setEvidence.
double maxError(CNetwork& net, const exactcases::Case& c) {
  return exactcases::maxError(c, [&](const std::string& name) { return beliefs(*node(net, name)); });
}

using testsupport::readFile;

// Cuts the text at each CR LF, so "a\r\nb\r\n" gives "a" and "b". A tail without a line end is
// reported as a failure and not returned. Empty text gives no lines and passes the check, since
// start and size are both 0.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    out.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
  return out;
}

// An empty cell becomes 0, because strtod finds nothing to convert in it.
std::vector<double> numbers(const std::string& line) {
  std::vector<double> out;
  std::stringstream s(line);
  for (std::string cell; std::getline(s, cell, ',');) out.push_back(std::strtod(cell.c_str(), nullptr));
  return out;
}

// Binary mode keeps the CR LF pairs exactly as the tests spell them. The temporary stream closes
// at the end of the statement, so the file is complete when the function returns.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Sets a yield hook for the life of the object.
struct Hook {
  // The hooks below capture locals by reference. Each Hook is declared after those locals and so
  // destroyed before them, also when an ASSERT returns early; its destructor then puts an empty
  // hook in place, and no later run calls into a dead frame.
  explicit Hook(bn::YieldHook hook) { bn::setYieldHook(std::move(hook)); }
  ~Hook() { bn::setYieldHook({}); }
};

}  // namespace

TEST(Propagation, ParameterObjectsBecomeTheEngineSets) {
  struct Case {
    const char* what;
    int32_t method;
    Variant param;
    const char* algorithm;  // nullptr: refused with text
    std::function<void(bn::AlgorithmParam&)> check;
    const char* text;
  };
  // Returns a checker for the parameter set. The cast to a reference throws when the set is of
  // another class, so a wrong class fails the test before any value is compared.
  auto mssm = [](int type, uint32_t value) {
    return [=](bn::AlgorithmParam& p) {
      auto& m = dynamic_cast<bn::MSSMParam&>(p);
      EXPECT_EQ(m.type(), type);
      EXPECT_EQ(m.value(), value);
    };
  };
  auto mcmc = [](int approx, uint32_t value) {
    return [=](bn::AlgorithmParam& p) {
      auto& m = dynamic_cast<bn::MCMCParam&>(p);
      EXPECT_EQ(m.sampler(), 1) << "Metropolis";
      EXPECT_EQ(m.approx(), approx);
      EXPECT_EQ(m.value(), value);
      EXPECT_EQ(m.ensemble(), 0);
    };
  };
  // The engine numbers differ from those of the object: the type is one higher and the approx
  // value is flipped. So loopy(1, 0, 3) is expected as type 2, approx 1, value 3.
  auto bp = [](int type, int approx, int value, double stepLimit) {
    return [=](bn::AlgorithmParam& p) {
      auto& m = dynamic_cast<bn::LoopyBPParam&>(p);
      EXPECT_EQ(m.type(), type);
      EXPECT_EQ(m.approx(), approx);
      EXPECT_EQ(m.value(), value);
      EXPECT_EQ(m.stepLimit(), stepLimit);
      EXPECT_EQ(m.momentum(), 0.0);
    };
  };
  // The largest double stands for no step limit. The table expects it only for the loopy row with
  // a repeat count; the other accepted loopy rows get the default limit.
  const double unlimited = std::numeric_limits<double>::max();
  const double defaultLimit = bn::LoopyBPParam::kDefaultStepLimit;
  // A Variant that holds no object, empty or a number, selects the defaults of a known method. For
  // an unknown method the text depends on the second argument: with an object the enum value is
  // named as wrong, without one the argument type is. An object of a class that does not fit the
  // method is refused as well.
  const Case cases[] = {
      {"sampling defaults", 1, smpm(0, 3), "mssm", mssm(1, 3), ""},
      {"no object: the defaults", 1, Variant(), "mssm", mssm(1, 3), ""},
      {"a number is no object", 1, Variant(7), "mssm", mssm(1, 3), ""},
      {"sampling count", 1, smpm(1, 100000), "mssm", mssm(0, 100000), ""},
      {"chain count", 3, smpm(1, 5000), "mcmc", mcmc(0, 5000), ""},
      {"chain defaults", 3, Variant(), "mcmc", mcmc(1, 3), ""},
      {"loopy revision", 2, loopy(1, 0, 3), "loopyBP", bp(2, 1, 3, defaultLimit), ""},
      {"loopy update repeat", 2, loopy(0, 1, 50), "loopyBP", bp(1, 0, 50, unlimited), ""},
      {"loopy defaults", 2, Variant(), "loopyBP", bp(1, 1, 3, defaultLimit), ""},
      {"method 4 with object", 4, smpm(0, 3), nullptr, nullptr,
       "not existing value in enum type eInferenceMethod is specified."},
      {"method 0 with object", 0, loopy(0, 0, 3), nullptr, nullptr,
       "not existing value in enum type eInferenceMethod is specified."},
      {"method 4 without object", 4, Variant(), nullptr, nullptr, "argument type is invalid."},
      {"loopy object for sampling", 1, loopy(0, 0, 3), nullptr, nullptr, "argument type is invalid."},
      {"sampling object for loopy", 2, smpm(0, 3), nullptr, nullptr, "argument type is invalid."},
      {"foreign object", 3, Variant(std::make_shared<CAttribute>()), nullptr, nullptr, "argument type is invalid."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineParam out;
    const HRESULT hr = toEngineParam(c.method, c.param, &out);
    // Refused rows carry an empty check function, and calling one would throw, so they have to
    // leave the loop here.
    if (!c.algorithm) {
      EXPECT_EQ(hr, E_INVALIDARG);
      EXPECT_EQ(errorText(), c.text);
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(out.algorithm, c.algorithm);
    ASSERT_NE(out.set, nullptr);
    c.check(*out.set);
  }
}

TEST(Propagation, StratifiedSamplingMatchesTheExactPosteriors) {
  const auto names = exactcases::networkNames(kBnDir);
  // Without a lower bound, a wrong data folder would give an empty list, and the loop below would
  // pass having tested nothing.
  ASSERT_GE(names.size(), 7u) << kBnDir;
  for (const std::string& name : names) {
    const auto ex = exactcases::load(kBnDir, name);
    auto net = reference(name);
    ASSERT_NE(net, nullptr) << name;
    for (const auto& c : ex.cases) {
      SCOPED_TRACE(name + " " + c.name);
      setEvidence(*net, c);
      ASSERT_EQ(net->Propagate(eInferenceMethodTypeMSSM, smpm(eInferenceApproxTypeCount, 100000)), S_OK)
          << errorText();
      // For independent draws the standard error at a probability of 0.5 is sqrt(0.25 / 100000),
      // about 0.0016. The bound of 0.01 is some six times that, which leaves room for evidence
      // that makes part of the samples count for little.
      EXPECT_LE(maxError(*net, c), 0.01);
    }
  }
}

TEST(Propagation, LoopyPropagationIsExactOnATree) {
  const auto ex = exactcases::load(kBnDir, "earthquake");
  auto net = reference("earthquake");
  for (const auto& c : ex.cases) {
    SCOPED_TRACE(c.name);
    setEvidence(*net, c);
    // Message passing gives exact posteriors on a network without loops, so the bound below can be
    // far tighter than the one for sampling. The network here has to stay a tree for that to hold.
    ASSERT_EQ(net->Propagate(eInferenceMethodTypeLoopyBP,
                             loopy(eInferenceBPTypeUpdate, eInferenceApproxTypePrecision, 9)),
              S_OK)
        << errorText();
    EXPECT_LE(maxError(*net, c), 1e-6);
  }
}

TEST(Propagation, ChainRunsAndRefusedMethodsAndInit) {
  auto net = reference("asia");
  ASSERT_NE(net, nullptr);
  std::shared_ptr<CNode> smoke = node(*net, "smoke");
  smoke->put_EvidenceState(0);
  const HRESULT hr = net->Propagate(eInferenceMethodTypeMCMC, smpm(eInferenceApproxTypeCount, 5000));
  // Only success is asked for, not S_OK, so another success code of the chain run passes too.
  ASSERT_TRUE(succeeded(hr)) << errorText();
  std::shared_ptr<CNodeCollection> all;
  net->get_Nodes(&all);
  for (const auto& n : all->items()) {
    const auto b = beliefs(*std::static_pointer_cast<CNode>(n));
    double sum = 0;
    for (double v : b) sum += v;
    EXPECT_NEAR(sum, 1.0, 1e-9);
  }
  // An exact comparison is right here: a node with evidence has all its weight on the observed
  // state, with no sampling error.
  EXPECT_EQ(beliefs(*smoke), (std::vector<double>{1.0, 0.0}));

  // Kept to show that a refused method leaves the beliefs of the last good run in place.
  const auto before = beliefs(*node(*net, "lung"));
  EXPECT_EQ(net->Propagate(4, smpm(0, 3)), E_INVALIDARG);
  EXPECT_EQ(errorText(), "not existing value in enum type eInferenceMethod is specified.");
  EXPECT_EQ(net->Propagate(4, Variant()), E_INVALIDARG);
  EXPECT_EQ(errorText(), "argument type is invalid.");
  EXPECT_EQ(beliefs(*node(*net, "lung")), before);

  ASSERT_EQ(net->PropagationInit(), S_OK);
  for (const auto& n : all->items()) {
    // This local hides the node() helper inside the loop body.
    auto* node = static_cast<CNode*>(n.get());
    // A belief of -1 marks a state with no result, which cannot be mistaken for a probability.
    for (double v : beliefs(*node)) EXPECT_EQ(v, -1.0);
    bool evidence = true;
    node->get_IsEvidence(&evidence);
    EXPECT_FALSE(evidence);
  }
}

TEST(Propagation, EngineFailureComesBackWithItsText) {
  auto net = newNetwork("impossible");
  std::shared_ptr<CNode> a, b;
  net->AddNode("a", 0, 0, &a);
  net->AddNode("b", 0, 0, &b);
  net->ConnectNodes(a, b);
  putArrayData(*a, {0.5, 0.5});
  // Evidence that the table makes impossible.
  putArrayData(*b, {1.0, 0.0, 1.0, 0.0});
  // Both rows of b's table, one for each state of a, give state 1 the probability 0. Whatever is
  // drawn for a, the sample's weight is therefore 0, and a hundred samples are enough to reach the
  // error.
  b->put_EvidenceState(1);
  EXPECT_EQ(net->Propagate(eInferenceMethodTypeMSSM, smpm(eInferenceApproxTypeCount, 100)), E_FAIL);
  EXPECT_EQ(errorText(), "[MSSM] evidence has probability 0 in every sample.");
}

TEST(Propagation, RateOfARunAndOfRepeatedRows) {
  struct Case {
    int32_t p;
    int64_t done, total;
    int32_t rate;
  };
  // Each row of a repeated run counts 100 in done and total, and p is the percentage of the
  // current row. The expected rates fit (done + p) * 100 / total, rounded down: (200 + 50) * 100 /
  // 400 = 62.5 gives 62. A total of 0 means a single run, whose p is returned as it is. The last
  // case has totals beyond 32 bits.
  const Case cases[] = {
      {37, 0, 0, 37},                                // a single run: its own progress
      {50, 200, 400, 62},                            // halfway through the third of four rows
      {0, 0, 400, 0},
      {100, 300, 400, 100},
      {50, 2999999900LL, 3000000000LL, 99},          // 30 million rows: no overflow
  };
  for (const Case& c : cases)
    EXPECT_EQ(CNetwork::procRate(c.p, c.done, c.total), c.rate) << c.p << " " << c.done << " " << c.total;

  auto net = newNetwork();
  // Starts at -1 so that the 0 expected below must have been written by the call.
  int32_t rate = -1;
  EXPECT_EQ(net->get_PropagationProcRate(&rate), S_OK);
  EXPECT_EQ(rate, 0) << "no run";
  EXPECT_EQ(net->QuitPropagation(), S_OK);
}

class RepeatedPropagation : public ::testing::Test {
 protected:
  void SetUp() override {
    net = reference("earthquake");
    ASSERT_NE(net, nullptr);
    // The file mixes the special inputs: a column that names no node, an empty cell in each data
    // row, and a remark line between the rows that must not count as a row.
    writeFile("two.csv", "Burglary,Nothing,JohnCalls,MaryCalls\r\nTrue,True,,False\r\n# a remark\r\n,False,True,True\r\n");
  }

  // The defaults for map and hidden are empty Variants, which mean no state file and no extra
  // texts that stand for missing evidence.
  HRESULT run(const std::string& evidence, const std::string& beliefs, Variant map = {}, Variant hidden = {}) {
    return net->RepeatedPropagation(eInferenceMethodTypeLoopyBP, loopy(0, 0, 9), evidence, beliefs, map, hidden);
  }

  std::shared_ptr<CNetwork> net;
};

TEST_F(RepeatedPropagation, TwoRowsGiveThreeLinesInBothFiles) {
  ASSERT_EQ(run("two.csv", "two.bel", Variant("two.map")), S_OK) << errorText();
  const auto bel = lines(readFile("two.bel"));
  const auto map = lines(readFile("two.map"));
  ASSERT_EQ(bel.size(), 3u);
  ASSERT_EQ(map.size(), 3u);
  // The column naming no node is left out; its cells give no evidence.
  EXPECT_EQ(bel[0], "Burglary.True,Burglary.False,JohnCalls.True,JohnCalls.False,MaryCalls.True,MaryCalls.False");
  EXPECT_EQ(map[0], "Burglary,JohnCalls,MaryCalls");

  // Each row's beliefs are those of one propagation with the row's evidence.
  const std::vector<std::vector<std::pair<const char*, int32_t>>> rows = {
      {{"Burglary", 0}, {"MaryCalls", 1}}, {{"JohnCalls", 0}, {"MaryCalls", 0}}};
  // State 0 is True and state 1 is False, so the first row's "True,,False" becomes Burglary 0 and
  // MaryCalls 1, with nothing set for JohnCalls.
  for (size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(r);
    // Without this, the evidence of the row before would stay set, and the comparison would mix
    // two rows.
    net->PropagationInit();
    for (const auto& [name, state] : rows[r]) node(*net, name)->put_EvidenceState(state);
    ASSERT_EQ(net->Propagate(eInferenceMethodTypeLoopyBP, loopy(0, 0, 9)), S_OK);
    std::vector<double> expected;
    std::string mostProbable;
    for (const char* name : {"Burglary", "JohnCalls", "MaryCalls"}) {
      const auto b = beliefs(*node(*net, name));
      expected.insert(expected.end(), b.begin(), b.end());
      // A tie goes to the first state, here True.
      mostProbable += std::string(mostProbable.empty() ? "" : ",") + (b[0] >= b[1] ? "True" : "False");
    }
    const auto got = numbers(bel[r + 1]);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-12) << i;
    EXPECT_EQ(map[r + 1], mostProbable);
  }
  // The nodes keep the last row's evidence; the caches were not touched by
  // the repeated run.
  int32_t state = -1;
  // Clears the evidence and beliefs left by the single runs above, so that what is read afterwards
  // can only come from the repeated run.
  net->PropagationInit();
  ASSERT_EQ(run("two.csv", "two.bel"), S_OK);
  node(*net, "JohnCalls")->get_EvidenceState(&state);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(beliefs(*node(*net, "Alarm")), (std::vector<double>{-1.0, -1.0}));
}

TEST_F(RepeatedPropagation, FilesAndArguments) {
  writeFile("header.csv", "Burglary,Alarm\r\n");
  writeFile("hidden.csv", "Burglary,Alarm\r\n?,True\r\n");
  // The cases list the whole content of this folder, so leftovers of an earlier run would make
  // them fail.
  std::filesystem::remove_all("out");
  std::filesystem::create_directory("out");

  struct Case {
    const char* what;
    std::function<HRESULT()> call;
    HRESULT result;
    const char* text;
    std::vector<std::string> files;  // what the folder "out" holds afterwards
  };
  // The cases share the folder and must run in this order, since each list includes the files of
  // the cases before. The lists also show the order of the checks. Wrong no-evidence texts and a
  // missing evidence file leave no output at all. A state file that cannot be opened leaves f.bel,
  // so the belief file is opened first. A bad method leaves i.bel, so it is found only after the
  // outputs are opened.
  const Case cases[] = {
      {"no most-probable-state name", [&] { return run("two.csv", "out/a.bel"); }, S_OK, "", {"a.bel"}},
      {"an empty one", [&] { return run("two.csv", "out/b.bel", Variant("")); }, S_OK, "", {"a.bel", "b.bel"}},
      {"no rows", [&] { return run("header.csv", "out/c.bel", Variant("out/c.map")); }, S_OK, "",
       {"a.bel", "b.bel", "c.bel", "c.map"}},
      {"numbers as no-evidence texts",
       [&] { return run("two.csv", "out/d.bel", {}, Variant(automation::makeArray(std::vector<int32_t>{1, 2}))); },
       E_INVALIDARG, "", {"a.bel", "b.bel", "c.bel", "c.map"}},
      {"one text, no array", [&] { return run("two.csv", "out/d.bel", {}, Variant("?")); }, E_INVALIDARG, "",
       {"a.bel", "b.bel", "c.bel", "c.map"}},
      {"belief file in a missing folder", [&] { return run("two.csv", "out/none/e.bel"); }, E_FAIL,
       "cannot open file out/none/e.bel.", {"a.bel", "b.bel", "c.bel", "c.map"}},
      {"state file in a missing folder", [&] { return run("two.csv", "out/f.bel", Variant("out/none/f.map")); },
       E_FAIL, "cannot open file out/none/f.map.", {"a.bel", "b.bel", "c.bel", "c.map", "f.bel"}},
      {"missing evidence file", [&] { return run("none.csv", "out/g.bel"); }, E_FAIL,
       "[EvidenceFile] Couldn't open none.csv", {"a.bel", "b.bel", "c.bel", "c.map", "f.bel"}},
      {"no-evidence text", [&] {
         return run("hidden.csv", "out/h.bel", {}, Variant(automation::makeArray(std::vector<std::string>{"?"})));
       }, S_OK, "", {"a.bel", "b.bel", "c.bel", "c.map", "f.bel", "h.bel"}},
      {"bad method", [&] {
         return net->RepeatedPropagation(4, Variant(), "two.csv", "out/i.bel", Variant(), Variant());
       }, E_INVALIDARG, "argument type is invalid.", {"a.bel", "b.bel", "c.bel", "c.map", "f.bel", "h.bel", "i.bel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The successful cases expect an empty text, so the message of a failed case before them has
    // to go.
    clearErrorInfo();
    EXPECT_EQ(c.call(), c.result);
    EXPECT_EQ(errorText(), c.text);
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator("out")) files.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, and the expected lists are sorted by name.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.files);
  }
  // An evidence file with a header but no rows gives empty output files, without even a header
  // line.
  EXPECT_EQ(readFile("out/c.bel"), "");
  EXPECT_EQ(readFile("out/c.map"), "");
  const auto hidden = lines(readFile("out/h.bel"));
  ASSERT_EQ(hidden.size(), 2u);
  const auto b = numbers(hidden[1]);
  // Two nodes with two states each: the cells 0 and 1 belong to Burglary, 2 and 3 to Alarm. Alarm
  // was observed as True, so cell 2 is exactly 1.
  ASSERT_EQ(b.size(), 4u);
  EXPECT_GT(b[0], 0.0);
  EXPECT_LT(b[0], 1.0) << "\"?\" gave no evidence on Burglary";
  EXPECT_EQ(b[2], 1.0);
}

TEST(PropagationStop, AHookReachesTheRunningChainAndStopsIt) {
  auto net = reference("asia");
  ASSERT_NE(net, nullptr);
  HRESULT busyAdd = S_OK, busyInit = S_OK, busyEvidence = S_OK;
  std::string busyText;
  int32_t rate = -1;
  int calls = 0;
  std::weak_ptr<CNetwork> watch = net;
  Hook hook([&] {
    // Only the first call acts; later calls would overwrite the recorded results, perhaps after
    // the stop has taken effect.
    if (++calls > 1) return;
    auto n = watch.lock();
    std::shared_ptr<CNode> added;
    busyAdd = n->AddNode("extra", 0, 0, &added);
    // Read at once, before the refused calls that follow can put their own text in its place.
    busyText = errorText();
    busyInit = n->PropagationInit();
    busyEvidence = node(*n, "smoke")->put_EvidenceState(0);
    n->get_PropagationProcRate(&rate);
    n->QuitPropagation();
  });
  // The full sampling would take hours: only the stop ends it within the
  // test program's time limit (the hang guard).
  const HRESULT hr = net->Propagate(eInferenceMethodTypeMCMC, smpm(eInferenceApproxTypeCount, 2000000000));
  // A single run that was stopped still reports success and keeps what it has sampled, unlike a
  // stopped repeated run, which fails.
  ASSERT_TRUE(succeeded(hr)) << errorText();
  EXPECT_GE(calls, 1);
  EXPECT_EQ(busyAdd, E_FAIL);
  EXPECT_EQ(busyText, "network is busy.");
  EXPECT_EQ(busyInit, E_FAIL);
  EXPECT_EQ(busyEvidence, E_FAIL);
  EXPECT_GE(rate, 0);
  EXPECT_LE(rate, 100);
  // The beliefs of the steps done.
  const auto b = beliefs(*node(*net, "lung"));
  EXPECT_NEAR(b[0] + b[1], 1.0, 1e-9);
  // Idle again.
  std::shared_ptr<CNode> added;
  EXPECT_EQ(net->AddNode("extra", 0, 0, &added), S_OK);
  net->get_PropagationProcRate(&rate);
  EXPECT_EQ(rate, 0);
}

TEST(PropagationStop, PrecisionRunsOfBothSamplersShowProgressAndStopOnRequest) {
  // Evidence on leaves of the largest reference network and a threshold of
  // 10^-12: the runs would double their samples for hours, so only the stop
  // ends them within the test program's time limit (the hang guard).  The
  // stop is asked once the run's progress has been seen above 0 three times;
  // it follows the share of the precision reached, far below half here,
  // not the share of the pass under way.
  const auto ex = exactcases::load(kBnDir, "alarm");
  const auto leaves = std::find_if(ex.cases.begin(), ex.cases.end(), [](const auto& c) { return c.name == "leaves"; });
  ASSERT_NE(leaves, ex.cases.end());
  for (const int32_t method : {eInferenceMethodTypeMSSM, eInferenceMethodTypeMCMC}) {
    SCOPED_TRACE(method);
    // Each sampler gets a newly loaded network, so neither sees beliefs or evidence left by the
    // other.
    auto net = reference("alarm");
    ASSERT_NE(net, nullptr);
    setEvidence(*net, *leaves);
    std::vector<int32_t> moved;
    std::weak_ptr<CNetwork> watch = net;
    Hook hook([&] {
      if (moved.size() >= 3) return;
      auto n = watch.lock();
      int32_t rate = 0;
      n->get_PropagationProcRate(&rate);
      // Calls made before the run shows any progress are not counted, so the stop waits for three
      // readings above 0.
      if (rate <= 0) return;
      moved.push_back(rate);
      if (moved.size() == 3) n->QuitPropagation();
    });
    const HRESULT hr = net->Propagate(method, smpm(eInferenceApproxTypePrecision, 12));
    EXPECT_TRUE(succeeded(hr)) << errorText();
    // Fewer than three readings would mean that the run ended by itself before the hook asked for
    // the stop.
    ASSERT_EQ(moved.size(), 3u);
    for (int32_t rate : moved) EXPECT_LT(rate, 50) << testing::PrintToString(moved);
    // Beliefs of the samples drawn before the stop; idle again.
    for (const auto& [name, exact] : leaves->posteriors) {
      for (double b : beliefs(*node(*net, name))) {
        EXPECT_GE(b, 0.0) << name;
        EXPECT_LE(b, 1.0) << name;
      }
    }
    int32_t rate = -1;
    net->get_PropagationProcRate(&rate);
    EXPECT_EQ(rate, 0);
  }
}

TEST(PropagationStop, AStoppedRepeatedRunWritesNoMoreAndFails) {
  auto net = reference("asia");
  ASSERT_NE(net, nullptr);
  writeFile("stop.csv", "smoke,dysp\r\nyes,\r\nno,yes\r\n");
  std::weak_ptr<CNetwork> watch = net;
  // Asks for the stop at every call, so the run ends during its first row.
  Hook hook([&] { watch.lock()->QuitPropagation(); });
  EXPECT_EQ(net->RepeatedPropagation(eInferenceMethodTypeMCMC, smpm(eInferenceApproxTypeCount, 100000000), "stop.csv",
                                     "stop.bel", Variant("stop.map"), Variant()),
            E_FAIL);
  EXPECT_EQ(errorText(), "propagation was stopped.");
  // Neither the header nor a row is there: a row that was cut short leaves no partial line.
  EXPECT_EQ(readFile("stop.bel"), "");
  EXPECT_EQ(readFile("stop.map"), "");
}

TEST(PropagationStop, AHookThatDropsEveryReferenceLeavesTheRunWhole) {
  auto net = reference("asia");
  ASSERT_NE(net, nullptr);
  CNetwork* raw = net.get();
  // The hook gives up the test's own reference first and then uses the raw pointer, so the running
  // call itself has to keep the network alive. The test on net makes this happen once. After
  // Propagate returns, raw may point to a destroyed network and must not be used.
  Hook hook([&] {
    if (net) {
      net.reset();
      raw->QuitPropagation();
    }
  });
  EXPECT_TRUE(succeeded(raw->Propagate(eInferenceMethodTypeMCMC, smpm(eInferenceApproxTypeCount, 100000000))));
}
