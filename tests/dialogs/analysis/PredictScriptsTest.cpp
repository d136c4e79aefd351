// The result scripts of the prediction node against their golden texts, and
// the choice of prediction library by model kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dialogs/analysis/PredictScripts.h"

using namespace predictdlg;

namespace {

// Binary mode keeps the \r\n line ends of the golden text, which text mode would turn into \n on
// Windows. A file that cannot be opened gives an empty string, so a missing golden file shows up
// as a mismatch against empty text and not as an open error.
std::string golden(const std::string& name) {
  std::ifstream in(std::string(PREDICT_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string W = "/w/qelNode9";

TEST(PredictScripts, JoinOfTwoModels) {
  const std::vector<AnswerFile> two{{"/t/a1.qdt", "kNN1"}, {"/t/a2.qdt", "SVM1"}};
  EXPECT_EQ(resultScriptFileText(joinScript(two, Mode::Predict, false, "/d/iris.qdt")), golden("join_predict.txt"));
  EXPECT_EQ(resultScriptFileText(joinScript(two, Mode::Validate, true, "/d/iris.qdt")),
            golden("join_validate_check1.txt"));
  // A third model multiplies the agreement column.
  const std::vector<AnswerFile> three{{"/t/a1.qdt", "m1"}, {"/t/a2.qdt", "m2"}, {"/t/a3.qdt", "m3"}};
  // The factor sel(b1==b2,1,0) is 1 or 0, so the product stays 1 only while every comparison
  // holds: one disagreement makes it 0 for good. Just this fragment of the three-model script is
  // compared, line ends included.
  const std::string text = resultScriptFileText(joinScript(three, Mode::Predict, false, ""));
  EXPECT_NE(text.find("c(\"全モデル一致\")=c*sel(b1==b2,1,0);\r\nans=cbind(ans,c);\r\n"), std::string::npos);
}

TEST(PredictScripts, SingleModelAttachAndAgreement) {
  EXPECT_EQ(resultScriptFileText(attachInputScript("/d/iris.qdt", "/t/a1.qdt", W + ".result.qdt")),
            "a=read_binary(\"/d/iris.qdt\");\r\nb=read_binary(\"/t/a1.qdt\");\r\na=cbind(a,b);\r\n"
            "dump_to_file(a,\"/w/qelNode9.result.qdt\");\r\na=0; b=0;\r\n");
  EXPECT_EQ(resultScriptFileText(agreementScript("/t/a1.qdt", W, "species")), golden("agreement.txt"));
}

TEST(PredictScripts, CrossTablesOfFirstAndLaterModels) {
  const TableFiles out{W + ".summary.qdt", W + ".recall.qdt", W + ".precision.qdt"};
  // The first model has an empty name and the flag true, and its tables go to paths built on W.
  // The later model below has its name, false and files under /t, which a join must then bring
  // together.
  EXPECT_EQ(resultScriptFileText(crossTableScript("/t/a1.qdt", "", true, "species", out)), golden("cross_first.txt"));
  const TableFiles tmp{"/t/c2.qdt", "/t/r2.qdt", "/t/p2.qdt"};
  EXPECT_EQ(resultScriptFileText(crossTableScript("/t/a2.qdt", "SVM1", false, "species", tmp)),
            golden("cross_later.txt"));
}

TEST(PredictScripts, JoinsOfCrossAndLiftTables) {
  // One entry per model, each holding its three table files in the order of TableFiles above. The
  // lift join also takes the model names, one for each entry and in the same order.
  const std::vector<TableFiles> files{{"/t/c1.qdt", "/t/r1.qdt", "/t/p1.qdt"}, {"/t/c2.qdt", "/t/r2.qdt", "/t/p2.qdt"}};
  EXPECT_EQ(resultScriptFileText(crossJoinScript(files, W)), golden("cross_join.txt"));
  EXPECT_EQ(resultScriptFileText(liftJoinScript(files, {"kNN1", "Tree1"}, W)), golden("lift_join.txt"));
}

TEST(PredictScripts, TheTargetKeptOnceAndRepeatedNamesSuffixed) {
  std::vector<std::pair<std::string, std::string>> renamed;
  // The first "a" keeps its name. The second cannot become a_2, because a later column already has
  // that name, so it becomes a_3, and the last becomes a_4. A new name must therefore be checked
  // against the whole input and not just the columns before it.
  EXPECT_EQ(uniqueColumnNames({"a", "b", "a", "a_2", "a"}, renamed),
            (std::vector<std::string>{"a", "b", "a_3", "a_2", "a_4"}));
  // Only changed columns are listed, as old and new name in column order; "b" and "a_2" do not
  // appear.
  EXPECT_EQ(renamed, (std::vector<std::pair<std::string, std::string>>{{"a", "a_3"}, {"a", "a_4"}}));
  // Emptied first, so that the check below speaks for the second call alone.
  renamed.clear();
  EXPECT_EQ(uniqueColumnNames({"x", "y"}, renamed), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(renamed.empty());

  // The data holds the target: the answers' copy of it is left out.
  const std::vector<AnswerFile> two{{"/t/a1.qdt", "kNN1"}, {"/t/a2.qdt", "species"}};
  // The five names are those of the finished table: x and species from the data, one column for
  // each model, then the agreement column. The second model is itself called species, which the
  // data already uses, so its column is species_2.
  const std::string text =
      resultScriptFileText(joinScript(two, Mode::Validate, true, "/d/iris.qdt", true, {"x", "species", "kNN1", "species_2", "全モデル一致"}));
  // Column 1 of the answers is the copy of the target, so the first model's answer is a(2) and b
  // starts from it alone. The full list of names is set only after the data has been bound on the
  // left.
  EXPECT_NE(text.find("b(\"kNN1\")=a(2);\r\nans=b;\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("cbind(a(1),b)"), std::string::npos) << text;
  EXPECT_NE(text.find("ans=cbind(a,ans);\r\nans(\"x\",\"species\",\"kNN1\",\"species_2\",\"全モデル一致\")=ans;\r\n"),
            std::string::npos)
      << text;
  // The single-model script drops the same copy with {2:ncol(b)} before cbind, since afterwards
  // the column would no longer stand at a fixed place. The names p and q are set before the dump,
  // so the file carries them.
  EXPECT_EQ(resultScriptFileText(attachInputScript("/d/iris.qdt", "/t/a1.qdt", W + ".result.qdt", true, {"p", "q"})),
            "a=read_binary(\"/d/iris.qdt\");\r\nb=read_binary(\"/t/a1.qdt\");\r\nb=b({2:ncol(b)});\r\na=cbind(a,b);\r\n"
            "a(\"p\",\"q\")=a;\r\ndump_to_file(a,\"/w/qelNode9.result.qdt\");\r\na=0; b=0;\r\n");
}

TEST(PredictScripts, ValuesThatCannotStandInAScriptAreNamed) {
  EXPECT_EQ(scriptValueProblem("モデル名", "plain name"), "");
  // An empty answer means the value can be used. Script values stand between double quotes, so a
  // quote inside one would end the string early and a line break would split the statement. \n and
  // \r are tried apart below, because either alone must be refused.
  EXPECT_EQ(scriptValueProblem("モデル名", "a\"b"), "予測：モデル名に二重引用符か改行を含むため実行できません: a\"b");
  EXPECT_NE(scriptValueProblem("データファイル名", "/d/x\ny.qdt"), "");
  EXPECT_NE(scriptValueProblem("データファイル名", "/d/x\ry.qdt"), "");
}

TEST(PredictScripts, LibraryAndExportByKind) {
  const std::string dir = ::testing::TempDir();
  const std::string svm = dir + "/svm2.mod", dag = dir + "/dag.mod";
  // Each stream is a temporary that closes at the end of its statement, so the text is on disk
  // before libraryFor is called. The first line, SVM or DAGSVM, is all that tells the two models
  // apart.
  std::ofstream(svm) << "SVM\r\nrest\r\n";
  std::ofstream(dag) << "DAGSVM\r\nrest\r\n";
  struct Case {
    std::string kind, model;
    bool number;
    std::string library, fn;
  };
  // For SVM the export depends on more than the kind: the model file decides between svm_predict
  // and dag_svm_predict, but with number set the same svm2.mod gives svr_predict. An unknown kind
  // gives an empty library and export name, not an error.
  for (const Case& c : std::vector<Case>{{"Neural Network", "", false, "NeuroPredict.dll", "nnetpredict"},
                                         {"Radial Basis Function Network", "", false, "RadialPredict.dll", "rbfnpredict"},
                                         {"SVM", svm, false, "MarginLearn.dll", "svm_predict"},
                                         {"SVM", dag, false, "MarginLearn.dll", "dag_svm_predict"},
                                         {"SVM", svm, true, "MarginLearn.dll", "svr_predict"},
                                         {"Decision Tree", "", false, "TreePredict.dll", "predictTree1"},
                                         {"kNN", "", false, "NearPredict.dll", "knnpredict"},
                                         {"Naive Bayes", "", false, "IndepBayes.dll", "nbayes_pred"},
                                         {"BoostVote.clsStart", "", false, "BoostVote.dll", "boostingPrediction"},
                                         {"Bagging", "", false, "BagVote.dll", "baggingPrediction"},
                                         {"Something", "", false, "", ""}}) {
    const PredictLibrary l = libraryFor(c.kind, c.model, c.number);
    EXPECT_EQ(l.library, c.library) << c.kind;
    EXPECT_EQ(l.exportName, c.fn) << c.kind;
  }
  // Both endings, .out1 and .ifo, are cut off while the folder stays, which leaves the same shape
  // of path as W.
  EXPECT_EQ(resultBase("/w/qelNode5.out1.ifo"), "/w/qelNode5");
}

}  // namespace
