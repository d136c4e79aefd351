// The ZeltoSbm program out of process in a chain as the workbench runs it: a
// model-data node and a CSV-data node feed a transport model, solved as
// glpsol solves it; a second run changes nothing, a model with one more
// result changes the outputs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/nodeservers/zelto/ZeltoFixture.h"
#include "MessageWindow.h"
#include "ProductKit.h"

using namespace zeltosbmtest;
using namespace zeltotest;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Runs data nodes and a model node one after another in a scratch folder, with files as the link
// between them: two .data.ifo files set up the data nodes, and the model node is then given
// qelNode1.data.dat and qelNode2.data.qdt as its inputs. Each run creates a fresh server object
// but shares the test kit and the message window, so the program's output can be searched
// afterwards. The order matters: data nodes, info file of the dropped model, model node. The
// results are then held against a separate glpsol run.
struct Chain {
  // Stays the first member: members are initialised in declaration order, and kit, bin and model
  // are built from it.
  zeltotest::Folders dirs{"chain"};
  kbxtest::NodeRunTestKit kit{dirs.root + "/noderun"};
  std::shared_ptr<MessageWindow> window = std::make_shared<MessageWindow>();
  std::string bin = privateBin(dirs.sysRoot);
  std::string model = dirs.root + "/models/transport.sbm";

  Chain() { fs::create_directories(dirs.root + "/models"); }

  // The workbench's run of one node; the node's output names, or nullopt
  // when loadObject or run fails.
  std::optional<std::vector<std::string>> runNode(const char* progId, const std::string& iFile,
                                                  const std::vector<std::string>& inputs, bool* changed = nullptr) {
    auto obj = createServer(progId);
    automation::put(obj, "dllRunNode", Variant(kit.server()));
    automation::call(obj, "setMsgWindow", {Variant(automation::ObjectPtr(window))});
    automation::call(obj, "setIsStandAlone", {Variant(true)});
    std::vector<std::string> files = inputs;
    // A node without inputs still passes a one-element array holding an empty string, while the
    // count in load is taken from inputs and stays 0.
    files.resize(std::max<size_t>(files.size(), 1));
    Args load{Variant(dirs.propertyFile),
              Variant(static_cast<int32_t>(inputs.size())),
              Variant(automation::makeArray(files)),
              Variant(automation::makeArray(std::vector<int32_t>(files.size()))),
              Variant(int32_t{1}),
              Variant(automation::makeArray(std::vector<std::string>(2))),
              Variant(automation::makeArray(std::vector<int32_t>(2))),
              Variant(iFile)};
    // The || stops at a failed loadObject, so run is called only on an object that has loaded.
    if (!automation::call(obj, "loadObject", load).toBool() || !callBool(obj, "run")) return std::nullopt;
    // The server fills these arguments in place: out[0] becomes the number of outputs and out[1]
    // the array of their names.
    Args out{Variant(int32_t{0}), Variant(), Variant(false)};
    automation::call(obj, "getOutputInfo", out);
    std::vector<std::string> names;
    // Names are read from index 1 up to and including the count, so three outputs sit at 1, 2 and
    // 3 and element 0 is passed over.
    for (int32_t i = 1; i <= out[0].toLong(); ++i) names.push_back(out[1].array().at(i).toString());
    // Written only after a successful run; when loadObject or run fails, the caller's value stays
    // as it was.
    if (changed) *changed = callBool(obj, "outputFormatChanged");
    // One element more than there are names, which leaves room for indices counted from 1: three
    // outputs give four elements.
    Args dsp{Variant(automation::makeArray(std::vector<int32_t>(names.size() + 1)))};
    automation::call(obj, "getResult", dsp);
    automation::tryCall(obj, "disconnection");
    return names;
  }
};

}  // namespace

TEST(ZeltoSbmServer, ChainOfDataNodesAndModelEqualsGlpsol) {
  Chain c;
  const std::string w = c.dirs.work;
  fs::copy_file(dataPath("transport.dat"), c.dirs.root + "/models/transport.dat");
  fs::copy_file(dataPath("cost.csv"), c.dirs.root + "/models/cost.csv");
  fs::copy_file(dataPath("transport.sbm"), c.model);
  writeFile(w + "/qelNode1.data.ifo", c.dirs.root + "/models/transport.dat\r\n");
  writeFile(w + "/qelNode2.data.ifo", c.dirs.root + "/models/cost.csv\r\n");
  ASSERT_TRUE(c.runNode("ZeltoDat.clsStart", w + "/qelNode1.ifo", {}));
  ASSERT_TRUE(c.runNode("ZeltoCsv.clsStart", w + "/qelNode2.ifo", {}));
  // The model file dropped on the flow.
  auto drop = createServer("ZeltoSbm.clsStart");
  ASSERT_TRUE(callBool(drop, "activeXInitMakeInfoFile", {Variant(c.dirs.propertyFile), Variant(c.kit.server()),
                                                         Variant(w + "/qelNode3.dummyOutput.ifo"), Variant(c.model)}));
  automation::tryCall(drop, "disconnection");

  // The same order as the data files of the glpsol call below: the transport data first, then the
  // costs.
  const std::vector<std::string> inputs{w + "/qelNode1.data.dat", w + "/qelNode2.data.qdt"};
  bool changed = false;
  const auto outputs = c.runNode("ZeltoSbm.clsStart", w + "/qelNode3.ifo", inputs, &changed);
  // Has to end the test on failure, because the next line dereferences the optional.
  ASSERT_TRUE(outputs) << c.window->programOutput;
  EXPECT_EQ(*outputs, (std::vector<std::string>{"status", "x", "y"}));
  EXPECT_TRUE(changed);
  EXPECT_TRUE(fs::exists(w + "/qelNode3.x.qdt"));
  EXPECT_TRUE(fs::exists(w + "/qelNode3.y.nxt"));
  const std::string info = readFile(w + "/qelNode3.dummyOutput.ifo");
  EXPECT_NE(info.find("begin of solfile.sol\r\nProblem:    transport\r\n"), std::string::npos) << info;
  // The load module was handed its four run files.
  const std::string& said = c.window->programOutput;
  EXPECT_NE(said.find("ZELTO load module transport: results in " + c.dirs.temp + "/Zelto/"), std::string::npos)
      << said;
  EXPECT_NE(said.find("/status.csv, stop flag " + c.dirs.temp + "/Zelto/"), std::string::npos) << said;

  // glpsol on the same model and data.
  ASSERT_EQ(glpsol(c.dirs.root + "/glpsol", c.model, {dataPath("transport.dat"), dataPath("cost.csv")}), 0);
  const std::string report = readFile(c.dirs.root + "/glpsol/sol.txt");
  // Finds the label, then the first equals sign after it, and steps past that sign. atof skips the
  // blanks and stops at the first character that is not part of a number, so "Objective:  total =
  // 12.5 (MINimum)" would give 12.5.
  const double objective = std::atof(report.c_str() + report.find('=', report.find("Objective:")) + 1);
  // The raw results stay in the node's folder under the load module's names.
  const auto status = statusItems(w + "/status.csv");
  EXPECT_EQ(status.at("状態"), "最適");
  // Both sides are numbers parsed back from text, so the two programs must print the objective
  // with enough matching digits.
  EXPECT_DOUBLE_EQ(std::atof(status.at("目的関数値").c_str()), objective);
  auto ours = csvCells(w + "/x.csv");
  EXPECT_EQ(ours, csvCells(c.dirs.root + "/glpsol/x.csv"));
  const int32_t h = c.kit.readQdt(w + "/qelNode3.x.qdt");
  ASSERT_NE(h, 0);
  // The format drops the decimals, so a quantity of 220 is written as "220" and the search for
  // "s3,d4,220" can match.
  ASSERT_EQ(c.kit.writeText(h, c.dirs.root + "/x.txt", "%.0f"), 0);
  c.kit.deleteSheet(h);
  EXPECT_NE(readFile(c.dirs.root + "/x.txt").find("s3,d4,220"), std::string::npos) << readFile(c.dirs.root + "/x.txt");

  // Again: nothing changes.
  ASSERT_TRUE(c.runNode("ZeltoSbm.clsStart", w + "/qelNode3.ifo", inputs, &changed));
  EXPECT_FALSE(changed);
  // One more result: the outputs change.
  std::string text = readFile(c.model);
  // Inserts before the last "end;", so that the new printf is still part of the model; text after
  // that statement would not be read as model code.
  text.insert(text.rfind("end;"), "printf \"%g\\n\", total > \"w.txt\";\n");
  writeFile(c.model, text);
  // Puts the file time five seconds ahead, so the rewritten model counts as newer even when the
  // clock has hardly moved since the previous run.
  fs::last_write_time(c.model, fs::file_time_type::clock::now() + std::chrono::seconds(5));
  const auto more = c.runNode("ZeltoSbm.clsStart", w + "/qelNode3.ifo", inputs, &changed);
  ASSERT_TRUE(more);
  // The new result w is listed between x and y, although its statement stands last in the model
  // text.
  EXPECT_EQ(*more, (std::vector<std::string>{"status", "x", "w", "y"}));
  EXPECT_TRUE(changed);
}
