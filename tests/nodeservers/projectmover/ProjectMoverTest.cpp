// ProjectMover on fixture roots: the previous projects land in the freshly
// unpacked default user tree; nothing is moved onto an existing folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "nodeservers/projectmover/ProjectMover.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace {

// Writes a file, making its parent folders first. An existing file is replaced, which the tests
// use to play a user's edit.
void touch(const fs::path& file, const std::string& text = "x") {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// A root with the shipped archiver, a default user archive holding
// "readme.txt" (and `packedProject` when given), and previous projects.
fs::path makeRoot(const std::string& name, const std::vector<std::string>& previous,
                  const std::string& packedProject = "") {
  // Roots stand under the working folder and outlive a run, so the old one is removed before it is
  // built again.
  const fs::path root = fs::absolute("roots") / name;
  fs::remove_all(root);
  fs::create_directories(root / "Cmd");
  // ProjectMover looks for its archiver inside the root; a later test deletes this copy to see
  // what happens without it.
  fs::copy_file(KBX_TAR11, root / "Cmd" / "tar11");
  // The files to be packed lie beside the root, so they cannot be mistaken for part of the tree
  // under test.
  const fs::path seed = fs::absolute("roots") / (name + "-seed");
  fs::remove_all(seed);
  touch(seed / "readme.txt");
  std::vector<std::string> members{"readme.txt"};
  if (!packedProject.empty()) {
    touch(seed / packedProject / "projDefFile.txt", "packed");
    // Only the first part of the path is named, and the archiver takes the folder with all it
    // holds: "プロジェクト/sales/q1.pr0" is packed as "プロジェクト". Without a slash, find gives npos and
    // substr keeps the whole name.
    members.push_back(packedProject.substr(0, packedProject.find('/')));
  }
  platform::process::StartOptions o;
  // Packing from inside the seed folder keeps the member names relative, so they unpack straight
  // into the user tree.
  o.workingFolder = seed.string();
  o.stdoutFile = "/dev/null";
  std::vector<std::string> argv{KBX_TAR11, "cvf", (root / "Users" / "default.tar").string()};
  argv.insert(argv.end(), members.begin(), members.end());
  // Must exist before the archiver starts, since default.tar is written into it.
  fs::create_directories(root / "Users");
  // EXPECT and not ASSERT, because a fatal check needs a function that returns void.
  EXPECT_EQ(platform::process::wait(platform::process::start(argv, o)), 0);
  // Each project file holds its own old name, so a test can tell which project arrived at a
  // target.
  for (const std::string& p : previous) touch(root / "GUI" / "Users" / "default" / p / "projDefFile.txt", p);
  return root;
}

// A file that is missing or cannot be opened gives an empty string, which then fails the
// comparison with the expected text.
std::string contents(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The prefix "プロジェクト." is required, the last four characters are cut, the dots left over become
// slashes and ".pr0" is added. From "a.bcdef" the cut leaves "a.b", hence a/b.pr0.
TEST(ProjectMover, NewRelativePaths) {
  EXPECT_EQ(projectmover::newRelativePath("プロジェクト.sales.q1.pr0"), "プロジェクト/sales/q1.pr0");
  EXPECT_EQ(projectmover::newRelativePath("プロジェクト.a.pr0"), "プロジェクト/a.pr0");
  // Characters, not bytes: the last four characters go, whatever they are.
  EXPECT_EQ(projectmover::newRelativePath("プロジェクト.a.bcdef"), "プロジェクト/a/b.pr0");
  // Five characters follow the prefix, so one remains; counting bytes would cut through the
  // Japanese text.
  EXPECT_EQ(projectmover::newRelativePath("プロジェクト.売上データ"), "プロジェクト/売.pr0");
  // An empty result marks a folder that is not to be moved: here nothing follows the prefix, below
  // the prefix is absent.
  EXPECT_EQ(projectmover::newRelativePath("プロジェクト."), "");
  EXPECT_EQ(projectmover::newRelativePath("sales.q1.pr0"), "");
}

TEST(ProjectMover, MovesPreviousProjectsIntoTheUnpackedTree) {
  // Two names that can be moved and two that cannot; the latter must stay where they are without
  // making the run fail.
  const fs::path root = makeRoot("one root", {"プロジェクト.sales.q1.pr0", "プロジェクト.a.bcdef", "プロジェクト.", "other"});
  // The arguments are joined by blanks into the root ("one root").
  const std::string base = root.parent_path().string();
  platform::process::StartOptions o;
  o.stderrFile = (root.parent_path() / "err1.txt").string();
  // Runs the real program, with the root's blank splitting the path into two arguments. Its error
  // output goes to a file that is printed if the exit code is not 0.
  const long pid = platform::process::start({KBX_PROJECT_MOVER, base + "/one", "root"}, o);
  EXPECT_EQ(platform::process::wait(pid), 0) << contents(o.stderrFile);
  const fs::path users = root / "Users" / "default";
  EXPECT_TRUE(fs::exists(users / "readme.txt"));
  EXPECT_EQ(contents(users / "プロジェクト" / "sales" / "q1.pr0" / "projDefFile.txt"), "プロジェクト.sales.q1.pr0");
  EXPECT_EQ(contents(users / "プロジェクト" / "a" / "b.pr0" / "projDefFile.txt"), "プロジェクト.a.bcdef");
  const fs::path previous = root / "GUI" / "Users" / "default";
  EXPECT_TRUE(fs::exists(previous / "プロジェクト."));
  EXPECT_TRUE(fs::exists(previous / "other"));
  // The project is moved, not copied.
  EXPECT_FALSE(fs::exists(previous / "プロジェクト.sales.q1.pr0"));
}

TEST(ProjectMover, AnExistingTargetIsSkippedAndNamed) {
  // The archive itself holds sales/q1.pr0, so unpacking creates the target before the previous
  // project of that name is due to move.
  const fs::path root = makeRoot("clash", {"プロジェクト.sales.q1.pr0", "プロジェクト.b.pr0"}, "プロジェクト/sales/q1.pr0");
  std::ostringstream err;
  // One skipped project makes the result 1, although the other project still moves.
  EXPECT_EQ(projectmover::run(root.string(), err), 1);
  EXPECT_NE(err.str().find("プロジェクト.sales.q1.pr0 is not moved"), std::string::npos) << err.str();
  const fs::path users = root / "Users" / "default";
  // The text "packed" shows that the unpacked project was neither replaced nor merged with the
  // previous one.
  EXPECT_EQ(contents(users / "プロジェクト" / "sales" / "q1.pr0" / "projDefFile.txt"), "packed");
  EXPECT_TRUE(fs::exists(root / "GUI" / "Users" / "default" / "プロジェクト.sales.q1.pr0"));
  EXPECT_TRUE(fs::exists(users / "プロジェクト" / "b.pr0" / "projDefFile.txt"));
}

TEST(ProjectMover, ASecondRunKeepsWhatTheUserChanged) {
  const fs::path root = makeRoot("again", {"プロジェクト.a.pr0"}, "プロジェクト/packed.pr0");
  std::ostringstream err;
  ASSERT_EQ(projectmover::run(root.string(), err), 0) << err.str();
  const fs::path users = root / "Users" / "default";
  touch(users / "readme.txt", "edited by the user");
  touch(users / "プロジェクト" / "a.pr0" / "projDefFile.txt", "edited project");
  // Removed so that the second run has something to bring back from the archive.
  fs::remove(users / "プロジェクト" / "packed.pr0" / "projDefFile.txt");
  touch(root / "GUI" / "Users" / "default" / "プロジェクト.b.pr0" / "projDefFile.txt", "b");

  // Empties the stream, so the checks below see only the messages of the second run.
  err.str("");
  // The edited readme.txt differs from the packed one, which counts as a clash and gives 1. The
  // edited a.pr0 is not in the archive and so cannot clash.
  EXPECT_EQ(projectmover::run(root.string(), err), 1);
  EXPECT_EQ(contents(users / "readme.txt"), "edited by the user");
  EXPECT_EQ(contents(users / "プロジェクト" / "a.pr0" / "projDefFile.txt"), "edited project");
  // The clash is named; a file that is missing comes back from the archive;
  // the new previous project still moves.
  EXPECT_NE(err.str().find((users / "readme.txt").string() + " exists"), std::string::npos) << err.str();
  EXPECT_EQ(contents(users / "プロジェクト" / "packed.pr0" / "projDefFile.txt"), "packed");
  EXPECT_EQ(contents(users / "プロジェクト" / "b.pr0" / "projDefFile.txt"), "b");
  // Nothing of the unpacking is left beside the tree.
  for (const auto& entry : fs::directory_iterator(root / "Users"))
    EXPECT_TRUE(entry.path().filename() == "default" || entry.path().filename() == "default.tar") << entry.path();

  // Unchanged files are no clash: a third run names nothing.
  touch(users / "readme.txt", "x");
  // readme.txt again has the packed text "x" and packed.pr0 came back in the second run, so each
  // archived file now matches its copy in the tree.
  err.str("");
  EXPECT_EQ(projectmover::run(root.string(), err), 0) << err.str();
}

TEST(ProjectMover, MissingPiecesAreReportedAndTheMovesGoOn) {
  const fs::path root = makeRoot("no archive", {"プロジェクト.c.pr0"});
  fs::remove(root / "Users" / "default.tar");
  std::ostringstream err;
  // The missing archive is reported through the result, but the move goes on and creates the user
  // folder itself.
  EXPECT_EQ(projectmover::run(root.string(), err), 1);
  EXPECT_NE(err.str().find("no archive"), std::string::npos);
  EXPECT_TRUE(fs::exists(root / "Users" / "default" / "プロジェクト" / "c.pr0"));

  // A second root, this time with the archive but without the program that unpacks it.
  const fs::path noTar = makeRoot("no archiver", {"プロジェクト.d.pr0"});
  fs::remove(noTar / "Cmd" / "tar11");
  err.str("");
  EXPECT_EQ(projectmover::run(noTar.string(), err), 1);
  EXPECT_NE(err.str().find("no archive program"), std::string::npos);
  EXPECT_TRUE(fs::exists(noTar / "Users" / "default" / "プロジェクト" / "d.pr0"));
}

TEST(ProjectMover, NothingToDoTouchesNothing) {
  std::ostringstream err;
  // An empty root name is accepted as nothing to do, not as an error.
  EXPECT_EQ(projectmover::run("", err), 0);
  const fs::path root = makeRoot("no previous", {});
  fs::remove_all(root / "GUI");
  EXPECT_EQ(projectmover::run(root.string(), err), 0);
  // default.tar is there, yet it stays packed: without previous projects the user tree is not
  // made.
  EXPECT_FALSE(fs::exists(root / "Users" / "default"));
  EXPECT_TRUE(err.str().empty());
}

}  // namespace
