// Publication between the user's areas and the common area: the copies
// both ways, their refusals, the attribute file and the project images.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

#include "WorkspaceFixture.h"
#include "platform/MsgBox.h"
#include "system/ShellHooks.h"
#include "workspace/Publication.h"
#include "workspace/TreeFolderOps.h"

using namespace workspace;
using testsupport::readFile;
using testsupport::writeFile;
using wsfixture::Fixture;
namespace fs = std::filesystem;

namespace {

// The tools object, recording what it is asked.
class RecordingTools : public ToolsObject {
 public:
  // One entry per call, method name first and then the path, in call order. Tests clear it after
  // building the tree, which also asks about projects.
  std::vector<std::string> calls;
  std::string attrFile;  // what addProjAttr writes; "" refuses
  bool isVisiblePrj(const std::string& p) override {
    calls.push_back("isVisiblePrj " + p);
    return p.find("hidden") == std::string::npos;
  }
  int getProjImageOffsetIconNo(const std::string& p) override {
    calls.push_back("image " + p);
    return 1;
  }
  // The path works in both directions: it arrives as the folder to write in and leaves as the file
  // written. With attrFile empty the answer is false and the path stays unchanged.
  bool addProjAttr(std::string& path) override {
    calls.push_back("addProjAttr " + path);
    if (attrFile.empty()) return false;
    writeFile(attrFile, "attr");
    path = attrFile;
    return true;
  }
  void releaseProjLock(std::string& path) override { calls.push_back("releaseProjLock " + path); }
};

// Gives each test its own user and common folders, a browser built over them, and a record of
// message lines and rebuilds. The message hook and the services are program-wide and point back
// into the test, so TearDown has to clear them.
class Publication : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    f = std::make_unique<Fixture>("pub_" + name);
    initGS::systemTemp = f->user + "/temp";
    fs::create_directories(initGS::systemTemp);
    // The settings are fetched through a callback, so a test may replace the source and call
    // makeTree again, as the S-script test does.
    browser.setSettingsSource([this] { return f->settings(); });
    browser.makeTree();
    shellHooks::hooks().prtMessage = [this](const std::string& line) { lines.push_back(line); };
  }
  void TearDown() override {
    shellHooks::hooks().prtMessage = nullptr;
    services() = Services{};
  }
  TreeNode* node(const std::string& path) {
    TreeNode* parent = nullptr;
    if (TreeNode* n = browser.getTreeNodeByName(path, parent)) return n;
    return browser.getTreeFolderNodeByName(path, parent);
  }
  // Publishes or takes in the node at the path; the side it lies on decides the direction. A
  // failed ASSERT leaves only this helper, not the calling test. The callback both counts and
  // performs the rebuild, so rebuilds tells whether a new node was added singly or the tree was
  // built anew.
  void run(const std::string& path) {
    TreeNode* n = node(path);
    ASSERT_NE(n, nullptr) << path;
    pastePublication(browser, n, [this] {
      ++rebuilds;
      browser.makeTree();
    });
  }

  std::unique_ptr<Fixture> f;
  ObjectBrowser browser;
  std::vector<std::string> lines;
  int rebuilds = 0;
};

}  // namespace

TEST_F(Publication, CopyingADataFileAddsItUnderTheCommonDataFolder) {
  platform::ScriptedMsgBox boxes;
  run("データ\\天気.csv");
  EXPECT_EQ(readFile(f->common + "/データ/天気.csv"), "a,b\r\n1,2\r\n");
  TreeNode* copy = node("共通\\データ\\天気.csv");
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->isFolder());
  EXPECT_EQ(copy->image, "data_text");
  EXPECT_EQ(browser.getNodeRealPath(copy), f->common + "/データ/天気.csv");
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_TRUE(lines.empty());
  // A single file is added as one node, so no rebuild is requested. Folders take the other way, as
  // the next tests show.
  EXPECT_EQ(rebuilds, 0);
  // The user's file stays where it was.
  EXPECT_TRUE(fs::exists(f->user + "/データ/天気.csv"));

  // A link item publishes the file it links to, under its shown name.
  fs::create_directories(f->root + "/elsewhere");
  // The fixture's link item 売上リンク leads to this file, which must exist before publishing. Its
  // content "x,y" is what should arrive, not the text of the link file.
  writeFile(f->root + "/elsewhere/売上.csv", "x,y\r\n");
  run("データ\\売上リンク.csv");
  EXPECT_EQ(readFile(f->common + "/データ/売上リンク.csv"), "x,y\r\n");
  EXPECT_FALSE(fs::exists(f->common + "/データ/売上リンク.rf1"));
  EXPECT_NE(node("共通\\データ\\売上リンク.csv"), nullptr);

  // Taking a common file in works the same way back.
  run("共通\\データ\\共有.csv");
  EXPECT_EQ(readFile(f->user + "/データ/共有.csv"), "x");
  EXPECT_EQ(browser.getNodeRealPath(node("データ\\共有.csv")), f->user + "/データ/共有.csv");
}

TEST_F(Publication, AFolderOfLinksIsPublishedWithTheLinkedFiles) {
  // A folder mirrored from elsewhere: its items are links to private files.
  const std::string away = f->root + "/private";
  fs::create_directories(away + "/下");
  writeFile(away + "/a.csv", "a\r\n1\r\n");
  writeFile(away + "/下/b.txt", "b text");
  fs::create_directories(f->user + "/データ/月次/下");
  // A link file holds the path of its target as its first line. The tree shows it under its own
  // base name with the target's extension, so a.rf1 appears, and is published, as a.csv.
  writeFile(f->user + "/データ/月次/a.rf1", away + "/a.csv\r\n");
  writeFile(f->user + "/データ/月次/下/b.rf1", away + "/下/b.txt\r\n");
  writeFile(f->user + "/データ/月次/own.csv", "own");
  // The tree reflects the disk only as of the last makeTree, so the new folder has no node to
  // publish until this call.
  browser.makeTree();
  run("データ\\月次");
  // Regular files equal to the linked ones, under the names the tree shows.
  const std::string published = f->common + "/データ/月次";
  EXPECT_EQ(readFile(published + "/a.csv"), "a\r\n1\r\n");
  EXPECT_EQ(readFile(published + "/下/b.txt"), "b text");
  EXPECT_EQ(readFile(published + "/own.csv"), "own");
  // symlink_status looks at the entry itself; a status that follows links would report a symbolic
  // link as the regular file behind it and hide the mistake.
  for (const auto& e : fs::recursive_directory_iterator(published)) {
    EXPECT_FALSE(fs::is_symlink(e.symlink_status())) << e.path();
    EXPECT_NE(e.path().extension(), ".rf1") << e.path();
  }
  EXPECT_EQ(rebuilds, 1);
  EXPECT_NE(node("共通\\データ\\月次\\下\\b.txt"), nullptr);
  // The user's own links stay links.
  EXPECT_TRUE(fs::exists(f->user + "/データ/月次/a.rf1"));

  // A link whose file is gone publishes nothing of the folder.
  fs::create_directories(f->user + "/データ/欠け");
  writeFile(f->user + "/データ/欠け/x.rf1", away + "/gone.csv\r\n");
  writeFile(f->user + "/データ/欠け/y.csv", "y");
  browser.makeTree();
  lines.clear();
  run("データ\\欠け");
  // y.csv alone could have been copied, but one broken link refuses the whole folder: nothing on
  // disk, no node, and a single message.
  EXPECT_FALSE(fs::exists(f->common + "/データ/欠け"));
  EXPECT_EQ(node("共通\\データ\\欠け"), nullptr);
  EXPECT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
}

TEST_F(Publication, AFolderOverAnExistingOneIsReplacedOnYesAndTheTreeRebuilt) {
  writeFile(f->user + "/スクリプト/作業/新.edf", "new");
  fs::create_directories(f->common + "/スクリプト/作業");
  writeFile(f->common + "/スクリプト/作業/旧.edf", "old");
  browser.makeTree();
  platform::ScriptedMsgBox boxes;

  boxes.answer(platform::vbNo);
  run("スクリプト\\作業");
  // ASSERT rather than EXPECT, because the next line reads the first box and there must be one.
  ASSERT_EQ(boxes.texts(),
            (std::vector<std::string>{"既に同名のノード \"共通\\スクリプト\\作業\" が存在します。上書きしますか？"}));
  // The low three bits of a message box style select the buttons; the mask drops icon and
  // default-button flags, so only the Yes/No choice is compared.
  EXPECT_EQ(boxes.shown()[0].style & 7, platform::vbYesNo);
  EXPECT_TRUE(fs::exists(f->common + "/スクリプト/作業/旧.edf"));
  EXPECT_EQ(rebuilds, 0);

  boxes.answer(platform::vbYes);
  run("スクリプト\\作業");
  EXPECT_EQ(readFile(f->common + "/スクリプト/作業/新.edf"), "new");
  // The old file must be gone: the folder is replaced as a whole, not merged with the one already
  // there.
  EXPECT_FALSE(fs::exists(f->common + "/スクリプト/作業/旧.edf"));
  EXPECT_EQ(rebuilds, 1);
  EXPECT_NE(node("共通\\スクリプト\\作業\\新.edf"), nullptr);
  EXPECT_EQ(node("共通\\スクリプト\\作業\\旧.edf"), nullptr);
  EXPECT_TRUE(lines.empty());
}

TEST_F(Publication, TakingInACommonProjectShowsItAsAModuleAndReleasesItsLock) {
  auto tools = std::make_shared<RecordingTools>();
  services().tools = tools;
  writeFile(f->common + "/プロジェクト/共有.pr0/projDefFile.txt", "p");
  browser.makeTree();
  // Building the tree already asks the tools object about the common projects; clearing here lets
  // the check below demand that releasing the lock is the only call made while taking the project
  // in.
  tools->calls.clear();
  run("共通\\プロジェクト\\共有.pr0");
  EXPECT_EQ(readFile(f->user + "/プロジェクト/共有.pr0/projDefFile.txt"), "p");
  TreeNode* taken = node("プロジェクト\\共有.pr0");
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->image, "module");
  // The lock is released on the new copy in the user's area; the path handed over is not that of
  // the common project.
  EXPECT_EQ(tools->calls, (std::vector<std::string>{"releaseProjLock " + f->user + "/プロジェクト/共有.pr0"}));

  // Without the tools object there is no lock to release; the image is the same.
  services().tools = nullptr;
  fs::create_directories(f->common + "/プロジェクト/二つ目.pr0");
  browser.makeTree();
  run("共通\\プロジェクト\\二つ目.pr0");
  ASSERT_NE(node("プロジェクト\\二つ目.pr0"), nullptr);
  EXPECT_EQ(node("プロジェクト\\二つ目.pr0")->image, "module");
  EXPECT_TRUE(fs::is_directory(f->user + "/プロジェクト/二つ目.pr0"));
}

TEST_F(Publication, PublishingAProjectCopiesTheAttributeFileAndTakesTheToolsImage) {
  auto tools = std::make_shared<RecordingTools>();
  services().tools = tools;
  writeFile(f->user + "/プロジェクト/グループ/b.pr0/projDefFile.txt", "b");
  browser.makeTree();

  // The tools object refuses the attribute file: nothing is published.
  run("プロジェクト\\a.pr0");
  EXPECT_FALSE(fs::exists(f->common + "/プロジェクト/a.pr0"));
  EXPECT_EQ(node("共通\\プロジェクト\\a.pr0"), nullptr);
  // The request comes with the temp folder as its path, so the attribute file is written outside
  // both areas before any copying. It is also the last call, since the refusal ends the
  // publication.
  EXPECT_EQ(tools->calls.back(), "addProjAttr " + initGS::systemTemp);

  // From here the tools object accepts and writes attr.txt, which has to turn up in the published
  // project under the same file name.
  tools->attrFile = initGS::systemTemp + "/attr.txt";
  run("プロジェクト\\a.pr0");
  EXPECT_EQ(readFile(f->common + "/プロジェクト/a.pr0/projDefFile.txt"), "x");
  EXPECT_EQ(readFile(f->common + "/プロジェクト/a.pr0/attr.txt"), "attr");
  ASSERT_NE(node("共通\\プロジェクト\\a.pr0"), nullptr);
  EXPECT_EQ(node("共通\\プロジェクト\\a.pr0")->image, "project_public");

  // A folder of projects: the attribute file goes into the top-level entry,
  // and the rebuild shows the project inside.
  run("プロジェクト\\グループ");
  EXPECT_EQ(readFile(f->common + "/プロジェクト/グループ/attr.txt"), "attr");
  EXPECT_EQ(readFile(f->common + "/プロジェクト/グループ/b.pr0/projDefFile.txt"), "b");
  EXPECT_NE(node("共通\\プロジェクト\\グループ\\b.pr0"), nullptr);
  EXPECT_TRUE(lines.empty());
}

TEST_F(Publication, DestinationsTakenOnDiskOrBySomebodyElseAreRefused) {
  // One refused destination: prepare sets up the obstacle, node is what gets published or taken
  // in, and untouched is the file that must survive.
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string node;
    std::string untouched;  // a file that keeps its content "theirs"
  };
  const std::string theirs = "theirs";
  // The preparations run one by one in the loop on the same fixture, so files from earlier cases
  // stay on disk. The first three do not rebuild the tree: their obstacle must exist on disk
  // without a node.
  const std::vector<Case> cases = {
      {"a common file the tree does not show",
       [&] { writeFile(f->common + "/データ/天気.csv", theirs); }, "データ\\天気.csv", f->common + "/データ/天気.csv"},
      {"a user file the tree does not show",
       [&] { writeFile(f->user + "/データ/共有.csv", theirs); }, "共通\\データ\\共有.csv", f->user + "/データ/共有.csv"},
      {"a common folder of projects of the same name",
       [&] {
         fs::create_directories(f->common + "/プロジェクト/グループ");
         writeFile(f->common + "/プロジェクト/グループ/x.txt", theirs);
       },
       "プロジェクト\\グループ", f->common + "/プロジェクト/グループ/x.txt"},
      {"a project published invisible to this user",
       [&] {
         // RecordingTools calls any path containing "hidden" invisible, so the common project
         // exists on disk but gets no node. This case does rebuild, because the user's hidden.pr0
         // needs a node to be published from.
         services().tools = std::make_shared<RecordingTools>();
         fs::create_directories(f->user + "/プロジェクト/hidden.pr0");
         fs::create_directories(f->common + "/プロジェクト/hidden.pr0");
         writeFile(f->common + "/プロジェクト/hidden.pr0/projDefFile.txt", theirs);
         browser.makeTree();
       },
       "プロジェクト\\hidden.pr0", f->common + "/プロジェクト/hidden.pr0/projDefFile.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    lines.clear();
    // Counted after prepare, which may rebuild the tree, so a difference can only come from the
    // refused publication.
    const size_t nodes = browser.tree().nodes().size();
    platform::ScriptedMsgBox boxes;
    run(c.node);
    EXPECT_EQ(lines, (std::vector<std::string>{"貼り付け先は同名の（隠し）ファイルが存在します．"}));
    EXPECT_TRUE(boxes.shown().empty());
    // The message alone would not prove a refusal; the unchanged content shows that nothing was
    // written over before it.
    EXPECT_EQ(readFile(c.untouched), theirs);
    EXPECT_EQ(browser.tree().nodes().size(), nodes);
    services().tools = nullptr;
  }
}

TEST_F(Publication, NodesThatAreNotSharedAreRefusedOrLeftAlone) {
  writeFile(f->user + "/外部ソフト/R-スクリプト/r.rdf", "r");
  writeFile(f->user + "/外部ソフト/S-スクリプト/s.sdf", "s");
  // The S-Plus option is switched on for this test, which goes on to publish an S-script; the tree
  // is rebuilt so that the option and the two new scripts take effect.
  browser.setSettingsSource([this] { return f->settings(/*splus=*/true); });
  browser.makeTree();
  // Each case pairs a node with the exact lines expected. An empty list means that nothing happens
  // and nothing is said, which differs from a refusal with a message.
  struct Case {
    std::string node;
    std::vector<std::string> lines;
  } cases[] = {
      {"データ", {"取り込みできません。"}},
      {"データ操作\\サンプリング", {"取り込みできません。"}},
      {"共通", {"共有できません。"}},
      {"共通\\データ", {}},                      // a fixed folder has no place to go
      {"外部ソフト\\R-スクリプト\\r.rdf", {}},  // R-scripts have no common folder
  };
  platform::ScriptedMsgBox boxes;
  for (const Case& c : cases) {
    lines.clear();
    const size_t nodes = browser.tree().nodes().size();
    run(c.node);
    EXPECT_EQ(lines, c.lines) << c.node;
    EXPECT_EQ(browser.tree().nodes().size(), nodes) << c.node;
  }
  EXPECT_TRUE(boxes.shown().empty());
  // Publishing the データ folder as if it were an ordinary node could nest it in itself; this looks
  // for such a copy.
  EXPECT_FALSE(fs::exists(f->user + "/データ/データ"));
  // An S-script goes to the common S-script folder.
  run("外部ソフト\\S-スクリプト\\s.sdf");
  EXPECT_EQ(readFile(f->common + "/S-スクリプト/s.sdf"), "s");
}

TEST_F(Publication, ACommonNodeRemovedByAnotherUserCopiesNothing) {
  // The file disappears after the tree was built, so the node is still there but leads nowhere, as
  // when another user deletes it in the meantime.
  fs::remove(f->common + "/データ/共有.csv");
  run("共通\\データ\\共有.csv");
  std::string common = f->common;
  // The message writes the path with backslashes, so the expected text is converted before it is
  // compared.
  std::replace(common.begin(), common.end(), '/', '\\');
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "ファイル(\"" + common + "\\データ\\共有.csv\")が存在しません。");
  EXPECT_EQ(lines[1], "オブジェクトブラウザの最新内容表示は、F5を押して下さい。");
  EXPECT_FALSE(fs::exists(f->user + "/データ/共有.csv"));
  EXPECT_EQ(node("データ\\共有.csv"), nullptr);
}

TEST_F(Publication, AFailedCopyChangesNeitherTheTreeNorTheDestination) {
  // A folder whose copy cannot be completed: a named pipe inside.
  writeFile(f->user + "/データ/月別/二月.txt", "2");
  // A named pipe is neither a regular file nor a folder and cannot be copied as one, which makes
  // the folder copy fail for any user, even one whom file permissions would not stop.
  ASSERT_EQ(::mkfifo((f->user + "/データ/月別/管").c_str(), 0600), 0);
  fs::create_directories(f->common + "/データ/月別");
  writeFile(f->common + "/データ/月別/古い.txt", "old");
  browser.makeTree();
  platform::ScriptedMsgBox boxes;
  // The common area already has this folder, so Yes is needed to get past the question and reach
  // the copy that fails.
  boxes.answer(platform::vbYes);
  run("データ\\月別");
  EXPECT_EQ(lines, (std::vector<std::string>{f->common + "/データ/月別 を変更できませんでした。"}));
  // The old folder may only give way to a complete copy; after the failure its content is as
  // before, and 二月.txt has not been added to it.
  EXPECT_EQ(readFile(f->common + "/データ/月別/古い.txt"), "old");
  EXPECT_FALSE(fs::exists(f->common + "/データ/月別/二月.txt"));
  for (const auto& e : fs::directory_iterator(f->common + "/データ"))
    EXPECT_EQ(e.path().filename().string().find("~kbx"), std::string::npos) << "a copy left half-way";
  EXPECT_EQ(rebuilds, 0);

  // An item whose file is gone is not added.
  lines.clear();
  // The tree is not rebuilt after the removal, so the node is still found and the failure comes
  // from the copy itself. The destination is named in the message, and no node is added for it.
  fs::remove(f->user + "/データ/天気.csv");
  run("データ\\天気.csv");
  EXPECT_EQ(lines, (std::vector<std::string>{f->common + "/データ/天気.csv を変更できませんでした。"}));
  EXPECT_EQ(node("共通\\データ\\天気.csv"), nullptr);
}

TEST_F(Publication, APasteIntoTheCommonAreaDeletesTheSourceOnlyAfterAWholeCopy) {
  // Ties the publication steps into the ordinary cut and paste, which is what this test exercises;
  // it has to come before the first paste.
  connectPublicationSteps();
  fs::create_directories(f->user + "/データ/良い/下");
  writeFile(f->user + "/データ/良い/下/a.csv", "a");
  fs::create_directories(f->user + "/データ/悪い");
  writeFile(f->user + "/データ/悪い/a.csv", "a");
  ASSERT_EQ(::mkfifo((f->user + "/データ/悪い/管").c_str(), 0600), 0);
  browser.makeTree();
  platform::ScriptedMsgBox boxes;

  cutFolder(browser, node("データ\\良い"));
  pasteFolder(browser, node("共通\\データ"));
  EXPECT_EQ(readFile(f->common + "/データ/良い/下/a.csv"), "a");
  // Pasting after a cut is a move, so the source goes once the copy is whole, unlike publication
  // through the menu, which leaves it in place.
  EXPECT_FALSE(fs::exists(f->user + "/データ/良い"));
  EXPECT_NE(node("共通\\データ\\良い"), nullptr);

  // The copy fails: the source stays whole, no part of the copy is left and
  // the tree keeps the node where it was.
  cutFolder(browser, node("データ\\悪い"));
  pasteFolder(browser, node("共通\\データ"));
  EXPECT_EQ(readFile(f->user + "/データ/悪い/a.csv"), "a");
  EXPECT_TRUE(fs::exists(f->user + "/データ/悪い/管"));
  EXPECT_FALSE(fs::exists(f->common + "/データ/悪い"));
  EXPECT_NE(node("データ\\悪い"), nullptr);
  EXPECT_EQ(node("共通\\データ\\悪い"), nullptr);
  ASSERT_FALSE(lines.empty());
  // Here the message names the source folder, whereas a failed publication names the destination.
  EXPECT_EQ(lines.back(), f->user + "/データ/悪い を変更できませんでした。");
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
}

TEST_F(Publication, PastingAProjectInAndOutOfTheCommonAreaKeepsItsAttributeFileImageAndLock) {
  connectPublicationSteps();
  auto tools = std::make_shared<RecordingTools>();
  // Without a file name the tools object would refuse the attribute file, and the paste into the
  // common area could not be completed.
  tools->attrFile = initGS::systemTemp + "/attr.txt";
  services().tools = tools;
  // The paste code recolours projects through this service; it is bound to the test's own tree so
  // that the image checks below see the effect.
  services().updateColorForPubProjects = [this](const std::string& p) { updateColorForPubProjects(browser.tree(), p); };
  browser.makeTree();
  platform::ScriptedMsgBox boxes;

  cutFolder(browser, node("プロジェクト\\a.pr0"));
  pasteFolder(browser, node("共通\\プロジェクト"));
  EXPECT_EQ(readFile(f->common + "/プロジェクト/a.pr0/attr.txt"), "attr");
  ASSERT_NE(node("共通\\プロジェクト\\a.pr0"), nullptr);
  EXPECT_EQ(node("共通\\プロジェクト\\a.pr0")->image, "project_public");

  // Only the calls of the way back matter for the lock check, so those of the publication are
  // dropped first.
  tools->calls.clear();
  cutFolder(browser, node("共通\\プロジェクト\\a.pr0"));
  pasteFolder(browser, node("プロジェクト"));
  ASSERT_NE(node("プロジェクト\\a.pr0"), nullptr);
  EXPECT_EQ(node("プロジェクト\\a.pr0")->image, "module");
  EXPECT_TRUE(fs::exists(f->user + "/プロジェクト/a.pr0/projDefFile.txt"));
  // As when taking a project in, the lock is released on the copy in the user's area, and as the
  // last step after any other calls.
  EXPECT_EQ(tools->calls.back(), "releaseProjLock " + f->user + "/プロジェクト/a.pr0");
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Publication, ADestinationThatLeadsOutOfTheAreaIsRefused) {
  // A common folder that is a link to a folder outside the common area.
  fs::create_directories(f->root + "/outside");
  writeFile(f->root + "/outside/keep.csv", "keep");
  // By its path the destination lies in the common area, but following the link would write into,
  // or replace, a folder outside it.
  fs::create_directory_symlink(f->root + "/outside", f->common + "/データ/外");
  fs::create_directories(f->user + "/データ/外");
  writeFile(f->user + "/データ/外/new.csv", "new");
  browser.makeTree();
  platform::ScriptedMsgBox boxes;
  // Yes is ready, so the refusal cannot be put down to an unanswered question about overwriting.
  boxes.answer(platform::vbYes);
  run("データ\\外");
  EXPECT_EQ(lines, (std::vector<std::string>{f->common + "/データ/外 を変更できませんでした。"}));
  EXPECT_EQ(readFile(f->root + "/outside/keep.csv"), "keep");
  EXPECT_FALSE(fs::exists(f->root + "/outside/new.csv"));
  // The link itself must also survive: it is neither replaced by a real folder nor removed.
  EXPECT_TRUE(fs::is_symlink(f->common + "/データ/外"));
  EXPECT_EQ(rebuilds, 0);
}

TEST(PublicationImages, ProjectsTakeTheImageAndEveryOtherNodeIsClosed) {
  WorkspaceTree tree;
  TreeNode* area = tree.add(nullptr, "", "プロジェクト", "close");
  TreeNode* group = tree.add(area, "num1", "グループ", "open");
  TreeNode* inner = tree.add(group, "num2", "内側", "open");
  // The capital extension shows that projects are recognised whatever the case of ".pr0"; a
  // case-sensitive test would close this node like a folder.
  TreeNode* a = tree.add(group, "num3", "a.PR0", "module");
  TreeNode* b = tree.add(inner, "num4", "b.pr0", "module");
  // The core routine paints the given node and everything below it: a.PR0 and the deeper b.pr0
  // take the image, while both folders change from "open" to "close".
  updateColorForPubProjectsCore(group, "project_protected");
  EXPECT_EQ(group->image, "close");
  EXPECT_EQ(inner->image, "close");
  EXPECT_EQ(a->image, "project_protected");
  EXPECT_EQ(b->image, "project_protected");
  // From any node of the project the top-level entry is coloured; in the
  // user's area projects show "module".
  updateColorForPubProjects(b);
  // The call started at b, which lies in 内側, yet a.PR0 beside that folder changes too: the routine
  // climbs to グループ, the entry directly below the area, and paints down from there.
  EXPECT_EQ(a->image, "module");
  EXPECT_EQ(b->image, "module");
  EXPECT_EQ(area->image, "close");
}
