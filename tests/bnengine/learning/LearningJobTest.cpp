// The engine's side of a learning run, against a probe in place of the
// learning library: the parameter and condition files it writes, the return
// codes it reads, the folders it finds and the files it leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "bnengine/com/MessageTable.h"
#include "bnengine/learning/LearningJob.h"
#include "bnengine/learning/LearningRecord.h"
#include "tests/bnengine/learning/LearningTestSupport.h"

using namespace learningtest;
using cvapi::E_FAIL;
using cvapi::S_OK;

namespace {

// Runs LearningJob against a probe library that records what it is handed. The fixture points the
// library folder at the probe and tells it through environment variables where to write and which
// return code to give. A test prepares a job, runs a structure or table pass, and then reads the
// recorded files and the job's error text. Nearly all of these runs also check that the temporary
// folder ends up empty. The tests after the fixture use no probe: they cover an idle job, the
// search for folders in the environment, and the creation of run files.
class ProbeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    probeDir_ = std::filesystem::absolute("probe-out").string();
    // Records of an earlier test would otherwise be read as the output of this one.
    std::filesystem::remove_all(probeDir_);
    std::filesystem::create_directories(probeDir_);
    ::setenv("LERNIX_PROBE_DIR", probeDir_.c_str(), 1);
    ::setenv("LERNIX_PROBE_RCODE", "structure,0\r\n", 1);
    bn::setLearningLibraryFolder(LERNIX_PROBE_FOLDER);
    data_ = std::filesystem::absolute("four.csv").string();
    // The number of columns matters: the job counts four here, and the target flags in the tests
    // must match that.
    writeFile(data_, "a,b,c,d\r\nx,y,z,w\r\n");
  }
  // The library folder and the environment belong to the whole process and would otherwise reach
  // the tests that run without the fixture.
  void TearDown() override {
    bn::setLearningLibraryFolder({});
    ::unsetenv("LERNIX_PROBE_DIR");
    ::unsetenv("LERNIX_PROBE_RCODE");
  }
  std::string probe(const std::string& name) const { return slurp(probeDir_ + "/" + name); }
  // The split keeps the empty piece after the last separator, so a file of eleven ended lines
  // gives twelve entries.
  std::vector<std::string> lines(const std::string& name) const { return bn::split("\r\n", probe(name)); }

  // As a member it exists before SetUp runs, and prepare() then picks its folder as the temporary
  // one.
  ScratchTemp temp_{"probe-temp"};
  std::string probeDir_, data_;
};

TEST_F(ProbeRun, StructureRunWritesElevenParameterLinesAndLeavesNoFile) {
  bn::LearningJob job;
  ASSERT_EQ(job.prepare(), S_OK);
  EXPECT_EQ(job.tempFolder(), temp_.path());
  bn::LearningRecord record;
  record.infoCriterion = 1;
  record.infoThreshold = 0.5;
  record.qualityMeasure = 2;
  record.qmThreshold = 1e-7;
  ASSERT_EQ(job.runStructure(data_, "/out/net.xml", record), S_OK) << job.errorText();

  const std::string param = probe("param.txt");
  const std::vector<std::string> l = lines("param.txt");
  ASSERT_EQ(l.size(), 12u) << param;  // eleven lines, each ended by CR LF
  EXPECT_EQ(l[11], "");
  EXPECT_EQ(l[0], data_);
  EXPECT_EQ(l[1], "/out/net.xml");
  EXPECT_EQ(l[2], std::string(LERNIX_PROBE_FOLDER) + "/Pellmond_32.Dll");
  EXPECT_EQ(l[3], "4");
  EXPECT_EQ(l[4], "1,1,1,1");
  // The record came in without target flags. The run fills in a 1 for each of the four columns and
  // writes the result back into the caller's record.
  EXPECT_EQ(record.targetColumns, "1,1,1,1");
  EXPECT_EQ(l[5], "1");
  EXPECT_EQ(l[6], "0.5");
  EXPECT_EQ(l[7], "2");
  // The thresholds go out as short text, so 1e-7 is written with a two-digit exponent.
  EXPECT_EQ(l[8], "1e-07");
  EXPECT_EQ(l[9], std::to_string(bn::learningMemoryLimit()));
  // The run file's name is "lrng", digits, an optional "_" with more digits, and a suffix that
  // tells the file's role.
  EXPECT_TRUE(std::regex_match(l[10], std::regex(".*/lrng[0-9]+(_[0-9]+)?-cond\\.tmp"))) << l[10];
  EXPECT_EQ(probe("cond.txt"), "");  // no lists: an empty condition file
  EXPECT_GT(bn::learningMemoryLimit(), 0);

  // The run files were named in the temporary folder; nothing is left.
  for (const auto& f : lines("files.txt")) EXPECT_TRUE(f.empty() || f.rfind(temp_.path() + "/lrng", 0) == 0) << f;
  EXPECT_TRUE(temp_.files().empty());
}

TEST_F(ProbeRun, ConditionFileHoldsOneBlockPerListInOrder) {
  bn::LearningJob job;
  ASSERT_EQ(job.prepare(), S_OK);
  bn::LearningRecord record;
  // Flags that are given are passed on as they are, here leaving column b out.
  record.targetColumns = "1,0,1,1";
  record.prohibition = {"a,c"};
  record.parentsnum = {"[ALL],2", "c,1"};
  ASSERT_EQ(job.runStructure(data_, "out.xml", record), S_OK) << job.errorText();
  // Only the lists that hold entries get a block; the record's other lists are empty and leave no
  // trace. Entries keep their order inside the braces.
  EXPECT_EQ(probe("cond.txt"), "prohibition\r\n{\r\na,c\r\n}\r\nparentsnum\r\n{\r\n[ALL],2\r\nc,1\r\n}\r\n");
  EXPECT_EQ(lines("param.txt")[4], "1,0,1,1");
}

TEST_F(ProbeRun, TargetFlagsOfAnotherCountFailWithoutLeavingFiles) {
  bn::LearningJob job;
  ASSERT_EQ(job.prepare(), S_OK);
  bn::LearningRecord record;
  // Three flags against four data columns.
  record.targetColumns = "1,1,1";
  EXPECT_EQ(job.runStructure(data_, "out.xml", record), E_FAIL);
  EXPECT_EQ(job.errorText(), "target column size is not equal to data column size.");
  EXPECT_TRUE(temp_.files().empty());
}

// The second comma-separated field decides. 0 or no such field is success, a known code gives its
// message, and an unknown one such as 5555 gives the bare number. Further fields and a missing
// line end do not matter. An empty file and a removed one fail with different texts.
TEST_F(ProbeRun, ReturnCodeFileDecidesTheOutcome) {
  struct Case {
    const char* content;
    cvapi::HRESULT result;
    const char* text;  // "" for success; "*-rcode.tmp" texts end with the file name
  } cases[] = {
      {"structure,0\r\n", S_OK, ""},
      {"single-field\r\n", S_OK, ""},
      {"structure,702\r\n", E_FAIL, "dependancy judge operation failed."},
      {"structure,9990,more", E_FAIL, "cannot open KBX-stop file"},
      {"x,5555", E_FAIL, "5555"},
      {"", E_FAIL, "cannot read file *"},
      {"<remove>", E_FAIL, "cannot open file *"},
  };
  for (const Case& c : cases) {
    ::setenv("LERNIX_PROBE_RCODE", c.content, 1);
    bn::LearningJob job;
    ASSERT_EQ(job.prepare(), S_OK);
    bn::LearningRecord record;
    EXPECT_EQ(job.runStructure(data_, "out.xml", record), c.result) << c.content;
    const std::string text = c.text;
    // A trailing "*" stands for the return code file, whose path is known only after the run.
    // "cannot read file *" is thus compared as "cannot read file ", the path and a full stop.
    if (!text.empty() && text.back() == '*') {
      // The probe lists the run files in a fixed order, with the return code file second; at()
      // throws if the list is shorter.
      const std::string rcode = bn::split("\n", probe("files.txt")).at(1);
      EXPECT_EQ(job.errorText(), text.substr(0, text.size() - 1) + rcode + ".") << c.content;
      EXPECT_TRUE(std::regex_match(rcode, std::regex(".*-rcode\\.tmp"))) << rcode;
    } else {
      EXPECT_EQ(job.errorText(), text) << c.content;
    }
    EXPECT_TRUE(temp_.files().empty()) << c.content;
  }
}

TEST_F(ProbeRun, TableRunPassesItsArgumentsInOrder) {
  ::setenv("LERNIX_PROBE_RCODE", "cpt,0", 1);
  bn::LearningJob job;
  ASSERT_EQ(job.prepare(), S_OK);
  // The parents go last because their number varies; the six arguments before them keep fixed
  // places.
  ASSERT_EQ(job.runTable(data_, "out-cpt.tmp", "c", {"a", "b"}, "1"), S_OK) << job.errorText();
  const std::vector<std::string> args = bn::split("\n", probe("args.txt"));
  ASSERT_EQ(args.size(), 9u);  // 6 + 2 parents, then the final line end
  EXPECT_EQ(args[0], data_);
  EXPECT_EQ(args[1], "out-cpt.tmp");
  EXPECT_EQ(args[2], std::string(LERNIX_PROBE_FOLDER) + "/Pellmond_32.Dll");
  EXPECT_EQ(args[3], "c");
  EXPECT_EQ(args[4], "1");
  EXPECT_EQ(args[5], std::to_string(bn::learningMemoryLimit()));
  EXPECT_EQ(args[6], "a");
  EXPECT_EQ(args[7], "b");
  EXPECT_TRUE(temp_.files().empty());
}

TEST_F(ProbeRun, MissingLibraryFailsWithTheSystemsText) {
  std::filesystem::create_directories("empty-lib-folder");
  bn::setLearningLibraryFolder(std::filesystem::absolute("empty-lib-folder").string());
  bn::LearningJob job;
  // Preparing succeeds although the folder holds no library, so the failure shows only when a run
  // tries to load it. The run files must be gone on this path too.
  ASSERT_EQ(job.prepare(), S_OK);
  bn::LearningRecord record;
  EXPECT_EQ(job.runStructure(data_, "out.xml", record), E_FAIL);
  EXPECT_NE(job.errorText().find("Lernix.so"), std::string::npos) << job.errorText();
  EXPECT_TRUE(temp_.files().empty());
}

TEST(LearningJob, ProgressAndQuitWithoutARun) {
  bn::LearningJob job;
  // -1 tells that no run is under way, as opposed to 0, which would be a run at its start.
  EXPECT_EQ(job.progress(), -1);
  // Asking twice shows that a stop without a run does nothing and leaves no state behind that
  // progress() would show.
  job.quit();
  job.quit();
  EXPECT_EQ(job.progress(), -1);
}

// Each case runs in a child process of its own, whose environment alone the
// case sets; the child tells what it found on its error output.
TEST(LearningJobDeathTest, PrepareFindsTheFoldersFromTheEnvironment) {
  // In this style the child starts the test program afresh instead of going on from a fork, so it
  // does not depend on threads of the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The rows show the order of preference. CVPRO_HOME is taken as it is; without it,
  // ".corvane-pro" is added to USERPROFILE, or else to HOME. The temporary folder comes from TEMP,
  // then TMPDIR, then "/tmp". An empty CVPRO_HOME counts as not set, as the last row shows.
  struct Case {
    const char* cvproHome;
    const char* userProfile;
    const char* home;
    const char* temp;
    const char* tmpdir;
    const char* rootdir;
    const char* tempFolder;
  } cases[] = {
      {"/opt/cvpro", "/u/profile", "/u/home", "/t/temp", "/t/tmpdir", "/opt/cvpro", "/t/temp"},
      {nullptr, "/u/profile", "/u/home", nullptr, "/t/tmpdir", "/u/profile/.corvane-pro", "/t/tmpdir"},
      {"", nullptr, "/u/home", nullptr, nullptr, "/u/home/.corvane-pro", "/tmp"},
  };
  // A null value removes the variable, so that one inherited from the shell cannot decide the
  // case.
  auto put = [](const char* name, const char* value) {
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  };
  for (const Case& c : cases) {
    const std::string seen = std::string("ROOTDIR=") + c.rootdir + " temp=" + c.tempFolder + " library ok";
    // Exit code 2 means that prepare() failed. The expected text is matched as a regular
    // expression, so "." and "+" are escaped first: "/.corvane-pro" becomes "/\.corvane-pro".
    EXPECT_EXIT(
        {
          put("CVPRO_HOME", c.cvproHome);
          put("USERPROFILE", c.userProfile);
          put("HOME", c.home);
          put("TEMP", c.temp);
          put("TMPDIR", c.tmpdir);
          bn::LearningJob job;
          if (job.prepare() != S_OK) std::_Exit(2);
          const char* root = std::getenv("ROOTDIR");
          const std::string& lib = job.libraryPath();
          const bool libraryOk = lib.size() > 10 && lib.compare(lib.size() - 10, 10, "Lernix.dll") == 0;
          std::fprintf(stderr, "ROOTDIR=%s temp=%s library %s\n", root ? root : "(none)", job.tempFolder().c_str(),
                       libraryOk ? "ok" : lib.c_str());
          std::fflush(stderr);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), std::regex_replace(seen, std::regex(R"([.+])"), R"(\$&)"));
  }
}

TEST(LearningJob, AGivenTempFolderWinsOverTheEnvironment) {
  bn::LearningJob job;
  ASSERT_EQ(job.prepare("/given"), S_OK);
  EXPECT_EQ(job.tempFolder(), "/given");
  // prepare() hands its folders on through the environment: gone again, so
  // that no later test runs with them.
  ::unsetenv("ROOTDIR");
}

TEST(LearningJob, RunFilesAreMadeExclusively) {
  std::filesystem::remove_all("excl");
  std::filesystem::create_directories("excl");
  const std::string folder = std::filesystem::absolute("excl").string();
  // Both calls use the same folder and suffix, so the second must find another name while the
  // first file exists.
  const std::string a = bn::LearningJob::createRunFile(folder, "-x.tmp");
  const std::string b = bn::LearningJob::createRunFile(folder, "-x.tmp");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  for (const auto& f : {a, b}) {
    EXPECT_TRUE(std::filesystem::exists(f));
    EXPECT_TRUE(std::regex_match(f, std::regex(".*/lrng[0-9]+(_[0-9]+)?-x\\.tmp"))) << f;
  }
  // Failure is told by an empty name, not by an exception.
  EXPECT_EQ(bn::LearningJob::createRunFile(folder + "/no-such-folder", "-x.tmp"), "");
}

}  // namespace
