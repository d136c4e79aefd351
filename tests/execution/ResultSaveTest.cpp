// A node's results saved as data-sheet and text files: the names per output
// and per folder element, the overwrite question, modules, rule files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "ResultTestSupport.h"
#include "execution/DataResultText.h"
#include "execution/ResultSave.h"
#include "model/CapType.h"
#include "model/DataFormatLink.h"
#include "model/ModelFile.h"
#include "model/NodeIOData.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using namespace execution::resultSave;

class ResultSaveTest : public ResultFixture {
 protected:
  // A method node with the outputs named, each holding "<work>/<output>.qdt"
  // of the text "sheet <output>".
  qelNode* twoOutputs() {
    qelNode* n = makeWithOutputs(9, {"out1", "out2"});
    for (int j = 1; j <= 2; ++j) {
      const std::string name = "out" + std::to_string(j);
      writeFile(path(name + ".qdt"), "sheet " + name);
      auto r = std::make_shared<NodeIOData>();
      r->setQdtPathName(path(name + ".qdt"));
      n->setMyResult(j, r);
    }
    return n;
  }
  std::string out(const std::string& name) const { return root + "/out/" + name; }
  // twoOutputs() whose first result is held as a sheet, with every table
  // write refused as a full disk refuses it.
  qelNode* sheetOnAFullDisk() {
    qelNode* n = twoOutputs();
    server().sheets[7] = "sheet seven";
    auto sheet = std::make_shared<NodeIOData>();
    sheet->setDataSheetP(7);
    n->setMyResult(1, sheet);
    server().refuseWrites = ENOSPC;
    messages.clear();
    return n;
  }
  void SetUp() override {
    ResultFixture::SetUp();
    fs::create_directories(root + "/out");
  }
};

TEST_F(ResultSaveTest, TargetNamesPerOutputAndFolderElement) {
  struct Case {
    const char* chosen;
    int outputs;
    bool binary;
    const char* expected;
  } cases[] = {
      {"/d/r.txt", 1, false, "/d/r.txt"},       {"/d/r.txt", 2, false, "/d/r.out.txt"},
      {"/d/r.dat", 2, false, "/d/r.out.csv"},   {"/d/r.TXT", 2, false, "/d/r.out.csv"},
      {"/d/r.qdt", 2, true, "/d/r.out.qdt"},    {"/d/r.abc", 2, true, "/d/r.out.qdt"},
      {"/d/結果表.txt", 2, false, "/d/結果表.out.txt"}, {"/d/結果表データ", 2, false, "/d/結果.out.csv"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(outputFileName(c.chosen, c.outputs, "out", c.binary), c.expected) << c.chosen;
  EXPECT_EQ(folderOfElements("/d/r.dat"), "/d/r");
  EXPECT_EQ(elementFileName("/d/r.dat", 3), "/d/r/elm3.dat");
  EXPECT_EQ(elementFileName("/d/集計結果表", 1), "/d/集/elm1計結果表");
}

TEST_F(ResultSaveTest, TwoOutputsAsTextAndBinaryFiles) {
  qelNode* n = twoOutputs();
  server();
  ASSERT_TRUE(saveResultToText(*n, out("r.txt"), false, "", "", 0, true));
  EXPECT_EQ(readFile(out("r.out1.txt")), "text:sheet out1");
  EXPECT_EQ(readFile(out("r.out2.txt")), "text:sheet out2");
  ASSERT_TRUE(saveResultToText(*n, out("r.dat"), false, "", "", 0, true));
  EXPECT_EQ(readFile(out("r.out1.csv")), "text:sheet out1");
  EXPECT_EQ(readFile(out("r.out2.csv")), "text:sheet out2");
  EXPECT_FALSE(fs::exists(out("r.dat")));

  ASSERT_TRUE(saveResultToBinary(*n, out("r.qdt"), false));
  EXPECT_EQ(readFile(out("r.out1.qdt")), "sheet out1");
  EXPECT_EQ(readFile(out("r.out2.qdt")), "sheet out2");

  // A result that is a text file already is copied as it is; a sheet with
  // a separator goes through the script writer.
  writeFile(path("own.txt"), "a;b\r\n1;2\r\n");
  n->getMyResult(2)->setTxtPathName(path("own.txt"));
  auto& script = dataFormatHooks().writeQdtToTextByScript;
  const auto savedScript = script;
  script = nullptr;
  // Without the writer the first output is not written: the save fails.
  EXPECT_FALSE(saveResultToText(*n, out("s.txt"), false, ",", "3", 1, true));
  EXPECT_FALSE(fs::exists(out("s.out1.txt")));
  script = [](const std::string&, const std::string& text, const std::string& separator, const std::string&, bool,
              bool) { return platform::writeFileBytes(text, "by script" + separator) ? "" : text + " refused"; };
  ASSERT_TRUE(saveResultToText(*n, out("s.txt"), false, ",", "3", 1, true));
  script = savedScript;
  EXPECT_EQ(readFile(out("s.out1.txt")), "by script,");
  EXPECT_EQ(readFile(out("s.out2.txt")), "a;b\r\n1;2\r\n");

  // A result whose file is gone: the binary save fails.
  fs::remove(path("out2.qdt"));
  n->getMyResult(2)->setTxtPathName("");
  EXPECT_FALSE(saveResultToBinary(*n, out("t.qdt"), false));
}

// A binary save of a result held as a sheet, whose table the disk refuses
// to write first: told once, by the user's file and the reason, never by
// the node's work file; nothing of the user's file is made.
TEST_F(ResultSaveTest, ASheetTheDiskRefusesIsToldByTheUsersFile) {
  qelNode* n = sheetOnAFullDisk();
  EXPECT_FALSE(saveResultToBinary(*n, out("s.qdt"), false));
  EXPECT_EQ(messages, std::vector<std::string>{"結果を保存できませんでした：" + out("s.out1.qdt") +
                                               "に書き込めません(ディスクに空きがありません)。"});
  EXPECT_FALSE(fs::exists(out("s.out1.qdt")));
}

// A database export of a result held as a sheet, whose table the disk
// refuses to write first: handed back by the user's table and the reason,
// with no line naming the node's work file, and no work file is left.
TEST_F(ResultSaveTest, ADatabaseExportOfASheetTheDiskRefusesNamesTheTable) {
  qelNode* n = sheetOnAFullDisk();
  std::string refused;
  EXPECT_FALSE(saveResultToDB(*n, kDbOdbc, "kbxresult", "", "", "t", &refused));
  EXPECT_EQ(refused, "データソース「kbxresult」のテーブル「t.out1」に書き込めません(ディスクに空きがありません)");
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(fs::exists(n->myNodeQdtPathName(n->myIoMatchInfo->getMyOutputName(1))));
}

// A save the disk refuses stops at the refused file, tells it once with
// the reason (or hands it to the caller that tells it), shows no box and
// leaves nothing of the refused file; an old file of that name stays as
// it was.
TEST_F(ResultSaveTest, AFileTheDiskRefusesIsToldOnceAndLeavesNothing) {
  qelNode* n = twoOutputs();
  server();
  platform::ScriptedMsgBox box;
  const std::string gone = out("gone");
  const struct {
    const char* what;
    std::function<bool(std::string&)> save;
    std::string told;
  } cases[] = {
      {"text, the folder gone", [&](std::string& r) { return writeResultToText(*n, gone + "/r.txt", false, "", "", 0, true, r); },
       gone + "/r.out1.txtに書き込めません(フォルダがありません)"},
      {"binary, the folder gone", [&](std::string& r) { return writeResultToBinary(*n, gone + "/r.qdt", false, r); },
       gone + "/r.out1.qdtに書き込めません(フォルダがありません)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    std::string refused;
    EXPECT_FALSE(c.save(refused));
    EXPECT_EQ(refused, c.told);
    EXPECT_EQ(messages, std::vector<std::string>{}) << "the caller tells it";
  }
  messages.clear();
  EXPECT_FALSE(saveResultToText(*n, gone + "/r.txt", false, "", "", 0, true));
  EXPECT_EQ(messages, std::vector<std::string>{"結果を保存できませんでした：" + cases[0].told + "。"});

  // The disk takes 4 KB: the old copy stays whole, no part of the new one.
  writeFile(path("out1.qdt"), std::string(64 * 1024, 'q'));
  writeFile(out("r.out1.qdt"), "the old copy");
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit was{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
  const rlimit cap{4096, was.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cap), 0);
  messages.clear();
  const bool saved = saveResultToBinary(*n, out("r.qdt"), false);
  ::setrlimit(RLIMIT_FSIZE, &was);
  EXPECT_FALSE(saved);
  EXPECT_EQ(messages, std::vector<std::string>{"結果を保存できませんでした：" + out("r.out1.qdt") +
                                               "に書き込めません(ファイルが大きすぎます)。"});
  EXPECT_EQ(readFile(out("r.out1.qdt")), "the old copy");
  EXPECT_FALSE(fs::exists(out("r.out1.qdt.new")));
  EXPECT_FALSE(fs::exists(out("r.out2.qdt"))) << "the save stops at the refused file";
  EXPECT_EQ(box.texts(), std::vector<std::string>{});
}

TEST_F(ResultSaveTest, NoToTheOverwriteQuestionSkipsThatOutputOnly) {
  qelNode* n = twoOutputs();
  server();
  writeFile(out("r.out1.txt"), "kept");
  writeFile(out("r.out2.txt"), "old");
  writeFile(out("r.out1.qdt"), "kept");
  platform::ScriptedMsgBox box;
  box.answer(platform::vbNo);
  box.answer(platform::vbYes);
  EXPECT_TRUE(saveResultToText(*n, out("r.txt"), true, "", "", 0, true));
  EXPECT_EQ(readFile(out("r.out1.txt")), "kept");
  EXPECT_EQ(readFile(out("r.out2.txt")), "text:sheet out2");
  ASSERT_EQ(box.texts().size(), 2u);
  EXPECT_EQ(box.texts()[0], "ファイル(" + out("r.out1.txt") + ")はすでに存在します。\r\n既存のファイルと置き換えますか");
  EXPECT_EQ(box.shown()[0].style, platform::vbYesNo);

  // Binary: only the existing target is asked about.
  box.clear();
  box.answer(platform::vbNo);
  EXPECT_TRUE(saveResultToBinary(*n, out("r.qdt"), true));
  EXPECT_EQ(box.texts().size(), 1u);
  EXPECT_EQ(readFile(out("r.out1.qdt")), "kept");
  EXPECT_EQ(readFile(out("r.out2.qdt")), "sheet out2");

  // Without the confirm flag nothing is asked.
  box.clear();
  EXPECT_TRUE(saveResultToBinary(*n, out("r.qdt"), false));
  EXPECT_TRUE(box.texts().empty());
  EXPECT_EQ(readFile(out("r.out1.qdt")), "sheet out1");
}

TEST_F(ResultSaveTest, DataFolderElementsGoToAFolderOfTheName) {
  qelNode* folder = makeWithOutputs(nodekind::DataFolder, {"data"});
  folder->sizeFolder = 2;
  folder->folderElmsRunIter = 2;
  std::vector<std::string> qdts;
  for (int n = 1; n <= 2; ++n) {
    folder->folderElmsRunIter = n;
    qdts.push_back(folder->myNodeQdtPathName("data"));
    writeFile(qdts.back(), "element " + std::to_string(n));
  }
  folder->folderElmsRunIter = 2;
  server();
  ASSERT_TRUE(saveResultToBinary(*folder, out("set.qdt"), false));
  EXPECT_EQ(readFile(out("set/elm1.qdt")), "element 1");
  EXPECT_EQ(readFile(out("set/elm2.qdt")), "element 2");
  EXPECT_FALSE(fs::exists(out("set/elm3.qdt")));
  EXPECT_EQ(folder->folderElmsRunIter, 2);  // the current element is kept

  ASSERT_TRUE(saveResultToText(*folder, out("set.dat"), false, "", "", 0, false));
  EXPECT_EQ(readFile(out("set/elm1.dat")), "text:element 1");
  EXPECT_EQ(readFile(out("set/elm2.dat")), "text:element 2");
  EXPECT_TRUE(fs::is_directory(out("set")));
}

TEST_F(ResultSaveTest, AModuleSavesItsOutputNodesResults) {
  qelNode* inner = twoOutputs();
  qelNode* module = makeWithOutputs(nodekind::Module, {"m"});
  TestFlow sub;
  sub.workPath = work;
  sub.moduleOutputNode = inner;
  module->m_module_project = &sub;
  server();
  EXPECT_TRUE(saveResultToBinary(*module, out("mod.qdt"), false));
  EXPECT_EQ(readFile(out("mod.out1.qdt")), "sheet out1");
  EXPECT_EQ(readFile(out("mod.out2.qdt")), "sheet out2");
  sub.moduleOutputNode = nullptr;
  EXPECT_FALSE(saveResultToBinary(*module, out("none.qdt"), false));
  module->m_module_project = nullptr;
  EXPECT_FALSE(saveResultToBinary(*module, out("none.qdt"), false));

  // Nothing to save: no outputs, no first result.
  EXPECT_FALSE(saveResultToBinary(*makeWithOutputs(9, {}), out("x.qdt"), false));
  EXPECT_FALSE(saveResultToText(*makeWithOutputs(9, {"a"}), out("x.txt"), false, "", "", 0, true));
  EXPECT_FALSE(saveResultToBinary(*makeWithOutputs(9, {"a"}), out("x.qdt"), false));
}

TEST_F(ResultSaveTest, RuleFileBesideTheFirstResult) {
  qelNode* tree = twoOutputs();
  EXPECT_FALSE(saveDecisionRuleToText(*tree, out("rules")));  // no rule file yet
  writeFile(path("out1.rul"), "if (x > 1) return 1;");
  ASSERT_TRUE(saveDecisionRuleToText(*tree, out("rules")));
  EXPECT_EQ(readFile(out("rules.rul")), "if (x > 1) return 1;");
  ASSERT_TRUE(saveDecisionRuleToText(*tree, out("again.rul")));
  EXPECT_TRUE(fs::exists(out("again.rul")));
  EXPECT_FALSE(fs::exists(out("again.rul.rul")));
}

TEST_F(ResultSaveTest, DataNodeAsText) {
  using execution::dataNode::setDataResultToText;
  using execution::dataNode::setDataResultToTextForTemporary;
  server();
  // Resting on its data-sheet file: the node's own text file, or a copy.
  qelNode* data = make(61, "d");
  const std::string output = data->myIoMatchInfo->getMyOutputName(1);
  writeFile(data->myNodeQdtPathName(output), "rows");
  EXPECT_EQ(setDataResultToText(*data, false), data->myNodeTextPathName(output));
  EXPECT_EQ(readFile(data->myNodeTextPathName(output)), "text:rows");
  EXPECT_EQ(data->getMyResult(1)->getTxtPathName(), data->myNodeTextPathName(output));
  EXPECT_EQ(setDataResultToTextForTemporary(*data, false, out("tmp.txt")), out("tmp.txt"));
  EXPECT_EQ(readFile(out("tmp.txt")), "text:rows");
  EXPECT_EQ(setDataResultToTextForTemporary(*data, false, ""), "");

  // Not imported yet: its own data file stands for the text.
  qelNode* raw = make(61, "raw");
  raw->pathName = root + "/raw.csv";
  writeFile(raw->pathName, "a,b\r\n1,2\r\n");
  EXPECT_EQ(setDataResultToText(*raw, false), raw->pathName);
  EXPECT_EQ(raw->getMyResult(1)->getTxtPathName(), raw->pathName);
  EXPECT_EQ(setDataResultToTextForTemporary(*raw, false, out("raw.txt")), out("raw.txt"));
  EXPECT_EQ(readFile(out("raw.txt")), "a,b\r\n1,2\r\n");

  // Nothing to read, and nodes that are not data nodes.
  qelNode* empty = make(61, "empty");
  EXPECT_EQ(setDataResultToText(*empty, false), "");
  EXPECT_EQ(setDataResultToText(*twoOutputs(), false), "");
}

TEST_F(ResultSaveTest, ModelFileOfTheNodesModel) {
  initGS::systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";  // the archiver
  qelNode* tree = twoOutputs();
  const fs::path info = tree->getMyInfoFullPath();
  const std::string base = (info.parent_path() / info.stem()).string();
  writeFile(info.string(), "info of the model");
  writeFile(base + ".mod", "model body");
  ASSERT_TRUE(dumpToQModelFile(*tree, out("m.qModel")));
  std::string restored = out("back/x.ifo");
  fs::create_directories(out("back"));
  ASSERT_TRUE(initGS::unpackModelFile(out("m.qModel"), restored));
  EXPECT_EQ(readFile(out("back/x.ifo")), "info of the model");
  EXPECT_EQ(readFile(out("back/x.mod")), "model body");

  // No result: nothing is written.
  EXPECT_FALSE(dumpToQModelFile(*makeWithOutputs(9, {"a"}), out("none.qModel")));
  EXPECT_FALSE(fs::exists(out("none.qModel")));
}
