// A node's table learned from a data file, against a probe in place of the
// learning library: the criterion passed, the result file read into the
// table, and what a failed run leaves.
#include <gtest/gtest.h>

#include <filesystem>

#include "bnengine/learning/LearningJob.h"
#include "tests/bnengine/com/NetworkTestSupport.h"
#include "tests/bnengine/learning/LearningTestSupport.h"

using namespace cvapi;
using namespace cvapi::test;
using namespace learningtest;

namespace {

// Fixture that runs LearnCPT against the probe library, which is steered through environment
// variables: it writes its arguments to probeDir_, copies result_ to the output file named in its
// second argument, and writes the return-code file. Each test fills result_ before calling
// LearnCPT, then checks the table of c_. Since the environment and the library folder belong to
// the whole process, TearDown takes both back.
class NodeLearning : public ::testing::Test {
 protected:
  void SetUp() override {
    probeDir_ = std::filesystem::absolute("node-probe-out").string();
    // Copies kept by an earlier run would otherwise be read as this run's arguments.
    std::filesystem::remove_all(probeDir_);
    std::filesystem::create_directories(probeDir_);
    ::setenv("LERNIX_PROBE_DIR", probeDir_.c_str(), 1);
    ::setenv("LERNIX_PROBE_RCODE", "cpt,0", 1);
    result_ = std::filesystem::absolute("probe-result.txt").string();
    ::setenv("LERNIX_PROBE_RESULT", result_.c_str(), 1);
    bn::setLearningLibraryFolder(LERNIX_PROBE_FOLDER);

    // A and B (two states each) are the parents of C, in that order.
    net_ = newNetwork("abc");
    const char* names[] = {"A", "B", "C"};
    std::shared_ptr<CNode> nodes[3];
    for (int i = 0; i < 3; ++i) {
      net_->AddNode(names[i], 0, 0, &nodes[i]);
      // Adding 32 turns an ASCII capital into its small letter, so node A gets the states a0 and
      // a1. The result files name states by these labels.
      for (int s = 0; s < 2; ++s)
        nodes[i]->put_StateLabel(s, std::string(1, static_cast<char>(names[i][0] + 32)) + std::to_string(s));
    }
    std::shared_ptr<CNode> a = nodes[0], b = nodes[1];
    c_ = nodes[2];
    // The order of these two calls sets the parent order, and with it the row order of the table.
    net_->ConnectNodes(a, c_);
    net_->ConnectNodes(b, c_);
    // Eight cells are 2 x 2 parent rows times 2 states of C. The even 0.5 makes a cell that
    // learning filled stand out from one it left alone.
    putArrayData(*c_, std::vector<double>(8, 0.5));
  }
  void TearDown() override {
    bn::setLearningLibraryFolder({});
    for (const char* v : {"LERNIX_PROBE_DIR", "LERNIX_PROBE_RCODE", "LERNIX_PROBE_RESULT"}) ::unsetenv(v);
  }
  // The probe writes one argument per line, so index 4 is argv[4]. With fewer lines, at() throws
  // and the test fails.
  std::string criterionPassed() const { return bn::split("\n", slurp(probeDir_ + "/args.txt")).at(4); }
  std::string tableAttribute(const std::string& key) {
    std::shared_ptr<CCPTable> t;
    c_->get_CPT(&t);
    std::string v;
    t->get_Attribute(key, &v);
    return v;
  }
  void putTableAttribute(const std::string& key, const std::string& value) {
    std::shared_ptr<CCPTable> t;
    c_->get_CPT(&t);
    t->put_Attribute(key, value);
  }

  ScratchTemp temp_{"node-temp"};
  std::string probeDir_, result_;
  std::shared_ptr<CNetwork> net_;
  std::shared_ptr<CNode> c_;
};

TEST_F(NodeLearning, ResultFillsCellsByParentNameAndStoresTheInformationValue) {
  putTableAttribute("alpha", "first key");
  putTableAttribute("info_bic", "-99999");
  // Parents in the other order; a label that names no state; an
  // information line without "=" before the last "bic=" line.
  writeFile(result_,
            "B,A,c0,c1\r\n"
            "b1,a0,0.3,0.7\r\n"
            "b0,a1,0.9,0.1\r\n"
            "zz,a1,0.2,0.8\r\n"
            "no value here\r\n"
            "bic=123.5\r\n");
  ASSERT_EQ(c_->LearnCPT("data.csv"), S_OK) << errorText();
  EXPECT_EQ(criterionPassed(), "1");
  // Rows run over (A, B) with B fastest: (a0,b0) (a0,b1) (a1,b0) (a1,b1).
  EXPECT_EQ(arrayData(*c_), (std::vector<double>{0.5, 0.5, 0.3, 0.7, 0.9, 0.1, 0.5, 0.5}));
  EXPECT_EQ(tableAttribute("info_bic"), "123.5");
  EXPECT_EQ(tableAttribute("alpha"), "first key");
  EXPECT_DOUBLE_EQ(c_->infoValue(), 123.5);
  EXPECT_EQ(c_->criterionCode(), 1);
  EXPECT_TRUE(temp_.files().empty());
}

TEST_F(NodeLearning, CriterionComesFromTheTableElseTheNetwork) {
  // With a header and no rows the run still succeeds, which leaves only the criterion to check.
  writeFile(result_, "A,B,c0,c1\r\n");
  struct Case {
    const char* tableKey;      // "" for none
    const char* networkType;   // "" for none
    const char* passed;
  } cases[] = {
      {"info_aic", "bic", "0"}, {"info_chm", "", "2"}, {"", "aic", "0"},
      {"info_other", "bic", "1"}, {"", "", "2"}, {"info_", "MIC", "2"},
  };
  for (const Case& c : cases) {
    std::shared_ptr<CCPTable> t;
    c_->get_CPT(&t);
    // Attributes left from the previous case could decide this one, so table and network are both
    // cleared.
    t->RemoveAttribute();
    if (*c.tableKey) putTableAttribute(c.tableKey, "0");
    net_->RemoveAttribute();
    if (*c.networkType) net_->put_Attribute("info_type", c.networkType);
    ASSERT_EQ(c_->LearnCPT("data.csv"), S_OK) << errorText();
    EXPECT_EQ(criterionPassed(), c.passed) << c.tableKey << " / " << c.networkType;
  }
}

TEST_F(NodeLearning, FailedRunLeavesTheTableAndNoFile) {
  putTableAttribute("info_bic", "-99999");
  // The result is well formed on purpose: unchanged cells then show that the return code alone
  // stopped it from being read.
  writeFile(result_, "A,B,c0,c1\r\na0,b0,0.1,0.9\r\nbic=1\r\n");
  ::setenv("LERNIX_PROBE_RCODE", "cpt,704", 1);
  EXPECT_EQ(c_->LearnCPT("data.csv"), E_FAIL);
  EXPECT_EQ(errorText(), "CPT calculate operation failed.");
  EXPECT_EQ(arrayData(*c_), std::vector<double>(8, 0.5));
  EXPECT_EQ(tableAttribute("info_bic"), "-99999");
  EXPECT_TRUE(temp_.files().empty());

  // The folder exists but is empty, so the failure comes from the library file, which the message
  // must name.
  std::filesystem::create_directories("no-lib-here");
  bn::setLearningLibraryFolder(std::filesystem::absolute("no-lib-here").string());
  EXPECT_EQ(c_->LearnCPT("data.csv"), E_FAIL);
  EXPECT_NE(errorText().find("Lernix.so"), std::string::npos);
  EXPECT_TRUE(temp_.files().empty());
}

TEST_F(NodeLearning, ProgressAndQuitOutsideARun) {
  int32_t rate = 7;
  EXPECT_EQ(c_->get_LearningProcRate(&rate), S_OK);
  EXPECT_EQ(rate, 0);
  EXPECT_EQ(c_->QuitLearning(), S_OK);
}

}  // namespace
