// Project archives: export and import between user roots, hostile archives,
// imports cut off by the death of the process, version and same-name
// refusals, batch description files and model files.
#include <archive.h>
#include <archive_entry.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "tests/support/ScratchUserRoot.h"
#include "ProjectTestSupport.h"
#include "model/ArchivePaths.h"
#include "model/BatchFiles.h"
#include "model/CapType.h"
#include "model/ModelFile.h"
#include "model/NodeServices.h"
#include "model/ProjectArchive.h"
#include "model/ProjectFolder.h"
#include "outside/tar11/TarArchive.h"
#include "platform/MsgBox.h"
#include "system/StartUpState.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;

namespace {

// A member of a hand-made archive: a folder (name ends "/"), a file, a
// symbolic or hard link, or a member of the file type given (AE_IFIFO, ...).
struct Entry {
  // Not explicit, so a brace list such as {"Project1.pr0/"} turns into an Entry. Whatever is left
  // out stays empty, and a type of 0 leaves makeArchive to pick the kind from the strings.
  Entry(std::string n, std::string c = "", std::string s = "", std::string h = "", unsigned t = 0)
      : name(std::move(n)), content(std::move(c)), symlink(std::move(s)), hardlink(std::move(h)), type(t) {}
  std::string name;
  std::string content;
  std::string symlink;
  std::string hardlink;
  unsigned type;
};

// Writes the names exactly as given, so members such as "../x" or "/x" reach the archive. The kind
// is chosen in this order: explicit type, symbolic link, hard link, trailing slash, plain file. No
// name may be empty, because its last character is read. The ASSERT needs a void function and on
// failure leaves only this one; the calling test runs on.
void makeArchive(const std::string& path, const std::vector<Entry>& entries) {
  archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const Entry& e : entries) {
    archive_entry* en = archive_entry_new();
    archive_entry_set_pathname(en, e.name.c_str());
    archive_entry_set_perm(en, 0755);
    if (e.type) {
      archive_entry_set_filetype(en, e.type);
    } else if (!e.symlink.empty()) {
      archive_entry_set_filetype(en, AE_IFLNK);
      archive_entry_set_symlink(en, e.symlink.c_str());
    } else if (!e.hardlink.empty()) {
      // A hard link is a regular entry with a link target and no size of its own: the bytes belong
      // to the member it points to.
      archive_entry_set_filetype(en, AE_IFREG);
      archive_entry_set_hardlink(en, e.hardlink.c_str());
    } else if (e.name.back() == '/') {
      archive_entry_set_filetype(en, AE_IFDIR);
    } else {
      archive_entry_set_filetype(en, AE_IFREG);
      // The size goes into the tar header ahead of the data, so it must be set before the header
      // is written. For "2.2\r\n" it is 5.
      archive_entry_set_size(en, static_cast<la_int64_t>(e.content.size()));
    }
    archive_write_header(a, en);
    // Folders, links and devices come with empty content in these tests, so only their header is
    // written.
    if (!e.content.empty()) archive_write_data(a, e.content.data(), e.content.size());
    archive_entry_free(en);
  }
  archive_write_close(a);
  archive_write_free(a);
}

// A small valid project archive's members.
std::vector<Entry> validProject(const std::string& version = "2.2") {
  // The "new" in projDefFile.txt is a marker: tests put "old" in the project already there and
  // read this file to learn which of the two survived an import.
  return {{"Project1.pr0/"},
          {"Project1.pr0/KBXVersionNumber.txt", version + "\r\n"},
          {"Project1.pr0/projDefFile.txt", "new\r\n"}};
}

// Adds to the shared project fixture what the archive tests need: a path to the archiver, a sorted
// folder listing and a ready saved project.
class ProjectArchiveTest : public ProjectFixture {
 public:
  void SetUp() override {
    ProjectFixture::SetUp();
    // The program wants the folder of the archiver, not the archiver itself. One test points this
    // at a missing folder and another turns automationMode on, so both are set afresh before every
    // test.
    initGS::systemCmd = fs::path(KBX_TAR11).parent_path().string();
    Module1::automationMode = false;
  }
  // Everything below the folder, relative names, sorted.
  static std::vector<std::string> tree(const std::string& folder) {
    std::vector<std::string> out;
    // The iterator lists a link to a folder but does not descend into it, so a link loop cannot
    // keep it running. Only names are gathered: equal trees say nothing about equal contents,
    // which tests check with readFile.
    for (auto& e : fs::recursive_directory_iterator(folder))
      out.push_back(fs::relative(e.path(), folder).string());
    // Directory order is unspecified, so two listings can be compared only after sorting.
    std::sort(out.begin(), out.end());
    return out;
  }
  // A saved project "Project1.pr0" of two linked nodes with a result file.
  void makeProject() {
    // Nodes are numbered as they are added, so A becomes node 1 and B node 2. The files are
    // written to the work folder before the save, because it is the save that brings them into the
    // project folder where the tests look for them.
    auto flow = newFlow();
    qelNode* a = add(*flow, nodekind::Filtering, "A");
    qelNode* b = add(*flow, nodekind::Filtering, "B");
    // The first key is the child: B comes after A, which the import test sees as node 2 having
    // node 1 as its parent.
    ASSERT_TRUE(flow->getProject()->addAafterB(b->key(), a->key(), true));
    writeFile(flow->getWorkPath() + "/qelNode1.par", "one");
    writeFile(flow->getWorkPath() + "/qelNode1.out.qdt", "result bytes");
    ASSERT_TRUE(flow->mnuPrjFlowSave(false));
    flow->tearDown();
  }
};

}  // namespace

// Round trip: save, export, switch to a fresh user root, import, then compare folder listing, file
// bytes and node links with the source project.
TEST_F(ProjectArchiveTest, AnExportedProjectComesBackInAnotherUserRoot) {
  makeProject();
  auto flow = openFlow("プロジェクト\\Project1.pr0");
  const std::string archive = root + "/out/p1.prj";
  fs::create_directories(root + "/out");
  ASSERT_TRUE(sFunctions::exportProject(*flow, flow->getPrjPath(), archive, {}));
  flow->tearDown();
  std::vector<tar11::Member> members;
  std::string error;
  ASSERT_TRUE(tar11::list(archive, members, error)) << error;
  std::set<std::string> tops;
  // Cuts each name at its first slash, so "Project1.pr0/qelNode1.par" gives "Project1.pr0"; a name
  // with no slash is kept whole and would show up as a second top.
  for (const auto& m : members) tops.insert(m.name.substr(0, m.name.find('/')));
  EXPECT_EQ(tops, std::set<std::string>{"Project1.pr0"});
  // The folder's own entry has to come first, ahead of the files inside it.
  EXPECT_EQ(members.front().name, "Project1.pr0/");
  // Taken while root still names the exporter's folder; the next steps replace root.
  const auto exported = tree(projectFolder("プロジェクト\\Project1.pr0"));

  // A second user root imports it.
  const std::string first = root;
  root = testsupport::freshUserRoot(std::string("ProjectArchiveTest.second"));
  platform::ScriptedMsgBox box;
  EXPECT_EQ(sFunctions::importProject(archive), "Project1.pr0");
  // No project of this name exists in the new root, so the import has nothing to ask.
  EXPECT_TRUE(box.shown().empty());
  EXPECT_EQ(tree(root + "/プロジェクト/Project1.pr0"), exported);
  EXPECT_EQ(readFile(root + "/プロジェクト/Project1.pr0/qelNode1.out.qdt"), "result bytes");
  auto again = openFlow("プロジェクト\\Project1.pr0");
  EXPECT_EQ(again->getNumOfQelNode(), 2);
  EXPECT_EQ(again->getQelNode(2)->getParent(1), again->getQelNode(1));
  again->tearDown();
  // A successful import must also clear away whatever it unpacked in the temp folder.
  EXPECT_TRUE(tree(initGS::systemTemp).empty());
}

// Each case adds its members to an otherwise valid project, so the added member alone can cause
// the refusal. A project of the same name already stands in the root and must come through
// untouched.
TEST_F(ProjectArchiveTest, HostileArchivesPlaceNothing) {
  struct Case {
    const char* what;
    std::vector<Entry> extra;
    std::string message;
  };
  // One box: the member and the reason, no archiver command line.
  const std::string archive = fs::current_path().string() + "/hostile.prj";
  // Builds the two-line message for a bad name or member type: a fixed sentence naming the
  // archive, then the reason.
  const auto refused = [&](const std::string& reason) {
    return "「" + archive + "」はエクスポートされたプロジェクトではありません。\n" + reason;
  };
  // Links get a message of their own, which names the link member but not its target.
  const auto linkMessage = [&](const std::string& member) {
    return "プロジェクトファイル「" + archive + "」にリンク(" + member + ")が含まれているため、インポートできません。";
  };
  const std::string outside = "は最上位フォルダ「Project1.pr0」の外にあります（最上位が二つ以上あります）。";
  // The last field is the whole expected text. Where several members are bad, the first one is
  // named: the second project is reported as "Other.pr0/", not as the file inside it. A link is
  // refused wherever it points, even at projDefFile.txt of the same project.
  const std::vector<Case> cases = {
      {"climbing name", {{"../x", "bad"}}, refused("「../x」は名前に「..」を含み、展開先の外を指します。")},
      {"absolute name", {{"/x", "bad"}}, refused("「/x」は絶対パスの名前です。")},
      {"climbing inside the top", {{"Project1.pr0/../../x", "bad"}},
       refused("「Project1.pr0/../../x」は名前に「..」を含み、展開先の外を指します。")},
      {"symbolic link out", {{"Project1.pr0/l", "", "../other.pr0"}}, linkMessage("Project1.pr0/l")},
      {"hard link out", {{"Project1.pr0/h", "", "", "../y"}}, linkMessage("Project1.pr0/h")},
      {"file beside the top", {{"x", "bad"}}, refused("「x」" + outside)},
      {"second project beside", {{"Other.pr0/"}, {"Other.pr0/KBXVersionNumber.txt", "2.2"}}, refused("「Other.pr0/」" + outside)},
      {"named pipe", {{"Project1.pr0/pipe", "", "", "", AE_IFIFO}}, refused("「Project1.pr0/pipe」は名前付きパイプ（FIFO）です。")},
      {"device", {{"Project1.pr0/dev", "", "", "", AE_IFCHR}}, refused("「Project1.pr0/dev」はキャラクタデバイスです。")},
      {"absolute symbolic link", {{"Project1.pr0/l", "", "/etc"}}, linkMessage("Project1.pr0/l")},
      // Links that look harmless by their own text or stay inside the
      // project: every one is refused at the first link member.
      {"link chain",
       {{"Project1.pr0/a/"}, {"Project1.pr0/a/b", "", ".."}, {"Project1.pr0/c", "", "a/b/../.."},
        {"Project1.pr0/c/x", "bad"}},
       linkMessage("Project1.pr0/a/b")},
      {"self-loop", {{"Project1.pr0/loop", "", "."}, {"Project1.pr0/qelNode1.ifo", "x"}},
       linkMessage("Project1.pr0/loop")},
      {"link to the user root", {{"Project1.pr0/home", "", root}}, linkMessage("Project1.pr0/home")},
      {"link inside a sub-folder",
       {{"Project1.pr0/sub/"}, {"Project1.pr0/sub/deep/"}, {"Project1.pr0/sub/deep/l", "", "../../projDefFile.txt"}},
       linkMessage("Project1.pr0/sub/deep/l")},
      {"hard link inside", {{"Project1.pr0/sub/"}, {"Project1.pr0/sub/h", "", "", "Project1.pr0/projDefFile.txt"}},
       linkMessage("Project1.pr0/sub/h")},
  };
  const std::string existing = root + "/プロジェクト/Project1.pr0";
  writeFile(existing + "/KBXVersionNumber.txt", "2.2\r\n");
  writeFile(existing + "/projDefFile.txt", "old\r\n");
  // The archive is made later, in the current folder. The comparison holds only as long as that
  // folder lies outside root.
  const auto before = tree(root);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Entry> entries = validProject();
    // The bad members come last, after three good ones. An import that placed members as it read
    // them would already have changed the project by the time it met the bad one.
    entries.insert(entries.end(), c.extra.begin(), c.extra.end());
    makeArchive(archive, entries);
    platform::ScriptedMsgBox box;
    box.answer(platform::vbYes);  // would allow the overwrite
    EXPECT_EQ(sFunctions::importProject(archive), "");
    // Exactly one box means that the refusal came before the overwrite question, so the Yes above
    // is never used. The ASSERT also guards the index in the next check.
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.shown()[0].text, c.message);
    EXPECT_EQ(tree(root), before);
    EXPECT_EQ(readFile(existing + "/projDefFile.txt"), "old\r\n");
    // The member "x" is looked for in the current folder, in root and in the two folders above
    // root, since a climbing name could land at different heights depending on where unpacking
    // starts.
    EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
    EXPECT_FALSE(fs::exists(fs::path(root).parent_path() / "x"));
    EXPECT_FALSE(fs::exists(fs::path(root).parent_path().parent_path() / "x"));
    EXPECT_FALSE(fs::exists(fs::path(root) / "x"));
  }
}

// Three imports over the same existing project: a refused version, the overwrite question answered
// No, then answered Yes. Only the last may change the project.
TEST_F(ProjectArchiveTest, RefusalsLeaveTheProjectAndNoUnpackedFolder) {
  const std::string existing = root + "/プロジェクト/Project1.pr0";
  writeFile(existing + "/KBXVersionNumber.txt", "2.2\r\n");
  writeFile(existing + "/projDefFile.txt", "old\r\n");
  const std::string archive = root + "/in.prj";
  {
    // No answer is scripted here: version 1.3 is refused before the same-name question comes up,
    // so the version box is the only one.
    makeArchive(archive, validProject("1.3"));
    platform::ScriptedMsgBox box;
    EXPECT_EQ(sFunctions::importProject(archive), "");
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.shown()[0].text, "KobixStudioのバージョン番号(1.3) が正しくありません");
    EXPECT_TRUE(tree(initGS::systemTemp).empty());
  }
  // Replaces the archive under the same path with one of the accepted version 2.2, which both
  // blocks below import.
  makeArchive(archive, validProject());
  {
    platform::ScriptedMsgBox box;
    box.answer(platform::vbNo);
    EXPECT_EQ(sFunctions::importProject(archive), "");
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.shown()[0].text,
              "同名のプロジェクト \"プロジェクト\\Project1.pr0\" が存在します。上書きしますか？");
    EXPECT_EQ(readFile(existing + "/projDefFile.txt"), "old\r\n");
    EXPECT_TRUE(tree(initGS::systemTemp).empty());
  }
  {
    platform::ScriptedMsgBox box;
    box.answer(platform::vbYes);
    EXPECT_EQ(sFunctions::importProject(archive), "Project1.pr0");
    EXPECT_EQ(readFile(existing + "/projDefFile.txt"), "new\r\n");
    // The listing must match exactly, so neither the replaced project nor a staging folder may
    // remain beside the new one.
    EXPECT_EQ(names(root + "/プロジェクト"), std::vector<std::string>{"Project1.pr0/"});
  }
}

// Links inside a project folder are treated in two ways: export refuses the project, while open
// and save go on but must not copy what lies behind the link.
TEST_F(ProjectArchiveTest, NoCopyOfAProjectFolderFollowsALink) {
  makeProject();
  const std::string folder = projectFolder("プロジェクト\\Project1.pr0");
  const std::string outside = root + "/private";
  writeFile(outside + "/secret.txt", "secret");
  // The target "." is relative to the link's own folder, so "loop" leads back to the project
  // folder. A copy that followed it would nest loop/loop/loop without end.
  fs::create_directory_symlink(".", folder + "/loop");
  {
    // The export names the link and writes no archive.
    auto flow = openFlow("プロジェクト\\Project1.pr0");
    platform::ScriptedMsgBox box;
    fs::create_directories(root + "/out");
    EXPECT_FALSE(sFunctions::exportProject(*flow, flow->getPrjPath(), root + "/out/p.prj", {}));
    EXPECT_EQ(box.texts(), std::vector<std::string>{"プロジェクトフォルダにリンク(" + folder +
                                                    "/loop)が含まれているため、エクスポートできません。"});
    EXPECT_FALSE(fs::exists(root + "/out/p.prj"));
    flow->tearDown();
  }
  // Open, save and save as: nothing behind a link is copied anywhere.
  fs::create_directory_symlink(outside, folder + "/c");
  // The outward links are added only after the export check, whose expected message names "loop"
  // as the single link.
  fs::create_symlink(outside + "/secret.txt", folder + "/s.txt");
  auto flow = openFlow("プロジェクト\\Project1.pr0");
  ASSERT_TRUE(flow->mnuPrjFlowSave(false));
  EXPECT_EQ(readFile(folder + "/qelNode1.out.qdt"), "result bytes");
  int secrets = 0, depth = 0;
  // Walks the whole user root, work folders included, to find copies wherever they were made. The
  // walk itself does not enter links, so extra depth can come only from real folders.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().filename() == "secret.txt" && !it->is_symlink()) ++secrets;
    // Depth counts from 0 for entries directly in root, so "loop" in the project folder is at
    // depth 2. Each round of a followed loop would add a level and soon break the limit of 6.
    depth = std::max(depth, it.depth());
  }
  // The one real secret.txt is the original in "private"; a second would be a copy made through
  // the link "c".
  EXPECT_EQ(secrets, 1);
  EXPECT_LT(depth, 6);
  flow->tearDown();
}

// Paths of the exporter must not travel in the archive, yet the files that name them must work for
// the importer. The test looks at the unpacked archive first, then at the imported project.
TEST_F(ProjectArchiveTest, AnArchiveNamesNoFolderOfTheExporterAndTheImportNamesItsOwn) {
  auto flow = newFlow();
  qelNode* a = add(*flow, nodekind::Filtering, "A");
  const std::string work = flow->getWorkPath();
  writeFile(work + "/qelNode1.out.qdt", "result bytes");
  ASSERT_TRUE(flow->mnuPrjFlowSave(false));
  const std::string folder = flow->getPrjPath();
  // Info files of a run name the work folder, an earlier session's work
  // folder and the project folder; the node names its own file.
  const std::string info = "input_qdt_file=" + work + "/qelNode1.out.qdt\r\nlast=" + root +
                           "/Work_77/qelNode1.pre\r\nmodel=" + folder + "/qelNode1.mod\r\n";
  // Written to the work folder, so the second save below is needed to bring it into the project
  // folder. The export may rewrite paths only in what it packs, hence the later check that this
  // text is unchanged.
  writeFile(work + "/qelNode1.ifo", info);
  a->pathName = work + "/qelNode1.table.txt";
  writeFile(a->pathName, "a\r\n1\r\n");
  ASSERT_TRUE(flow->mnuPrjFlowSave(false));
  const std::string archive = root + "/out/p.prj";
  fs::create_directories(root + "/out");
  ASSERT_TRUE(sFunctions::exportProject(*flow, folder, archive, {}));
  flow->tearDown();
  EXPECT_EQ(readFile(folder + "/qelNode1.ifo"), info) << "the project folder itself is not changed";

  // Not one file of the unpacked archive names a folder of the exporter.
  const std::string unpacked = fs::current_path().string() + "/unpacked";
  fs::remove_all(unpacked);
  fs::create_directories(unpacked);
  ASSERT_TRUE(tar11::extract(archive, unpacked).ok);
  // The count keeps the loop from passing on an empty folder: more than four files must really
  // have been searched.
  int files = 0;
  for (auto& e : fs::recursive_directory_iterator(unpacked)) {
    if (!e.is_regular_file()) continue;
    ++files;
    // Searching for root covers the work folders and the project folder at once, since all of them
    // lie below it.
    EXPECT_EQ(readFile(e.path().string()).find(root), std::string::npos) << e.path();
  }
  EXPECT_GT(files, 4);
  EXPECT_EQ(readFile(unpacked + "/Project1.pr0/KBXVersionNumber.txt").substr(0, 3), "2.2");

  // Kept because root is about to change and the node's path is later searched for the exporter's
  // root.
  const std::string first = root;
  root = testsupport::freshUserRoot(std::string("ProjectArchiveTest.importer"));
  platform::ScriptedMsgBox box;
  ASSERT_EQ(sFunctions::importProject(archive), "Project1.pr0");
  const std::string mine = projectFolder("プロジェクト\\Project1.pr0");
  // All three kinds of path end in the importer's project folder, even the one in Work_77, a
  // folder this test never creates.
  EXPECT_EQ(readFile(mine + "/qelNode1.ifo"),
            "input_qdt_file=" + mine + "/qelNode1.out.qdt\r\nlast=" + mine + "/qelNode1.pre\r\nmodel=" + mine +
                "/qelNode1.mod\r\n");
  EXPECT_EQ(readFile(mine + "/qelNode1.out.qdt"), "result bytes");
  auto again = openFlow("プロジェクト\\Project1.pr0");
  ASSERT_EQ(again->getNumOfQelNode(), 1);
  EXPECT_EQ(again->getQelNode(1)->pathName.find(first), std::string::npos) << again->getQelNode(1)->pathName;
  // A path free of the old root is not enough: it must also lead to the table file that came with
  // the archive.
  EXPECT_EQ(readFile(again->getQelNode(1)->pathName), "a\r\n1\r\n");
  again->tearDown();
}

// Tests the text replacement alone, without an archive. A folder counts only if its name ends
// where the match ends: "/u/P.pr0/a.qdt" becomes "%T/a.qdt", while "/u/P.pr0.bak/a" and
// "/u/P.pr01/a" stay as they are.
TEST(ArchivePathsTest, OnlyWholeFoldersAreReplaced) {
  // The star needs something to stand for: "/u/Work_345" is replaced, but "/u/Work_/b" is not.
  const std::vector<std::string> own{"/u/P.pr0", "/u/Work_12", "/u/Work_*"};
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"f=/u/P.pr0/a.qdt\r\n", "f=%T/a.qdt\r\n"},
      {"/u/P.pr0", "%T"},
      {"x,/u/P.pr0,y", "x,%T,y"},
      {"f=/u/P.pr0.bak/a", "f=/u/P.pr0.bak/a"},
      {"f=/u/P.pr01/a", "f=/u/P.pr01/a"},
      {"f=/u/Work_12/qelNode4.module/a", "f=%T/qelNode4.module/a"},
      {"f=/u/Work_345/a and /u/Work_/b", "f=%T/a and /u/Work_/b"},
      {"f=C:\\x\\P.pr0\\a", "f=C:\\x\\P.pr0\\a"},
      {"f=/u/P.pr0\\a", "f=%T\\a"},
      {"/u/プロジェクト/a", "/u/プロジェクト/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(projectarchive::replaceFolders(c.text, own, "%T"), c.expected) << c.text;
}

// For each step a child process starts the import and ends abruptly at that step; the parent then
// runs the recovery and checks that one complete project is left, either old or new.
TEST_F(ProjectArchiveTest, AnImportCutOffAtAnyStepLeavesAWholeProject) {
  makeProject();
  const std::string folder = projectFolder("プロジェクト\\Project1.pr0");
  const std::string archive = root + "/in.prj";
  makeArchive(archive, validProject());
  for (const char* stop : {"import-staged", "import-set-aside", "import-switched"}) {
    SCOPED_TRACE(stop);
    // Output still buffered at the fork would exist in both processes and could be printed twice.
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The hook is set in the child only, so the parent's own saves and recovery run without it.
      // _exit skips destructors and exit handlers, which leaves the disk as a sudden death would.
      projectSaveStepHook() = [stop](const char* step) {
        if (std::string(step) == stop) _exit(42);
      };
      platform::ScriptedMsgBox box;
      box.answer(platform::vbYes);
      sFunctions::importProject(archive);
      // Reached only if the import never announced the step. The parent expects 42, so a renamed
      // or dropped step fails the test instead of passing unnoticed.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
    // The next open finds either the old project or the imported one.
    projectfolder::recoverInterruptedSave(folder);
    const std::string def = readFile(folder + "/projDefFile.txt");
    // qelNode1.par is in the project from makeProject but not in the archive, so its presence
    // tells the old project from the imported one.
    const bool old = fs::exists(folder + "/qelNode1.par");
    EXPECT_TRUE(old || def == "new\r\n") << def;
    if (old) {
      EXPECT_EQ(readFile(folder + "/qelNode1.out.qdt"), "result bytes");
    }
    EXPECT_EQ(names(root + "/プロジェクト"), std::vector<std::string>{"Project1.pr0/"});
    // Restore the old project for the next step.
    fs::remove_all(folder);
    // The import may have replaced the project, and the next step again needs an old one to set
    // aside.
    makeProject();
  }
}

// The refusals are provoked one after another with the same flow: missing folder, flow without
// nodes, data node not yet imported. One box collects them all, so back() is the latest message.
TEST_F(ProjectArchiveTest, ExportRefusesAndAFailedArchiverWritesNoArchive) {
  auto flow = newFlow();
  platform::ScriptedMsgBox box;
  fs::create_directories(root + "/out");
  EXPECT_FALSE(sFunctions::exportProject(*flow, root + "/missing.pr0", root + "/out/a.prj", {}));
  EXPECT_EQ(box.shown().back().text, "Project フォルダ " + root + "/missing.pr0 が存在しません。");
  fs::create_directories(root + "/empty.pr0");
  EXPECT_FALSE(sFunctions::exportProject(*flow, root + "/empty.pr0", root + "/out/a.prj", {}));
  EXPECT_EQ(box.shown().back().text, "空　Project をエクスポートできません");
  // With a node added, the flow is no longer empty and the export gets as far as the check on data
  // nodes.
  qelNode* csv = add(*flow, nodekind::DataFile, "売上");
  csv->name = "売上.csv";
  EXPECT_FALSE(sFunctions::exportProject(*flow, root + "/empty.pr0", root + "/out/a.prj", {}));
  EXPECT_EQ(box.shown().back().text, "データアイコン(売上.csv) はインポートされていません");
  EXPECT_FALSE(fs::exists(root + "/out/a.prj"));
  flow->tearDown();

  // The archiver fails: no archive, and an older archive of that name stays.
  writeFile(root + "/out/b.prj", "older");
  // The archiver cannot be started from a folder that does not exist.
  initGS::systemCmd = root + "/no-such-folder";
  std::vector<std::string> told;
  auto& hook = nodeServices().prtMessage;
  const auto previous = hook;
  hook = [&](const std::string& text) { told.push_back(text); };
  EXPECT_FALSE(sFunctions::packFolder(root + "/empty.pr0", root + "/out/b.prj"));
  // The hook is shared state and captures the local "told" by reference, so it must be put back
  // before this test returns.
  hook = previous;
  EXPECT_EQ(told, std::vector<std::string>{"プログラム「tar11」を起動できませんでした。"});
  EXPECT_EQ(readFile(root + "/out/b.prj"), "older");
  // The exact listing also rules out a half-written archive under another name beside b.prj.
  EXPECT_EQ(names(root + "/out"), std::vector<std::string>{"b.prj"});
}

// Two nodes are published: a sheet, which opens itself, and a filter, which is opened through the
// data node before it. The three description files must reflect that difference.
TEST_F(ProjectArchiveTest, BatchFilesDescribeThePublishedNodes) {
  auto flow = newFlow();
  qelNode* sheet = add(*flow, nodekind::AddOn64, "表計算");
  sheet->myIoMatchInfo->activeX_objectName = "SheetBridge.clsStart";
  sheet->name = "qelNode1.xls";
  sheet->setMemoN("シート");
  qelNode* text = add(*flow, nodekind::DataFile, "テキスト");
  text->name = "qelNode2.csv";
  text->setMemoN("入力");
  qelNode* filter = add(*flow, nodekind::Filtering, "抽出");
  ASSERT_TRUE(flow->getProject()->addAafterB(filter->key(), text->key(), true));
  writeFile(sheet->getMyInfoFullPath(), "function=xls\r\nkey=1\r\ninput_qdt_file1=/a/b.qdt\r\n");
  // The repeated key and the unknown line are there to show that the lines pass through in order;
  // only the value of input_qdt_file2 is to be emptied.
  writeFile(text->getMyInfoFullPath(),
            "function=csv\r\nkey=2\r\ninput_qdt_file2=C:/x.qdt\r\nkey=9\r\nother=1\r\n");
  const std::string prj = root + "/p.pr0";
  fs::create_directories(prj);
  fs::create_directories(root + "/out");
  // The data node is not in the list; it gets into the files only as the parent of the filter.
  sFunctions::writeBatchFiles(prj, root + "/out/p.bch", {sheet, filter}, *flow);
  // The sheet's row names itself and ends in False. The filter's row keeps its own caption and
  // empty memo, then gives the data node's caption, file and memo, and ends in True.
  EXPECT_EQ(readFile(root + "/out/" + sFunctions::kMapFile),
            "caption,memo,openNode,openNodeName,openNodeMemo,isInputData\r\n"
            "表計算,シート,表計算,qelNode1.xls,シート,False\r\n"
            "抽出,,テキスト,qelNode2.csv,入力,True\r\n");
  // The second block is the data node's info (key=2), since that is the node opened for the
  // filter. Input file values are blanked, so no path of this machine is left.
  EXPECT_EQ(readFile(root + "/out/" + sFunctions::kParameterFile),
            "##======== Parameter for Process Icon ========\r\nfunction=xls\r\nkey=1\r\ninput_qdt_file1=\r\n"
            "##======== Parameter for Process Icon ========\r\nfunction=csv\r\nkey=2\r\ninput_qdt_file2=\r\n"
            "key=9\r\nother=1\r\n");
  EXPECT_EQ(readFile(root + "/out/" + sFunctions::kDescriptionFile), "SplusIsNeeded,False\r\n");
  // The same three files go both beside p.bch and into the project folder.
  for (const char* f : {sFunctions::kMapFile, sFunctions::kParameterFile, sFunctions::kDescriptionFile})
    EXPECT_EQ(readFile(prj + "/" + f), readFile(root + "/out/" + f)) << f;
  flow->tearDown();
}

// A model file whose part the disk refuses (a file-size limit in a child,
// the model's data larger than it) is not written: the answer names the
// user's model file, never a part of the pack, and the reason, and the
// pack's folder is gone.
TEST_F(ProjectArchiveTest, AModelFileTheDiskRefusesIsNotWrittenAndSaysWhy) {
  const std::string node = root + "/work/qelNode4";
  writeFile(node + ".mod", "body");
  writeFile(node + ".ifo", "目的変数=Y,1\r\n");
  // 256 KiB, four times the 64 KiB limit set in the child, whereas the other two parts fit easily.
  writeFile(node + ".qdt", std::string(256 * 1024, 'd'));
  const std::string model = root + "/refused.qModel", said = root + "/said.txt";
  // The limit applies to a whole process, so it is set in a child to keep it from the remaining
  // tests.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write beyond the limit returns an error instead of killing the
    // child, and packModelFile can report it. Exit code 2 tells a refused limit apart from a
    // failed pack.
    const rlimit cap{64 * 1024, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) ::_exit(2);
    const std::string failed =
        initGS::packModelFile(nullptr, nodekind::AddOn65, node + ".mod", node + ".ifo", model, "BagVote.clsStart");
    // The child shares no memory with the parent, so the answer travels in a file, short enough
    // for the limit. The temporary stream closes at the end of the statement; _exit would not
    // flush it.
    std::ofstream(said) << failed;
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string text = readFile(said);
  EXPECT_EQ(text, model + "に書き込めません(ファイルが大きすぎます)");
  EXPECT_FALSE(fs::exists(model));
  EXPECT_TRUE(tree(initGS::systemTemp).empty());
}

TEST_F(ProjectArchiveTest, AModelFileHoldsFourMembersAndUnpacksByItsKind) {
  const std::string node = root + "/work/qelNode3";
  writeFile(node + ".mod", "body");
  writeFile(node + ".pre", "目的変数=Y,1\r\n");  // no info file: the .pre is taken
  writeFile(node + ".qdt", "data");
  const std::string model = root + "/m.qModel";
  // packModelFile returns the error text, so an empty string means success.
  ASSERT_EQ(initGS::packModelFile(nullptr, nodekind::AddOn65, node + ".mod", node + ".ifo", model, "BagVote.clsStart"),
            "");
  std::vector<tar11::Member> members;
  std::string error;
  ASSERT_TRUE(tar11::list(model, members, error)) << error;
  std::vector<std::string> files;
  for (const auto& m : members)
    if (!m.isDirectory) files.push_back(m.name);
  std::sort(files.begin(), files.end());
  // Inside the archive the names are fixed and do not depend on the node: qelNode3.mod is stored
  // as model.file. This lets it unpack under any other node name.
  EXPECT_EQ(files, (std::vector<std::string>{"model_data/model.file", "model_data/model.ifo",
                                             "model_data/model.qdt", "model_data/model.type.file"}));

  struct Case {
    const char* progId;
    const char* body;
  } cases[] = {{"BagVote.clsStart", ".modList"}, {"IndepBayes.clsStart", ".mod"}, {"BoostVote.clsStart", ".mod"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progId);
    ASSERT_EQ(initGS::packModelFile(nullptr, nodekind::AddOn65, node + ".mod", node + ".ifo", model, c.progId), "");
    const std::string target = root + "/other/qelNode7";
    // Without clearing the folder, a body left from the previous round could satisfy the checks of
    // this one.
    fs::remove_all(root + "/other");
    fs::create_directories(root + "/other");
    // The info path is passed as a variable and must come back unchanged here. The other files
    // take its base name, so "qelNode7.ifo" brings "qelNode7.qdt" and a body whose extension
    // depends on the ProgID.
    std::string info = target + ".ifo";
    ASSERT_TRUE(initGS::unpackModelFile(model, info));
    EXPECT_EQ(info, target + ".ifo");
    EXPECT_EQ(readFile(target + c.body), "body");
    EXPECT_EQ(readFile(target + ".ifo"), "目的変数=Y,1\r\n");
    EXPECT_EQ(readFile(target + ".qdt"), "data");
    // The .modType file keeps the kind beside the body: the number 65 on the first line, the
    // ProgID on the second.
    EXPECT_EQ(readFile(target + ".modType"), "65\r\n" + std::string(c.progId) + "\r\n");
    std::string kind;
    ASSERT_TRUE(initGS::getModelKindName(target + c.body, kind));
    EXPECT_EQ(kind, std::string(c.progId) == "BagVote.clsStart" ? "Bagging"
                    : std::string(c.progId) == "IndepBayes.clsStart" ? "Naive Bayes" : "Boosting");
  }
  EXPECT_TRUE(tree(initGS::systemTemp).empty());

  // Not a model file: nothing placed.
  makeArchive(root + "/bad.qModel", {{"model_data/"}, {"model_data/model.file", "x"}, {"../evil", "x"}});
  std::string info = root + "/other/qelNode8.ifo";
  // The first member is a proper model part and only the last one climbs out, so a False answer
  // must come without the good part being placed either.
  EXPECT_FALSE(initGS::unpackModelFile(root + "/bad.qModel", info));
  EXPECT_FALSE(initGS::unpackModelFile(root + "/none.qModel", info));
  EXPECT_FALSE(fs::exists(root + "/other/qelNode8.mod"));
  EXPECT_FALSE(fs::exists(root + "/evil"));
  EXPECT_FALSE(fs::exists(initGS::systemTemp + "/../evil"));
}

TEST_F(ProjectArchiveTest, ModelDescriptionsTellTargetAndType) {
  struct Case {
    const char* code;
    const char* modelType;
    const char* type;
  } cases[] = {{"1", "判別モデル", "カテゴリ"}, {"0", "回帰モデル", "数値"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string base = root + "/m/qelNode4";
    // The number after the target's name decides both texts: "Y,1" gives a category target and a
    // classification model, "Y,0" a numeric target and a regression model.
    writeFile(base + ".ifo", std::string("function=nnet\r\nkey=4\r\nicon_name=N\r\nmemo=\r\n目的変数=Y,") +
                                 c.code + "\r\ninput=a,0,b,1\r\n");
    std::string target, type;
    ASSERT_TRUE(initGS::getModelTargetVariable("Neural Network", base + ".ifo", target, type));
    EXPECT_EQ(target, "Y");
    EXPECT_EQ(type, c.type);
    initGS::ModelDescription d;
    // The .mod file is never written in this test; the description comes from the .ifo of the same
    // base name.
    ASSERT_TRUE(initGS::readModelDescription(nodekind::NeuralNet, base + ".mod", d));
    EXPECT_EQ(d.kind, "NNet");
    EXPECT_EQ(d.modelType, c.modelType);
    EXPECT_EQ(d.target, "Y");
    // The input line is read in pairs of name and type code: "a,0,b,1" gives the names a, b and
    // the types 0, 1.
    EXPECT_EQ(d.inputNames, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(d.inputTypes, (std::vector<std::string>{"0", "1"}));
  }
  std::string target, type;
  EXPECT_FALSE(initGS::getModelTargetVariable("Bagging", root + "/m/qelNode4.ifo", target, type));

  // A model list archive must unpack into "ModelListDirTemp".
  initGS::ModelDescription d;
  // After kind, model type and target come two counts, models first and inputs second. Here 2 and
  // 1 announce one input line, "a,0", and then the two model names.
  makeArchive(root + "/good.modlist",
              {{"ModelListDirTemp/"},
               {"ModelListDirTemp/describe.txt", "Bagging\r\n判別モデル\r\nY\r\n2\r\n1\r\na,0\r\nm1\r\nm2\r\n"}});
  ASSERT_TRUE(initGS::readModelDescription(nodekind::AddOn65, root + "/good.modlist", d));
  EXPECT_EQ(d.kind, "Bagging");
  EXPECT_EQ(d.modelNames, (std::vector<std::string>{"m1", "m2"}));
  // Counts of inputs or models that the file has no lines for.
  for (const char* counts : {"2\r\n1\r\na,0\r\nm1\r\n", "1\r\n2000000000\r\na,0\r\nm1\r\n",
                             "-1\r\n1\r\na,0\r\n"}) {
    SCOPED_TRACE(counts);
    // The first case promises two models and names one, the second promises two billion inputs,
    // the third has a negative model count. Each must be refused, whatever the count asks for.
    makeArchive(root + "/short.modlist",
                {{"ModelListDirTemp/"},
                 {"ModelListDirTemp/describe.txt", std::string("Bagging\r\n判別モデル\r\nY\r\n") + counts}});
    EXPECT_FALSE(initGS::readModelDescription(nodekind::AddOn65, root + "/short.modlist", d));
  }
  makeArchive(root + "/bad.modlist", {{"Other/"}, {"Other/describe.txt", "x\r\n"}});
  EXPECT_FALSE(initGS::readModelDescription(nodekind::AddOn65, root + "/bad.modlist", d));
  EXPECT_TRUE(tree(initGS::systemTemp).empty());
}

// With the edition hook answering true, the import accepts version 1.3, which the refusal test
// above sees rejected, and creates a files folder next to the projects.
TEST_F(ProjectArchiveTest, TheOptimisationEditionTakesOlderProjectsWithTheirFilesFolder) {
  sFunctions::archiveHooks().isZeltoEdition = [] { return true; };
  const std::string archive = root + "/old.prj";
  makeArchive(archive, {{"プロジェクト.Old.pr0/"}, {"プロジェクト.Old.pr0/KBXVersionNumber.txt", "1.3\r\n"}});
  {
    platform::ScriptedMsgBox box;
    // The part before "Old.pr0" in the archive's top folder is dropped from the project name. The
    // files folder is named after the project without its ".pr0".
    EXPECT_EQ(sFunctions::importProject(archive), "Old.pr0");
    EXPECT_TRUE(box.shown().empty());
    EXPECT_TRUE(fs::is_directory(root + "/Old/files"));
  }
  // Gives the second import an earlier files folder with content, which it must move aside rather
  // than mix with the new one.
  writeFile(root + "/Old/files/earlier.txt", "earlier");
  {
    platform::ScriptedMsgBox box;
    box.answer(platform::vbYes);  // the same-name question
    EXPECT_EQ(sFunctions::importProject(archive), "Old.pr0");
    ASSERT_EQ(box.shown().size(), 2u);
    // rfind with position 0 tests only whether the text starts this way, so the rest of the notice
    // is left open.
    EXPECT_EQ(box.shown()[1].text.rfind("以前に同じ名前のプロジェクトをインポートした痕跡があります.\n", 0), 0u);
    ASSERT_EQ(names(root + "/Old/files_backup").size(), 1u);
    // The backup's name is checked only up to "files.", because the rest is not fixed by this
    // test.
    EXPECT_EQ(names(root + "/Old/files_backup")[0].rfind("files.", 0), 0u);
  }
  // The hooks outlive the test, so the edition is switched off again for whatever runs next.
  sFunctions::archiveHooks() = {};
  Module1::automationMode = true;  // automation takes no older project
  platform::ScriptedMsgBox box;
  EXPECT_EQ(sFunctions::importProject(archive), "");
  Module1::automationMode = false;
}
