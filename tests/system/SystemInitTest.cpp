// System initialisation: the user root made from the default tree with the
// samples, the clean-up of what earlier runs left, and the small tables.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/SystemInfo.h"
#include "system/SysParameters.h"
#include "system/SystemInit.h"
#include "system/OpenPrjFlows.h"
#include "system/WorkFolderLock.h"
#include "tests/system/SystemTestSupport.h"
#include "tests/support/InstallTree.h"

namespace fs = std::filesystem;

namespace {

// Only the install folder is set here. The other system folders are left to systemInit(), whose
// derivation of them is what these tests check.
class SystemInitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree = std::make_unique<testtree::InstallTree>(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Module1::installFolder = tree->root.string();
  }
  // One start as far as the initialisation and the parameter reader go.
  bool start() {
    // A root that is already set is kept as given, so it is cleared to make every start derive it
    // again. Without this a second start in one test would reuse the first one's folder.
    initGS::systemUserRoot.clear();
    // The parameters are loaded after the initialisation because their files lie in the user root
    // it has just set. They are loaded even when it fails, and the caller gets the result of the
    // initialisation.
    bool ok = initGS::systemInit();
    Module1::loadSystemParameters();
    return ok;
  }
  std::unique_ptr<testtree::InstallTree> tree;
  platform::ScriptedMsgBox boxes;
};

TEST_F(SystemInitTest, FirstStartMakesTheUserRootWithSamplesAndSecondCopiesNothing) {
  ASSERT_TRUE(start());
  const fs::path user = tree->root / "Users" / platform::userName();
  EXPECT_EQ(initGS::systemUserRoot, user.string());
  EXPECT_EQ(initGS::systemProjects, (user / "プロジェクト").string());
  EXPECT_TRUE(fs::is_directory(user / "外部ソフト/S-スクリプト"));
  EXPECT_TRUE(fs::exists(user / "プロジェクト/サンプル.pr0/projDefFile.txt"));
  EXPECT_TRUE(fs::exists(user / "プロジェクト/Samples/天気とゴルフ.pr0/KBXVersionNumber.txt"));
  EXPECT_TRUE(fs::exists(user / "データ/Samples/天気とゴルフ.csv"));
  for (const char* d : {"temp", "temp/Zelto", "temp/DataSheetView", "NodeDefs/Data", "DummyData",
                        "DataBaseFile"})
    EXPECT_TRUE(fs::is_directory(user / d)) << d;
  EXPECT_TRUE(fs::is_directory(tree->root / "seedDefaultDirectory"));
  EXPECT_FALSE(fs::exists(tree->root / "seedDefaultDirectory/dummyUser"));
  EXPECT_EQ(platform::readTextLines((user / "sysParameters.txt").string())->size(), 33u);
  auto props = platform::readTextLines((user / "systemInformationsForActiveX.txt").string());
  ASSERT_EQ(props->size(), 16u);
  EXPECT_EQ((*props)[0], "==systemRoot==");
  EXPECT_EQ((*props)[1], tree->root.string());
  EXPECT_EQ((*props)[14], "==number_prt_format==");
  EXPECT_EQ(initGS::iconFileExtension, "");  // no reporting object in this test program
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Reporting Object not Exist"});

  // Second start: the samples are not copied again.
  fs::remove_all(user / "プロジェクト/サンプル.pr0");
  fs::remove_all(user / "データ/Samples");
  // The samples are gone but sysParameters.txt is still there, so this start does not count as a
  // first one. The next test removes that file and gets the samples back.
  ASSERT_TRUE(start());
  EXPECT_FALSE(fs::exists(user / "プロジェクト/サンプル.pr0"));
  EXPECT_FALSE(fs::exists(user / "データ/Samples"));
}

TEST_F(SystemInitTest, SamplesReturnToAnEmptyRootWithoutOverwriting) {
  ASSERT_TRUE(start());
  const fs::path user = initGS::systemUserRoot;
  // Without its parameter file the root is treated as new, although its folders are still there.
  fs::remove(user / "sysParameters.txt");
  fs::remove_all(user / "プロジェクト/サンプル.pr0");
  // A user's own file inside a sample folder must survive the copying.
  platform::writeFileBytes((user / "プロジェクト/Samples/mine.txt").string(), "mine");
  ASSERT_TRUE(start());
  EXPECT_TRUE(fs::exists(user / "プロジェクト/サンプル.pr0/projDefFile.txt"));
  EXPECT_TRUE(fs::exists(user / "プロジェクト/Samples/mine.txt"));  // folder existed: kept
}

// Files directly in temp go, but a folder there keeps its content; DataSheetView and DummyData are
// emptied. Work folders are removed with all they hold, with or without a number in the name,
// unless a lock on them is held.
TEST_F(SystemInitTest, CleansTempFilesAndOldWorkFoldersButNotLiveOnes) {
  ASSERT_TRUE(start());
  const fs::path user = initGS::systemUserRoot;
  platform::writeFileBytes((user / "temp/left.tmp").string(), "x");
  platform::writeFileBytes((user / "temp/runDllResult.txt").string(), "x");
  fs::create_directories(user / "temp/keep");
  platform::writeFileBytes((user / "temp/keep/inner.txt").string(), "x");
  platform::writeFileBytes((user / "temp/DataSheetView/v.qdt").string(), "x");
  platform::writeFileBytes((user / "DummyData/d.txt").string(), "x");
  for (const char* w : {"Work_100.5", "Work_200.25", "Work"}) {
    fs::create_directories(user / w / "sub");
    platform::writeFileBytes((user / w / "qelNode1.ifo").string(), "x");
  }
  // Stands for a running session that uses the folder. While the lock is held a start passes the
  // folder over; after release() the next start removes it like the others.
  shell::WorkFolderLock live((user / "Work_200.25").string());
  ASSERT_TRUE(live.locked());
  ASSERT_TRUE(start());
  EXPECT_FALSE(fs::exists(user / "temp/left.tmp"));
  EXPECT_FALSE(fs::exists(user / "temp/runDllResult.txt"));
  EXPECT_TRUE(fs::exists(user / "temp/keep/inner.txt"));
  EXPECT_FALSE(fs::exists(user / "temp/DataSheetView/v.qdt"));
  EXPECT_TRUE(fs::is_empty(user / "DummyData"));
  EXPECT_FALSE(fs::exists(user / "Work_100.5"));
  EXPECT_FALSE(fs::exists(user / "Work"));
  EXPECT_TRUE(fs::exists(user / "Work_200.25/qelNode1.ifo"));
  live.release();
  ASSERT_TRUE(start());
  EXPECT_FALSE(fs::exists(user / "Work_200.25"));
}

// Flow windows whose work folders are real folders of the user root.
class FolderFlowHost : public testsupport::FakeFlowHost {
 public:
  // The name has the Work_ form that the clean-up at a start looks for, so only the lock can save
  // the folder.
  std::string makeUniqWorkPath(PrjFlow&) override {
    return initGS::systemUserRoot + "/Work_" + std::to_string(++workCounter) + ".5";
  }
  void setWorkPath(PrjFlow& f, const std::string& p) override {
    // The base class just records the path. The folder must really exist here, or the clean-up
    // would have nothing to spare or remove.
    fs::create_directories(p);
    f.workPath = p;
  }
};

TEST_F(SystemInitTest, WorkFoldersOfOpenFlowWindowsSurviveAnotherStart) {
  ASSERT_TRUE(start());
  FolderFlowHost host;
  shell::setFlowHost(&host);
  PrjFlow* flow = Module1::newPrjFlow();
  ASSERT_NE(flow, nullptr);
  ASSERT_TRUE(start());  // another process of the same user starting
  EXPECT_TRUE(fs::is_directory(flow->workPath));
  // Closing gives up the hold on the work folder, so the start after it may delete it. `flow` can
  // still be read below because the host owns the window object and merely marks it as unloaded.
  Module1::closePrjFlow(flow);
  ASSERT_TRUE(start());
  EXPECT_FALSE(fs::exists(flow->workPath));
  // The host is a local of this test, so the global pointer must be cleared before it goes out of
  // scope.
  shell::setFlowHost(nullptr);
}

// In automation mode with this entry, the root is a new folder under the logon user's BatchUsers,
// unpacked from the default tree. Each start gets a folder of its own, so the second root differs
// from the first.
TEST_F(SystemInitTest, BatchEntryGetsAPrivateRootUnpackedWithTheLogonName) {
  Module1::automationMode = true;
  Module1::automationEntry = "startKobixStudio";
  ASSERT_TRUE(start());
  const fs::path batch = tree->root / "Users" / platform::userName() / "BatchUsers";
  EXPECT_EQ(fs::path(initGS::systemUserRoot).parent_path(), batch);
  // rfind with position 0 looks only at the start of the string, so this checks that the folder
  // name begins with "0".
  EXPECT_EQ(fs::path(initGS::systemUserRoot).filename().string().rfind("0", 0), 0u);
  EXPECT_TRUE(fs::is_directory(fs::path(initGS::systemUserRoot) / "プロジェクト"));
  EXPECT_TRUE(boxes.texts().empty());  // no reporting object asked in automation mode
  std::string first = initGS::systemUserRoot;
  ASSERT_TRUE(start());
  EXPECT_NE(initGS::systemUserRoot, first);
}

TEST_F(SystemInitTest, AGivenUserRootIsKept) {
  Module1::automationMode = true;
  Module1::automationEntry = "startKobixStudio";
  initGS::systemUserRoot = (tree->base / "client\\root").string();
  // Called directly, since start() would clear the root given above.
  ASSERT_TRUE(initGS::systemInit());
  EXPECT_EQ(initGS::systemUserRoot, (tree->base / "client/root").string());
  EXPECT_TRUE(fs::is_directory(tree->base / "client/root/データ"));
}

// A given root in the Windows form is read with slashes; one that exists keeps a `\` its name holds.
TEST_F(SystemInitTest, AGivenUserRootIsReadAsAFolderThatExistsOrWithSlashes) {
  Module1::automationMode = true;
  Module1::automationEntry = "startKobixStudio";
  struct Row {
    bool exists;
    const char* given;
    const char* expected;
  };
  // Here `\` is an ordinary character in a file name, so "own\root" is one folder. Since it
  // exists, its name is kept; "new\root" does not exist and becomes the folder "root" inside
  // "new".
  for (const Row& row : {Row{false, "new\\root", "new/root"}, Row{true, "own\\root", "own\\root"}}) {
    if (row.exists) fs::create_directories(tree->base / row.given);
    initGS::systemUserRoot = (tree->base / row.given).string();
    ASSERT_TRUE(initGS::systemInit()) << row.given;
    EXPECT_EQ(initGS::systemUserRoot, (tree->base / row.expected).string());
    EXPECT_TRUE(fs::is_directory(tree->base / row.expected / "データ")) << row.given;
  }
}

// The missing file is told in a box but does not fail the start, and the table still has its 196
// entries.
TEST_F(SystemInitTest, MissingSystemFunctionTableIsReported) {
  fs::remove(tree->root / "SSysFunCapNameVsName.txt");
  ASSERT_TRUE(start());
  ASSERT_FALSE(boxes.texts().empty());
  EXPECT_EQ(boxes.texts()[0],
            "S のシステム関数のCaption名と関数名の対応表：SSysFunCapNameVsName.txt　がありません");
  EXPECT_EQ(initGS::sSysFunTable().size(), 196u);
}

TEST_F(SystemInitTest, AFailedUnpackOfTheDefaultTreeIsReported) {
  // A damaged default tree: the archiver ends on an error.
  platform::writeFileBytes((tree->root / "Users/default.tar").string(), "no archive");
  // The result is left unchecked; what counts is that the archiver's exit code reaches the user as
  // the first box.
  start();
  ASSERT_FALSE(boxes.texts().empty());
  EXPECT_EQ(boxes.texts()[0], "プログラム「tar11」がエラーで終了しました（終了コード 1）。");
}

TEST_F(SystemInitTest, TablesAreReadFromTheirFiles) {
  std::vector<std::string> fun;
  // Four lines more than the table holds: cap196 is the last one kept, and cap197 to cap200 are
  // dropped.
  for (int i = 1; i <= 200; ++i) fun.push_back("cap" + std::to_string(i));
  platform::writeTextLines((tree->root / "SSysFunCapNameVsName.txt").string(), fun);
  // Three lines make one record. The five lines give (f1, a, b) and (f2, c, ""), with blanks
  // around a name trimmed.
  platform::writeTextLines((tree->root / "script_functions.txt").string(),
                           {" f1 ", "a", "b", "f2", "c"});
  // Empty lines and lines that begin with "-" are skipped here and in the .fun file, and the
  // remaining lines are taken in pairs. Row n joins the nth pair of each file: columns 0 and 1
  // come from the menu, 2 and 3 from the functions. Quotes go, as does the separator that ends a
  // function line, so "barplot(;" is stored as "barplot(".
  platform::writeTextLines((tree->root / "Cmd/graphSheetTable.mnu").string(),
                           {"\"Line\"", "\"Plot\"", "", "---- separator", " \"Bar\" ", "\"Chart\""});
  platform::writeTextLines((tree->root / "Cmd/graphSheetTable.fun").string(),
                           {"lineplot(,", "\"x,y\"", "-", "barplot(;", "\"h\""});
  ASSERT_TRUE(start());
  ASSERT_EQ(initGS::sSysFunTable().size(), 196u);
  EXPECT_EQ(initGS::sSysFunTable()[195], "cap196");
  const auto& sf = initGS::scriptFunctions();
  ASSERT_EQ(sf.first.size(), 2u);
  EXPECT_EQ(sf.first[0], "f1");
  EXPECT_EQ(sf.third[1], "");  // a trailing incomplete record still counts
  ASSERT_EQ(initGS::graphSheetTable().size(), 2u);
  EXPECT_EQ(initGS::graphSheetTable()[1].col[0], "Bar");
  EXPECT_EQ(initGS::graphSheetTable()[1].col[2], "barplot(");
  EXPECT_EQ(initGS::graphSheetTable()[0].col[3], "x,y");
  // The row number counts from 1, unlike the index of the table. Both captions must belong to the
  // same row: "Bar" with "Plot" mixes two rows and gives -1.
  EXPECT_EQ(initGS::findGraphSheetRow("Bar", "Chart"), 2);
  EXPECT_EQ(initGS::findGraphSheetRow("Bar", "Plot"), -1);
}

// With neither key the answer is empty, and with the Mathsoft key alone its value is returned.
// Once the Insightful key exists it is the one that counts: its number is no string, so the answer
// is empty and does not fall back to the Mathsoft value.
TEST_F(SystemInitTest, SplusLocationComesFromEitherKey) {
  using platform::registry::Hive;
  EXPECT_EQ(initGS::readSplusRegistry("ApplicationPathName"), "");
  platform::registry::Key::create(Hive::LocalMachine, "Software\\Mathsoft\\LastAppStarted")
      ->setString("ApplicationPathName", "C:\\splus\\cmd\\splus.exe");
  EXPECT_EQ(initGS::readSplusRegistry("ApplicationPathName"), "C:\\splus\\cmd\\splus.exe");
  platform::registry::Key::create(Hive::LocalMachine, "Software\\Insightful\\LastAppStarted")
      ->setDWord("ApplicationPathName", 5);
  EXPECT_EQ(initGS::readSplusRegistry("ApplicationPathName"), "");  // not a string
}

}  // namespace
