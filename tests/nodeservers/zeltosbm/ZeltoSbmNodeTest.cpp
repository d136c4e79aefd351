// The model node object in-process: its info file, a run of a transport
// model with its outputs, solution text and the files it leaves where, saving results
// under a prefix, and the change check, export and import that keep the
// node's count and solution.
#include <gtest/gtest.h>

#include <set>

#include "SbmFixture.h"
#include "model/NodeIOCommon.h"
#include "nodeservers/zelto/ZeltoSbmStart.h"
#include "nodeservers/zelto/ZeltoWindows.h"
#include "nodeservers/zelto/gui/ZeltoWindowsGui.h"

using namespace zeltosbmtest;
using namespace zeltotest;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// The private info-file operations, opened for the tests.
struct Probe : ZeltoSbm::clsStart {
  using clsStart::findInfoFiles;
  using clsStart::readInfoFile;
  using clsStart::writeInfoFile;
};

std::vector<std::string> solutionBlock(const std::string& info) {
  auto lines = infoLines(info);
  if (lines.size() < 5) return {};
  return std::vector<std::string>(lines.begin() + 3, lines.end());
}

struct NodeRun : SbmEnv {
  std::string model, info, stemInfo;
  std::shared_ptr<ZeltoSbm::clsStart> node;

  explicit NodeRun(const std::string& name) : SbmEnv(name) {
    zelto::installWindows();
    model = writeModel("transport.sbm", readFile(dataPath("transport.sbm")));
    info = dirs.work + "/qelNode7.dummyOutput.ifo";
    stemInfo = dirs.work + "/qelNode7.ifo";
    auto first = std::make_shared<ZeltoSbm::clsStart>();
    EXPECT_TRUE(callBool(first, "activeXInitMakeInfoFile",
                         {Variant(dirs.propertyFile), Variant(kit.server()), Variant(info), Variant(model)}));
  }
  // A fresh object bound to the node with the transport data as inputs
  // (the costs as a CSV file, or as given), run.
  bool run(const std::string& costs = dataPath("cost.csv")) {
    node = std::make_shared<ZeltoSbm::clsStart>();
    Args load{Variant(dirs.propertyFile),
              Variant(int32_t{2}),
              Variant(automation::makeArray(std::vector<std::string>{dataPath("transport.dat"), costs})),
              Variant(automation::makeArray(std::vector<int32_t>(2))),
              Variant(int32_t{1}),
              Variant(automation::makeArray(std::vector<std::string>(2))),
              Variant(automation::makeArray(std::vector<int32_t>(2))),
              Variant(stemInfo)};
    return automation::call(node, "loadObject", load).toBool() && callBool(node, "run");
  }
  std::vector<std::string> outputs() {
    Args out{Variant(int32_t{0}), Variant(), Variant(false)};
    automation::call(node, "getOutputInfo", out);
    std::vector<std::string> names;
    for (int32_t i = 1; i <= out[0].toLong(); ++i) names.push_back(out[1].array().at(i).toString());
    return names;
  }
};

}  // namespace

TEST(ZeltoSbmNode, FreshObjectAnswers) {
  auto obj = std::make_shared<ZeltoSbm::clsStart>();
  Args out{Variant(int32_t{0}), Variant(), Variant(false)};
  EXPECT_TRUE(automation::call(obj, "getOutputInfo", out).toBool());
  EXPECT_EQ(out[0].toLong(), 1);
  EXPECT_EQ(out[1].array().at(1).toString(), "dummyOutput");
  EXPECT_TRUE(out[2].toBool());
  Args in{Variant(int32_t{5}), Variant(), Variant(false)};
  automation::call(obj, "getInputInfo", in);
  EXPECT_EQ(in[0].toLong(), 0);
  EXPECT_TRUE(in[2].toBool());
  Args icons{Variant(""), Variant(""), Variant("")};
  automation::call(obj, "getIconImageFileName", icons);
  EXPECT_EQ(icons[1].toString(), "zelto2.ico");
  Args fmt{Variant("")};
  automation::call(obj, "getInputFormat", fmt);
  EXPECT_EQ(fmt[0].toString(), "kbx,zelto.dat");
  automation::call(obj, "getOutputFormat", fmt);
  EXPECT_EQ(fmt[0].toString(), "kbx,zelto.txt");
  Args help{Variant(), Variant(int32_t{0})};
  automation::call(obj, "getHelpInfo", help);
  EXPECT_EQ(help[1].toLong(), 2510);
  EXPECT_FALSE(callBool(obj, "outputFormatChanged"));
  EXPECT_EQ(ZeltoSbm::clsStart::memberTable().back(), "saveResult");
}

TEST(ZeltoSbmNode, InfoFileFormsAndTheNewestInfoFile) {
  const std::string dir = testsupport::freshFolder("infoforms");
  const std::string info = dir + "/qelNode1.x.ifo";
  const std::string block = dir + "/block.txt";
  struct Case {
    std::string what, text;
    bool stamped;
    int32_t count;
    std::string solution;
  };
  const std::vector<Case> cases = {
      {"model path only", "m.sbm\r\n", false, 0, ""},
      {"no date, no number", "m.sbm\r\nnot a date\r\nmany\r\n", false, 0, ""},
      {"solution block", "m.sbm\r\n2024/05/06 07:08:09\r\n3\r\nbegin of solfile.sol\r\nl1\r\n\r\nl3\r\nend of solfile.sol\r\n",
       true, 3, "l1\r\n\r\nl3\r\n"},
  };
  Probe probe;
  for (const Case& c : cases) {
    writeFile(info, c.text);
    zelto::InfoFile read;
    ASSERT_TRUE(probe.readInfoFile(info, read, block)) << c.what;
    EXPECT_EQ(read.bodyPath, (fs::current_path() / "m.sbm").string()) << c.what;
    EXPECT_EQ(read.stamp == zelto::defaultStamp(), !c.stamped) << c.what;
    EXPECT_EQ(read.count, c.count) << c.what;
    EXPECT_EQ(readFile(block), c.solution) << c.what;
    // Written back: three lines, or the block between its two marks.
    probe.writeInfoFile(info, read, block);
    EXPECT_EQ(infoLines(info).size(), c.solution.empty() ? 3u : 8u) << c.what;
  }
  zelto::InfoFile none;
  EXPECT_FALSE(probe.readInfoFile(dir + "/missing.ifo", none, ""));

  // Of two info files of one stem the one modified last counts; of equal
  // times the first in name order.
  const std::string a = dir + "/qelNode1.a.ifo", b = dir + "/qelNode1.b.ifo";
  writeFile(a, "a\r\n");
  writeFile(b, "b\r\n");
  const auto t = fs::last_write_time(a);
  fs::last_write_time(b, t - std::chrono::seconds(5));
  fs::last_write_time(info, t - std::chrono::seconds(9));
  EXPECT_EQ(probe.findInfoFiles(dir + "/qelNode1.ifo"), a);
  fs::last_write_time(b, t + std::chrono::seconds(5));
  EXPECT_EQ(probe.findInfoFiles(dir + "/qelNode1.ifo"), b);
  fs::last_write_time(a, t + std::chrono::seconds(5));
  EXPECT_EQ(probe.findInfoFiles(dir + "/qelNode1.ifo"), a);
  EXPECT_EQ(probe.findInfoFiles(dir + "/qelNode9.ifo"), dir + "/qelNode9.ifo");

  // A work folder of our own whose name holds "\" is searched as it is
  // named; a stored model path in Windows form reads with slashes.
  const std::string slashed = testsupport::freshFolder("info\\forms");
  const std::string inSlashed = slashed + "/qelNode1.c.ifo";
  writeFile(inSlashed, "sub\\m.sbm\r\n");
  EXPECT_EQ(probe.findInfoFiles(slashed + "/qelNode1.ifo"), inSlashed);
  zelto::InfoFile stored;
  ASSERT_TRUE(probe.readInfoFile(inSlashed, stored, block));
  EXPECT_EQ(stored.bodyPath, (fs::current_path() / "sub/m.sbm").string());
}

TEST(ZeltoSbmNode, RunSaveAndCarryTheResults) {
  NodeRun env("noderun");
  ASSERT_TRUE(env.run());
  EXPECT_TRUE(callBool(env.node, "outputFormatChanged"));  // compiled
  EXPECT_EQ(env.outputs(), (std::vector<std::string>{"status", "x", "y"}));
  for (const char* f : {"qelNode7.status.qdt", "qelNode7.x.qdt", "qelNode7.y.nxt"})
    EXPECT_TRUE(fs::exists(env.dirs.work + "/" + f)) << f;
  EXPECT_FALSE(fs::exists(env.dirs.work + "/qelNode7.solfile.nxt"));
  const auto lines = infoLines(env.info);
  ASSERT_GT(lines.size(), 5u);
  EXPECT_EQ(lines[0], env.model);
  EXPECT_EQ(lines[2], "3");
  EXPECT_EQ(lines[3], "begin of solfile.sol");
  EXPECT_EQ(lines.back(), "end of solfile.sol");
  EXPECT_NE(readFile(env.info).find("Status:     OPTIMAL"), std::string::npos);
  Args dsp{Variant(automation::makeArray(std::vector<int32_t>(1, 7)))};
  EXPECT_TRUE(automation::call(env.node, "getResult", dsp).toBool());
  EXPECT_EQ(dsp[0].array().items, std::vector<Variant>(4, Variant(int32_t{0})));
  const auto block = solutionBlock(env.info);

  // The same model again: nothing rebuilt, the same count.
  ASSERT_TRUE(env.run());
  EXPECT_FALSE(callBool(env.node, "outputFormatChanged"));

  // Saving under the prefix "best".
  const std::string saved = env.models + "/saved";
  fs::create_directories(saved);
  std::string askedFolder, askedFilter;
  zelto::windows().chooseSaveFile = [&](const std::string&, const std::string& folder, const std::string& filter) {
    askedFolder = folder;
    askedFilter = filter;
    return saved + "/best";
  };
  Args qdt{Variant("qdt"), Variant(env.stemInfo), Variant(env.dirs.propertyFile), Variant(env.kit.server())};
  EXPECT_TRUE(automation::call(env.node, "saveResult", qdt).toBool());
  EXPECT_EQ(askedFolder, env.models);
  EXPECT_EQ(askedFilter, "データファイル (*.qdt)|*.qdt");
  EXPECT_TRUE(fs::exists(saved + "/best.x.qdt"));
  EXPECT_TRUE(fs::exists(saved + "/best.status.qdt"));
  Args csv{Variant("csv"), Variant(env.stemInfo), Variant(env.dirs.propertyFile), Variant(env.kit.server())};
  EXPECT_TRUE(automation::call(env.node, "saveResult", csv).toBool());
  EXPECT_NE(readFile(saved + "/best.x.csv").find("s1,d2,200"), std::string::npos) << readFile(saved + "/best.x.csv");
  EXPECT_EQ(readFile(saved + "/best.y.txt"), readFile(env.dirs.work + "/qelNode7.y.nxt"));
  const std::string sol = readFile(saved + "/best.solfile.sol");
  EXPECT_NE(sol.find("Status:     OPTIMAL"), std::string::npos);
  EXPECT_FALSE(fs::exists(saved + "/best.solfile.txt"));
  // Without a node-run server the text form cannot be made.
  modDLL::dllRunNode.reset();
  Args none{Variant("csv"), Variant(env.stemInfo), Variant(env.dirs.propertyFile), Variant()};
  EXPECT_FALSE(automation::call(env.node, "saveResult", none).toBool());
  EXPECT_EQ(env.boxes.texts(), std::vector<std::string>{"ZeltoSbm.exe の dllRunNode が Nothing になっています。"});
  zelto::windows().chooseSaveFile = [](const std::string&, const std::string&, const std::string&) { return ""; };
  EXPECT_FALSE(automation::call(env.node, "saveResult", qdt).toBool());  // cancelled
  modDLL::dllRunNode = env.kit.server();

  // The change check keeps count and solution.
  std::string text = readFile(env.info);
  const size_t line2 = text.find("\r\n") + 2;
  text.replace(line2, text.find("\r\n", line2) - line2, "2000/01/01 00:00:00");
  writeFile(env.info, text);
  fs::last_write_time(env.model, fs::file_time_type::clock::now() - std::chrono::seconds(10));
  EXPECT_TRUE(callBool(env.node, "hasChanged"));
  EXPECT_FALSE(callBool(env.node, "hasChanged"));
  EXPECT_EQ(infoLines(env.info)[2], "3");
  EXPECT_EQ(solutionBlock(env.info), block);

  // Export, then import of the old layout "<stem>.zelto/model.sbm".
  const std::string project = env.dirs.root + "/export.kbx";
  fs::create_directories(project);
  EXPECT_TRUE(projectCall(env.node, "export", env.dirs.propertyFile, env.stemInfo, project, "輸送"));
  EXPECT_EQ(readFile(project + "/qelNode7.sbm"), readFile(env.model));
  const std::string old = env.dirs.root + "/old.kbx";
  fs::create_directories(old + "/qelNode7.zelto");
  fs::copy_file(env.model, old + "/qelNode7.zelto/model.sbm");
  writeFile(old + "/KBXVersionNumber.txt", "1.3\r\n");
  auto importer = std::make_shared<ZeltoSbm::clsStart>();
  EXPECT_TRUE(projectCall(importer, "import", env.dirs.propertyFile, env.info, old, "輸送", env.kit.server()));
  const auto imported = infoLines(env.info);
  EXPECT_EQ(imported[0], env.dirs.userRoot + "/old/files/輸送.sbm");
  EXPECT_EQ(imported[2], "3");
  EXPECT_EQ(solutionBlock(env.info), block);
  EXPECT_EQ(readFile(old + "/qelNode7.dummyOutput.ifo"), readFile(env.info));
}

// The entries of a folder by name (none for a missing folder).
std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
  return names;
}

// A run, compiling or not, on a data-sheet input that it hands over as
// text: beside the model stays only its load module; the node's folder
// holds the node's files and the load module's raw results under their own
// names, no second copy of a converted table; the servers' work folder
// keeps nothing of it.  The compile failure's status output alike.
TEST(ZeltoSbmNode, ARunLeavesItsFilesWhereTheyAreNamedAndNothingInTemp) {
  NodeRun env("runfiles");
  const std::string inputs = env.dirs.root + "/inputs";
  fs::create_directories(inputs);
  const std::string costs = inputs + "/qelNode3.costs.qdt";
  ASSERT_TRUE(NodeIOCommon::NodeIOCommon_makeQdtFileFromCsvFile(dataPath("cost.csv"), costs, inputs + "/c.col"));
  fs::remove(inputs + "/c.col");
  const std::set<std::string> nodeFiles{"qelNode7.dummyOutput.ifo", "qelNode7.status.qdt", "qelNode7.x.qdt",
                                        "qelNode7.y.nxt", "status.csv", "x.csv", "y.txt", "solfile.txt"};
  for (const char* pass : {"compiled", "run again"}) {
    ASSERT_TRUE(env.run(costs)) << pass;
    EXPECT_EQ(env.outputs(), (std::vector<std::string>{"status", "x", "y"})) << pass;
    EXPECT_EQ(namesIn(env.models), (std::set<std::string>{"transport.sbm", "transport.exe"})) << pass;
    EXPECT_EQ(namesIn(env.dirs.work), nodeFiles) << pass;
    EXPECT_EQ(namesIn(env.work()), std::set<std::string>{}) << pass;
    EXPECT_EQ(namesIn(inputs), std::set<std::string>{"qelNode3.costs.qdt"}) << pass;
  }

  // A model that does not compile: its status output.
  fs::remove(env.models + "/transport.exe");
  writeFile(env.model, "this is no model;\n");
  ASSERT_TRUE(env.run(costs));
  EXPECT_EQ(env.outputs(), (std::vector<std::string>{"status"}));
  EXPECT_EQ(namesIn(env.models), (std::set<std::string>{"transport.sbm"}));
  EXPECT_EQ(namesIn(env.work()), std::set<std::string>{});
  EXPECT_TRUE(fs::exists(env.dirs.work + "/qelNode7.status.qdt"));
  EXPECT_FALSE(fs::exists(env.dirs.work + "/status.qdt"));
}

TEST(ZeltoSbmNode, RunWithoutResultsOffersNoOutputs) {
  NodeRun env("noresults");
  // A load module that leaves nothing: the run has no outputs.
  const std::string module = env.models + "/transport.exe";
  writeFile(module, "#!/bin/sh\nexit 0\n");
  fs::permissions(module, fs::perms::owner_all);
  fs::last_write_time(module, fs::last_write_time(env.model));
  ASSERT_TRUE(env.run());
  EXPECT_TRUE(env.outputs().empty());
  Args dsp{Variant(automation::makeArray(std::vector<int32_t>(2, 7)))};
  EXPECT_FALSE(automation::call(env.node, "getResult", dsp).toBool());
  EXPECT_EQ(dsp[0].array().items, std::vector<Variant>(2, Variant(int32_t{7})));
  EXPECT_EQ(infoLines(env.info).size(), 3u);
}

// A run after an earlier one whose load module writes no status table (and
// no text result): the node keeps no status or text of the earlier run
// beside its new table, so that neither the workbench nor a save of the
// results pairs them; the new table is the node's.
TEST(ZeltoSbmNode, ARunKeepsNoResultOfAnEarlierRunBesideItsOwn) {
  NodeRun env("stale");
  ASSERT_TRUE(env.run());
  for (const char* f : {"qelNode7.status.qdt", "qelNode7.x.qdt", "qelNode7.y.nxt"})
    ASSERT_TRUE(fs::exists(env.dirs.work + "/" + f)) << f;
  const std::string module = env.models + "/transport.exe";
  writeFile(module,
            "#!/bin/sh\n"
            "printf 's,d,x\\n新,表,1\\n' > \"$KBX_ZELTO_RESULT_PATH/x.csv\"\n"
            "exit 0\n");
  fs::permissions(module, fs::perms::owner_all);
  fs::last_write_time(module, fs::last_write_time(env.model));
  ASSERT_TRUE(env.run());
  EXPECT_EQ(env.outputs(), (std::vector<std::string>{"x"}));
  EXPECT_FALSE(fs::exists(env.dirs.work + "/qelNode7.status.qdt")) << "a status of the earlier run stays";
  EXPECT_FALSE(fs::exists(env.dirs.work + "/qelNode7.y.nxt")) << "a text of the earlier run stays";
  ASSERT_TRUE(fs::exists(env.dirs.work + "/qelNode7.x.qdt"));
  // A save of the results takes this run's table alone.
  const std::string saved = env.models + "/saved";
  fs::create_directories(saved);
  zelto::windows().chooseSaveFile = [&](const std::string&, const std::string&, const std::string&) {
    return saved + "/last";
  };
  Args qdt{Variant("qdt"), Variant(env.stemInfo), Variant(env.dirs.propertyFile), Variant(env.kit.server())};
  EXPECT_TRUE(automation::call(env.node, "saveResult", qdt).toBool());
  EXPECT_EQ(namesIn(saved), std::set<std::string>{"last.x.qdt"});
  zelto::windows().chooseSaveFile = [](const std::string&, const std::string&, const std::string&) { return ""; };
}
