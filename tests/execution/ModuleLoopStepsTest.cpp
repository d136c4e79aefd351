// The steps of module loops without windows: the odometer over two loop
// variables (the first turns fastest), a fed-back output replacing its
// input from the second step on, the loop's temp files going with it, and
// the model sets with their archive.
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "model/LoopInfo.h"
#include "execution/ModuleRun.h"
#include "execution/NodeRunConnection.h"
#include "execution/RunServices.h"
#include "execution/ScriptRun.h"
#include "model/CapType.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "outside/tar11/TarArchive.h"
#include "platform/Process.h"
#include "platform/automation/Automation.h"
#include "system/SystemPaths.h"
#include "tests/model/NodeTestSupport.h"
#include "tests/model/ResultTestSupport.h"
#include "tests/execution/ServerRun.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

using testsupport::readFile;

namespace {

class ModuleLoopStepsTest : public NodeFixture {
 protected:
  void SetUp() override {
    NodeFixture::SetUp();
    // A folder left by a run that broke off is removed first, so old files cannot pass for new
    // ones.
    root = fs::absolute("loop_steps").string();
    fs::remove_all(root);
    fs::create_directories(root + "/temp");
    fs::create_directories(root + "/work");
    // The system paths are shared by the whole process. They are saved here and put back in
    // TearDown, or later tests would work in a folder that is gone.
    keepTemp = initGS::systemTemp;
    keepCmd = initGS::systemCmd;
    keepUserRoot = initGS::systemUserRoot;
    keepIcon = initGS::systemIcon;
    initGS::systemTemp = root + "/temp";
    initGS::systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";
    flow.workPath = root + "/work";
  }
  void TearDown() override {
    initGS::systemTemp = keepTemp;
    initGS::systemCmd = keepCmd;
    initGS::systemUserRoot = keepUserRoot;
    initGS::systemIcon = keepIcon;
    automation::setRegistrationFolder("");
    fs::remove_all(root);
    NodeFixture::TearDown();
  }
  // A folder node with just a count of elements and no files behind them; that is enough for tests
  // that look at counters and path names only.
  qelNode* folderOf(int files) {
    qelNode* f = makeWithOutputs(nodekind::DataFolder, {"table"});
    f->sizeFolder = static_cast<int16_t>(files);
    return f;
  }
  // A result without a table of its own: the folder node it points to is what the loop turns over.
  std::shared_ptr<NodeIOData> folderInput(qelNode* f) {
    auto r = std::make_shared<NodeIOData>();
    r->m_folder_qelnode = f;
    return r;
  }
  // The file is written beside the temp folder and not in it, so a test can tell the caller's
  // files from those the loop makes.
  std::shared_ptr<NodeIOData> fileInput(const std::string& name, const std::string& content) {
    const std::string path = root + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    auto r = std::make_shared<NodeIOData>();
    r->setQdtPathName(path);
    return r;
  }
  // Writes a model as its two files, the definition .ifo and the body .mod. Code and target are
  // the parts the model set compares, so tests vary them to get a match or a refusal.
  void writeInfo(const std::string& base, const std::string& code, const std::string& target = "Y") {
    std::ofstream(base + ".ifo", std::ios::binary) << "function=nnet\r\nkey=4\r\nicon_name=N\r\nmemo=\r\n目的変数="
                                                   << target << "," << code << "\r\ninput=a,0,b,1\r\n";
    std::ofstream(base + ".mod", std::ios::binary) << "model body " << code;
  }
  std::string root, keepTemp, keepCmd, keepUserRoot, keepIcon;
};

TEST_F(ModuleLoopStepsTest, TheFirstLoopVariableTurnsFastest) {
  qelNode* rows = folderOf(3);
  qelNode* files = folderOf(2);
  LoopInfo loop;
  // module inputs: 1 the files (turns second), 2 the rows (turns first)
  loop.initSet(2, {false, true, true}, {0, 2, 1}, true);
  // This list is counted from 0, so one[0] is module input 1 and one[1] is module input 2.
  ResultList one{folderInput(files), folderInput(rows)};
  std::vector<std::pair<int, int>> seen;
  std::vector<std::string> elementFiles;
  // Each call moves the odometer one step and puts the current element into the list; after 3 x 2
  // = 6 steps it returns false.
  while (loop.setResultForOneStep(one, &flow)) {
    seen.emplace_back(loop.currentRows()[1], loop.currentRows()[2]);
    elementFiles.push_back(fs::path(one[1]->storedQdtPathName()).filename().string());
  }
  EXPECT_EQ(loop.total_loop_counter, 6);
  EXPECT_EQ(loop.iter, 6);
  // currentRows follows the turning order and not the input number: slot 1 is the fast variable,
  // the rows, and runs 1 to 3 before slot 2 goes from 1 to 2.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}));
  const std::string rowFile = "qelNode" + std::to_string(rows->key()) + ".table.elm";
  EXPECT_EQ(elementFiles[0], rowFile + "1.qdt");
  EXPECT_EQ(elementFiles[5], rowFile + "3.qdt");
}

TEST_F(ModuleLoopStepsTest, AFedBackOutputReplacesItsInputFromTheSecondStep) {
  qelNode* files = folderOf(3);
  std::vector<std::string> temps;
  {
    LoopInfo loop;
    // Only input 1 turns, so input 2 would stay the same in each step if nothing were fed back.
    loop.initSet(2, {false, true, false}, {0, 1, 0}, false);
    ResultList one{folderInput(files), fileInput("outside.qdt", "OUTSIDE")};
    ASSERT_TRUE(loop.setResultForOneStep(one, &flow));
    EXPECT_EQ(readFile(one[1]->storedQdtPathName()), "OUTSIDE");
    // the step's output 1 fed back into module input 2
    qelNode* in = make(nodekind::ModuleInput);
    // The list is read by module input: slot 2 holds 1, so input 2 takes output 1, while -1 leaves
    // an input without a fed-back output.
    loop.reflectResultFromOuputToInput(*in, 2, {-1, -1, 1}, {fileInput("step1.qdt", "PASS 1")});
    ASSERT_TRUE(loop.setResultForOneStep(one, &flow));
    EXPECT_EQ(readFile(one[1]->storedQdtPathName()), "PASS 1");
    // The fed-back table is a copy in the temp folder, so the loop can delete it without touching
    // the step's own output.
    EXPECT_EQ(fs::path(one[1]->storedQdtPathName()).parent_path(), fs::path(initGS::systemTemp));
    temps = loop.tempFiles();
    ASSERT_FALSE(temps.empty());
  }
  for (const auto& t : temps) EXPECT_FALSE(fs::exists(t)) << t;
  EXPECT_TRUE(fs::exists(root + "/outside.qdt")) << "only the loop's own files go";
}

// A step's table held as a sheet that the disk refuses (an input the loop
// does not turn, an output fed back): the step fails untold, for the
// module's node to tell in its one line, and the loop keeps the errno.
TEST_F(ModuleLoopStepsTest, AStepTableTheDiskRefusesFailsTheStepUntoldWithItsErrno) {
  auto server = std::make_shared<FakeNodeRunServer>();
  // The fake server takes the place of the real one for the whole process, so the test has to
  // unset it at the end.
  modTransDataFormat::setDllRunNode(server);
  // Gives a result that exists only as a sheet, with no file, so the loop must have it written
  // before a step can use it. The sheet is stored anew on each call, so both cases start with it
  // in place.
  const auto sheetInput = [&] {
    server->sheets[7] = "a,b\n1,2\n";
    auto r = std::make_shared<NodeIOData>();
    r->setDataSheetP(7);
    return r;
  };
  struct Row {
    const char* what;
    bool fedBack;
  };
  for (const Row& row : {Row{"an input the loop does not turn", false}, Row{"an output fed back", true}}) {
    SCOPED_TRACE(row.what);
    // The refusal left by the case before is lifted, because the fed-back case needs a first step
    // that succeeds.
    server->refuseWrites = 0;
    LoopInfo loop;
    loop.initSet(2, {false, true, false}, {0, 1, 0}, false);
    ResultList one{folderInput(folderOf(3)), row.fedBack ? fileInput("outside.qdt", "OUTSIDE") : sheetInput()};
    if (row.fedBack) {
      ASSERT_TRUE(loop.setResultForOneStep(one, &flow));
      server->refuseWrites = ENOSPC;
      // The refusal already holds while the output is fed back. This call reports nothing itself;
      // the failure shows in the next step.
      loop.reflectResultFromOuputToInput(*make(nodekind::ModuleInput), 2, {-1, -1, 1}, {sheetInput()});
    }
    server->refuseWrites = ENOSPC;
    messages.clear();
    EXPECT_FALSE(loop.setResultForOneStep(one, &flow));
    // The errno is kept in the loop for the caller to put into words, which is why no message may
    // appear at this point.
    EXPECT_EQ(loop.refusal(), ENOSPC);
    EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);
  }
  modTransDataFormat::setDllRunNode(nullptr);
}

// A module's input node takes the module's parents' results; a table held
// as a sheet that the disk refuses to write is told once by the input node's
// name and the reason, never by a work file, and the node keeps no result.
TEST_F(ModuleLoopStepsTest, AModuleInputWhoseTableTheDiskRefusesIsToldOnceByItsName) {
  auto server = std::make_shared<FakeNodeRunServer>();
  modTransDataFormat::setDllRunNode(server);
  qelNode* parent = makeWithOutputs(10, {"sampled"}, "sampling");
  server->sheets[7] = "a,b\n1,2\n";
  auto sheet = std::make_shared<NodeIOData>();
  // The parent's result is a sheet without a file, so the input node cannot just take over a path;
  // the table has to be written, and that is what gets refused.
  sheet->setDataSheetP(7);
  parent->setMyResult(1, sheet);
  qelNode* module = makeWithOutputs(nodekind::Module, {"m"}, "mod");
  ASSERT_TRUE(link(module, parent));
  // The module's input is tied to the parent and the matching marked as fixed, so the input node
  // can find the parent's result through the module node of its flow.
  auto& io = *module->myIoMatchInfo;
  io.setIOInfoInput({"in1"});
  io.bindInput(1, parent, 1, 1);
  io.set_machingFixedFlg(true);
  // The inner flow of the module, which leads back to the module node. It is a local object, so
  // the input node is handed back to the fixture's flow before the test ends.
  TestFlow sub;
  sub.workPath = root + "/work";
  sub.moduleNode = module;
  qelNode* input = makeWithOutputs(nodekind::ModuleInput, {"in1"}, "入力");
  input->name = "入力";
  input->setPrjFlow(&sub);

  server->refuseWrites = ENOSPC;
  messages.clear();
  int16_t setPar = 0;
  EXPECT_FALSE(execution::moduleRun::runModuleInput(*input, setPar));
  EXPECT_EQ(messages, Names{"入力：出力ファイルの書き込みに失敗しました(ディスクに空きがありません)。"});
  EXPECT_FALSE(input->HasResult());
  input->setPrjFlow(&flow);
  modTransDataFormat::setDllRunNode(nullptr);
}

// Rows cut by the row selector program: one selector serves every pass, one
// whose process has gone is replaced, and the loop's end ends it.
TEST_F(ModuleLoopStepsTest, OneRowSelectorServesThePassesAndEndsWithTheLoop) {
  // The table of three rows, made by the node-run server program.
  testsupport::useBuiltServer(root);
  const std::string csv = root + "/rows.csv", table = root + "/rows.qdt";
  testsupport::writeFile(csv, "name,x\r\nr1,1\r\nr2,2\r\nr3,3\r\n");
  {
    // Sends runs through the built server within this block only. The old routine is saved by the
    // member initialiser before the constructor replaces it, and the destructor puts it back even
    // when an ASSERT leaves early.
    struct ServerRuns {
      decltype(execution::runServices().runDll) kept = execution::runServices().runDll;
      ServerRuns() { execution::runServices().runDll = testsupport::runThroughServer; }
      ~ServerRuns() {
        // Disconnects first, while the server's routine is still in place, and then restores the
        // old one.
        execution::connection::disconnectDllRunNode();
        execution::runServices().runDll = kept;
      }
    } runs;
    ASSERT_TRUE(execution::connection::connectDllRunNode());
    ASSERT_TRUE(execution::scriptRun::runExprEvalOnText(
        "a=read_file(\"" + csv + "\");\r\ndump_to_file(a,\"" + table + "\");\r\n", "a", "CsvToBinary"))
        << ::testing::PrintToString(messages);
  }
  ASSERT_TRUE(fs::exists(table));
  // A plain table and no folder node, so the loop turns over its rows: three passes, with the
  // header line not counted.
  auto in = std::make_shared<NodeIOData>();
  in->setQdtPathName(table);
  std::vector<long> selectors;
  std::vector<std::string> cuts;
  {
    LoopInfo loop;
    loop.initSet(1, {false, true}, {0, 1}, false);
    ResultList one{in};
    for (int pass = 1; pass <= 3; ++pass) {
      SCOPED_TRACE(pass);
      ASSERT_TRUE(loop.setResultForOneStep(one, &flow)) << ::testing::PrintToString(messages);
      EXPECT_EQ(loop.total_loop_counter, 3);
      EXPECT_EQ(loop.currentRows()[1], pass);
      // The path is noted on each pass because the list entry is replaced by the next cut; all of
      // them are checked after the loop.
      cuts.push_back(one[0]->storedQdtPathName());
      EXPECT_GT(fs::file_size(cuts.back()), 0u);
      // The process behind the selector object is identified by its id, which is how the test
      // tells a reused selector from a new one.
      selectors.push_back(automation::serverProcessId(loop.getARowPick()));
      ASSERT_GT(selectors.back(), 0);
      EXPECT_TRUE(platform::process::isRunning(selectors.back()));
      // Stopped after the second cut is done, so passes 1 and 2 share a process and pass 3 has to
      // start another.
      if (pass == 2) platform::process::stop(selectors.back());  // the selector goes away mid-loop
    }
    EXPECT_FALSE(loop.setResultForOneStep(one, &flow));
    EXPECT_EQ(selectors[0], selectors[1]);
    EXPECT_NE(selectors[2], selectors[1]);
  }
  // The loop was destroyed with the block, so its last selector must have ended and the cut files
  // must be gone.
  EXPECT_FALSE(platform::process::isRunning(selectors[2]));
  for (const auto& cut : cuts) EXPECT_FALSE(fs::exists(cut)) << cut;
}

TEST_F(ModuleLoopStepsTest, ModelSetsOfOneKindBecomeAnArchiveAndOtherKindsAreRefused) {
  const std::string set = root + "/temp/set1";
  fs::create_directories(set);
  // The first two models agree in code and target. The third differs in code and the fourth in
  // target, so each can be refused for one reason alone.
  writeInfo(root + "/m1", "1");
  writeInfo(root + "/m2", "1");
  writeInfo(root + "/m3", "0");
  writeInfo(root + "/m4", "1", "Z");
  // The count goes in and comes back raised by one for each model accepted.
  int32_t n = 0;
  ASSERT_TRUE(execution::moduleRun::addIntoModelCollection(nodekind::NeuralNet, root + "/m1.mod", set, n));
  EXPECT_EQ(n, 1);
  // Adding a model updates the description and the count; the test copies the body in itself, as
  // model1.mod and so on by that count.
  fs::copy_file(root + "/m1.mod", set + "/model1.mod");
  ASSERT_TRUE(execution::moduleRun::addIntoModelCollection(nodekind::NeuralNet, root + "/m2.mod", set, n));
  EXPECT_EQ(n, 2);
  fs::copy_file(root + "/m2.mod", set + "/model2.mod");
  // The description was extended by the second model and not started anew: there is one NNet line
  // for each model, and the inputs "a,0,b,1" are split into a line each.
  EXPECT_EQ(readFile(set + "/describe.txt"),
            "Model_Set\r\n判別モデル\r\nY\r\n2\r\n2\r\na,0\r\nb,1\r\nNNet\r\nNNet\r\n");
  struct Case {
    const char* model;
    const char* message;
  } refused[] = {{"/m3.mod", "分類モデルの種類が一致しませんので，モデルセットを作成できません"},
                 {"/m4.mod", "分類モデルの目的変数が一致しませんので，モデルセットを作成できません"},
                 {"/none.mod", "分類モデルの定義ファイルが見つかりませんので，モデルセットを作成できません"}};
  // The messages are cleared for each case, so exactly one message must come from each refusal. No
  // definition was written for none.mod.
  for (const Case& c : refused) {
    SCOPED_TRACE(c.model);
    messages.clear();
    EXPECT_FALSE(execution::moduleRun::addIntoModelCollection(nodekind::NeuralNet, root + c.model, set, n));
    EXPECT_EQ(messages, Names{c.message});
  }

  qelNode* out = makeWithOutputs(nodekind::ModuleOutput, {"モデル"});
  execution::moduleRun::LoopCollection c;
  c.nResult = 1;
  // Folders are listed by output number from 1, so slot 0 is only a filler.
  c.modelListDir = {"", set};
  execution::moduleRun::make_collection_models_to_tar(*out, c);
  const std::string archive = out->myNodeModelListPathName("モデル");
  EXPECT_EQ(fs::path(archive).extension(), ".modlist");
  std::vector<tar11::Member> members;
  std::string error;
  ASSERT_TRUE(tar11::list(archive, members, error)) << error;
  Names names;
  // Folder entries are skipped and the names sorted, so the check does not depend on how the
  // archive orders its members.
  for (const auto& m : members)
    if (m.isRegular) names.push_back(m.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Names{"ModelListDirTemp/describe.txt", "ModelListDirTemp/model1.mod",
                          "ModelListDirTemp/model2.mod"}));
  // The models are gathered in a working folder under temp and packed from there; neither that
  // folder nor a copy of the archive may stay behind.
  EXPECT_FALSE(fs::exists(root + "/temp/ModelListDirTemp"));
  EXPECT_FALSE(fs::exists(root + "/temp/" + fs::path(archive).filename().string()));
}

}  // namespace
