// The learning-method dialogs without windows: roles, checks, the "##"
// parameter files, restoring both layouts and the parameter listing.
#include "dialogs/analysis/LearnSetup.h"

#include "PrepTestSupport.h"
#include "SetupTestText.h"
#include "model/clsInfoReader.h"

using namespace preptest;
using setuptest::normalised;
using learndlg::Focus;
using learndlg::LearnSetup;
using learndlg::Method;

namespace {

// salesTable's columns; name (1) and region (3) are the category columns.
LearnSetup bound(Method m, const std::string& infoPath) {
  // Three ways of counting meet in these tests: columnStrings gets a column counted from 0,
  // chooseTarget takes a list index from 0, and target, explanatory and the row arguments count
  // from 1. Region is therefore column 3, index 3 and row 4.
  LearnSetup s(m);
  // Stands in for reading a column's distinct values from the table. It is set before bindTable so
  // that it is there whenever class values are wanted.
  s.columnStrings = [](int column) {
    if (column == 1) return std::vector<std::string>{"n0", "n1", "n2"};
    if (column == 3) return std::vector<std::string>{"east", "west"};
    return std::vector<std::string>{};
  };
  s.bindTable(salesTable(), infoPath);
  return s;
}

}  // namespace

class LearnSetupTest : public PrepFixture {
 protected:
  // The extension matters: the model path is this path with .ifo replaced by .mod.
  std::string info() const { return root + "/qelNode3.out.ifo"; }
};

TEST_F(LearnSetupTest, BindingMakesTheFirstColumnTheTargetAndTheOthersExplanatory) {
  LearnSetup s = bound(Method::Knn, info());
  EXPECT_EQ(s.target, 1);
  EXPECT_EQ(s.targetText, "id");
  EXPECT_EQ(s.explanatoryNames(), (std::vector<std::string>{"name", "sales", "region", "score"}));
  // The columns offered for weighting are the numeric ones, types 2 and 3. The target id is among
  // them, unlike in the explanatory list.
  EXPECT_EQ(s.weightColumns, (std::vector<std::string>{"id", "sales", "score"}));
  EXPECT_FALSE(s.classOption);  // a number target
  EXPECT_EQ(s.modelPath, root + "/qelNode3.out.mod");
  EXPECT_EQ(s.exportName(), "knn");

  nodedlg::TableInfo onlyText = salesTable();
  // With each column a category there is nothing to weight by, and the first column, now a
  // category target, turns the class option on instead.
  onlyText.types = {1, 1, 1, 1, 1};
  s.bindTable(onlyText, info());
  EXPECT_FALSE(s.columnOption);
  EXPECT_TRUE(s.classOption);
  // The callback returns an empty list for column 0, so there are no classes to give a weight.
  EXPECT_EQ(s.classWeights, (std::vector<std::pair<std::string, std::string>>{}));
}

TEST_F(LearnSetupTest, MarkingSkipsTheTargetAndToggleOneRowWithoutShift) {
  LearnSetup s = bound(Method::Knn, info());
  s.chooseTarget(2);  // region... no: list index 2 is "sales"
  EXPECT_EQ(s.targetText, "sales");
  // With sales as the target in row 3, row 4 is region and free to be toggled.
  s.markClick(4, 4, false);  // region off
  EXPECT_FALSE(s.explanatory[4]);
  s.markClick(4, 1, false);  // a drag without Shift toggles the current row only
  EXPECT_TRUE(s.explanatory[4]);
  EXPECT_TRUE(s.explanatory[1]);
  // Row 1 was marked, so this click clears it, and the Shift range from 1 to 5 then copies the
  // cleared state to the other rows.
  s.markClick(1, 1, false);  // id off: the anchor
  s.markClick(1, 5, true);   // the range takes the anchor's state, the target stays
  EXPECT_EQ(s.explanatoryNames(), (std::vector<std::string>{}));
  // Row 3 is the target. It has no mark before the range and gets none from it.
  EXPECT_FALSE(s.explanatory[3]);
  // Copying a single row's state onto itself would change nothing, so this case toggles: score
  // goes from off to on.
  s.markClick(5, 5, true);  // a one-row Shift range toggles
  EXPECT_EQ(s.explanatoryNames(), (std::vector<std::string>{"score"}));
}

TEST_F(LearnSetupTest, ChoosingTheSameTargetAgainResetsOnlyTheSvmWeights) {
  for (Method m : {Method::Knn, Method::NNet, Method::Rbfn, Method::Svm}) {
    LearnSetup s = bound(m, info());
    // The result tells the caller that the choice took effect. Choosing region again returns true
    // for SVM alone, the method that also refills its weights.
    ASSERT_TRUE(s.chooseTarget(3));  // region
    EXPECT_TRUE(s.classOption);
    EXPECT_TRUE(s.explanatory[1]);  // the old target became explanatory
    EXPECT_FALSE(s.explanatory[4]);
    // Marks the weight of east, so that a refill to 1 can be told from a weight left alone.
    s.classWeights[0].second = "5";
    EXPECT_EQ(s.chooseTarget(3), m == Method::Svm);
    EXPECT_EQ(s.classWeights[0].second, m == Method::Svm ? "1" : "5");
    // Weighting by class has no meaning for a number target, so moving to sales has to drop it,
    // not just disable the option.
    s.weighting = learndlg::kByClass;
    s.chooseTarget(2);  // a number target: default weighting, no class option
    EXPECT_EQ(s.weighting, learndlg::kDefault);
    EXPECT_FALSE(s.classOption);
  }
}

// Each check in its dialog's order: the refused text with its message, the
// accepted text rewritten.
TEST_F(LearnSetupTest, FieldChecksRefuseOrRewrite) {
  struct Case {
    Method method;
    // The same three texts mean different things per method. For NNet they are hidden units,
    // weight decay and iterations; for Rbfn weight decay, iterations and the coefficient. Knn uses
    // text1 alone, as k.
    std::string text1, text2, text3;
    // An empty message means the fields were accepted. The after values then hold the normal form,
    // such as 07 becoming 7 or 0.50 becoming 0.5; a refused text stays as typed.
    std::string message;
    std::string after1, after2, after3;
  };
  const std::string k = "「k値｣には1以上の整数を指定してください.";
  const std::string hidden = "隠れ層のユニット数には0以上の整数を指定してください.";
  const Case cases[] = {
      {Method::Knn, "0", "", "", k, "0", "", ""},
      {Method::Knn, "-1", "", "", k, "-1", "", ""},
      {Method::Knn, "2.5", "", "", k, "2.5", "", ""},
      {Method::Knn, "abc", "", "", k, "abc", "", ""},
      {Method::Knn, "07", "", "", "", "7", "", ""},
      {Method::Knn, "3.0", "", "", "", "3", "", ""},
      {Method::NNet, "0", "0", "100", "", "0", "0", "100"},
      {Method::NNet, "1.5", "0", "100", hidden, "1.5", "0", "100"},
      {Method::NNet, "-1", "0", "100", hidden, "-1", "0", "100"},
      {Method::NNet, "02", "0.50", "100", "", "2", "0.5", "100"},
      {Method::NNet, "2", "-0.1", "100", "Weight Decayには0以上の数値を指定してください.", "2", "-0.1", "100"},
      {Method::NNet, "2", "0", "0", "繰り返し最大数には0より大きい整数を指定してください.", "2", "0", "0"},
      {Method::Rbfn, "0", "100", "1.2", "", "0", "100", "1.2"},
      {Method::Rbfn, "x", "100", "1.2", "Weight Decayは0以上の数値を指定してください.", "x", "100", "1.2"},
      {Method::Rbfn, "0", "1.5", "1.2", "繰り返し最大数は0より大きい整数を指定してください.", "0", "1.5", "1.2"},
      {Method::Rbfn, "0", "100", "0", "係数は0より大きい数値を指定してください.", "0", "100", "0"},
  };
  for (const auto& c : cases) {
    // The fresh binding has a number target and four explanatory columns, so the checks on weights
    // and columns cannot interfere with those on the texts.
    LearnSetup s = bound(c.method, info());
    s.text1 = c.text1;
    s.text2 = c.text2;
    s.text3 = c.text3;
    Focus focus;
    EXPECT_EQ(s.checkParameters(focus), c.message) << c.text1 << "/" << c.text2 << "/" << c.text3;
    EXPECT_EQ(s.text1, c.after1);
    // Knn has no use for the second and third text, so they are not compared.
    if (c.method != Method::Knn) {
      EXPECT_EQ(s.text2, c.after2);
      EXPECT_EQ(s.text3, c.after3);
    }
  }
}

TEST_F(LearnSetupTest, SeedClassWeightsExplanatoryAndCommaChecks) {
  LearnSetup nnet = bound(Method::NNet, info());
  Focus focus;
  // With an automatic seed the text is ignored, so even abc passes. Switching to manual makes the
  // same text an error.
  nnet.seedManual = false;
  nnet.text5 = "abc";  // not tested with "自動"
  EXPECT_EQ(nnet.checkParameters(focus), "");
  nnet.seedManual = true;
  EXPECT_EQ(nnet.checkParameters(focus), "乱数の初期値には0以上の整数を指定してください.");
  LearnSetup rbfn = bound(Method::Rbfn, info());
  rbfn.seedManual = true;
  rbfn.text5 = "-3";
  EXPECT_EQ(rbfn.checkParameters(focus), "乱数の初期値は0より大きい整数を指定してください.");

  for (Method m : {Method::Knn, Method::NNet}) {
    LearnSetup s = bound(m, info());
    s.chooseTarget(3);
    s.weighting = learndlg::kByClass;
    // Knn has its own message for an empty weight, while a weight of 0 gives both methods the same
    // one.
    s.classWeights[1].second = "";
    EXPECT_EQ(s.checkParameters(focus), m == Method::Knn ? "重には0より多き数値を指定してください."
                                                         : "重みには0より大きい数値を指定してください.");
    s.classWeights[1].second = "0";
    EXPECT_EQ(s.checkParameters(focus), "重みには0より大きい数値を指定してください.");
    // An accepted weight is rewritten in place like the other numbers, from 2.50 to 2.5.
    s.classWeights[1].second = "2.50";
    EXPECT_EQ(s.checkParameters(focus), "");
    EXPECT_EQ(s.classWeights[1].second, "2.5");
  }

  LearnSetup none = bound(Method::Knn, info());
  // The range covers all five rows, so no explanatory column is left beside the target.
  none.setExplanatory(1, 5, false);
  EXPECT_EQ(none.checkParameters(focus), "説明変数が選択されていません。");

  nodedlg::TableInfo comma = salesTable();
  // The parameter file joins column names with commas, so a name containing one could not be told
  // from two names. Index 2 is sales, an explanatory column here.
  comma.names[2] = "sales,net";
  LearnSetup c(Method::Knn);
  c.bindTable(comma, info());
  EXPECT_EQ(c.checkParameters(focus), "列名(sales,net)にカンマが含まれているため、パラメータに指定できません。");
}

TEST_F(LearnSetupTest, SvmChecksClassCountKernelSlackAndPrecision) {
  struct Case {
    std::string kernel, parameter, slack, precision;
    // The class count is handed to checkSvm and not taken from the table, so these cases can claim
    // 1 or 3 classes although region has two values.
    int classes;
    bool categoryTarget;
    std::string message;
    Focus focus;
    std::string exportName;
  };
  const Case cases[] = {
      {"Linear", "0.1", "1", "0.1", 1, true, "目的変数のカテゴリが1種類のデータでは分析が出来ません.", Focus::None, ""},
      {"Linear", "0.1", "1", "0.1", 2, true, "", Focus::None, "svm"},
      {"Linear", "0.1", "1", "0.1", 3, true, "", Focus::None, "dag_svm"},
      {"Linear", "0.1", "1", "0.1", 0, false, "", Focus::None, "svr"},
      {"Linear", "", "1", "0.1", 2, true, "", Focus::None, "svm"},
      {"Gaussian", "0", "1", "0.1", 2, true, "｢カーネル関数のパラメータ｣には0より大きい数値を入力して下さい", Focus::Text1, ""},
      {"Gaussian", "00.50", "1", "0.1", 2, true, "", Focus::None, "svm"},
      {"Linear", "", "0", "0.1", 2, true, "｢Slack変数の係数｣には0より大きい数値を入力して下さい", Focus::None, ""},
      // The precision box is hidden for a category target and still checked.
      {"Linear", "", "1", "0", 2, true, "｢回帰分析の精度｣には0より大きい数値を入力して下さい", Focus::Text3, ""},
  };
  for (const auto& c : cases) {
    LearnSetup s = bound(Method::Svm, info());
    if (c.categoryTarget) s.chooseTarget(3);
    s.combo2 = c.kernel;
    s.text1 = c.parameter;
    s.text2 = c.slack;
    s.text3 = c.precision;
    // Reset for each case, because some refusals, such as those for the class count and the slack,
    // name no field to focus.
    Focus focus = Focus::None;
    EXPECT_EQ(s.checkSvm(c.classes, focus), c.message) << c.kernel << " " << c.parameter << " " << c.classes;
    EXPECT_EQ(focus, c.focus);
    // exportName takes no count, so it depends on the checkSvm call before it: 2 classes give svm,
    // 3 give dag_svm and a number target gives svr.
    if (c.message.empty()) EXPECT_EQ(s.exportName(), c.exportName);
    // The kernel parameter is checked for Gaussian, where 00.50 becomes 0.5. The Linear cases pass
    // even with an empty one.
    if (c.kernel == "Gaussian" && c.message.empty()) EXPECT_EQ(s.text1, "0.5");
  }
}

TEST_F(LearnSetupTest, ParameterFilesOfTheFourDialogs) {
  // These lines describe the node and follow the method's heading in all four files. The tail
  // holds the input, model and memory settings, placed between the weighting and the closing input
  // line.
  const std::string head = "function=サンプリング\nkey=3\nicon_name=抽出\nmemo=月次\n";
  const std::string tail = "input_qdt_file=/data/in.qdt\nmodel_qdt_file=" + root + "/qelNode3.out.mod\nmax_memory=512\n";
  LearnSetup knn = bound(Method::Knn, info());
  // The closing input line starts with the target and goes on with the explanatory columns, each
  // followed by its type. For region it begins region,1,id,2.
  knn.chooseTarget(3);
  knn.weighting = learndlg::kByClass;
  knn.classWeights[0].second = "2";
  knn.writeParameterFile(&node);
  // The expected text uses plain line feeds, so the file is normalised before the comparison.
  EXPECT_EQ(normalised(readFile(info())),
            "##KNN\n" + head + "k値=5\n距離関数=Manhattan\n目的変数=region\n説明変数=id,name,sales,score\n"
            "重み付け方法=クラス指定\n重みクラス=east,2,west,1\n" + tail + "input=region,1,id,2,name,1,sales,3,score,3\n");

  LearnSetup nnet = bound(Method::NNet, info());
  nnet.seedManual = true;
  // A manual seed is written as its number. The Rbfn file below, left on automatic, carries a word
  // in the same place.
  nnet.text5 = "12";
  nnet.combo3 = "Softmax-Multinomial";
  nnet.weighting = learndlg::kByColumn;
  nnet.weightColumn = "score";
  // Takes out name and sales. They disappear from the explanatory list and from the input line as
  // well.
  nnet.setExplanatory(2, 3, false);
  nnet.writeParameterFile(&node);
  EXPECT_EQ(normalised(readFile(info())),
            "##NeuralNetwork\n" + head + "隠れ層のユニット数=1\nWeightDecay=0\n繰り返し最大数=100\n目的関数=Softmax-Multinomial\n"
            "目的変数=id\n乱数の初期値=12\n説明変数=region,score\n重み付け方法=列指定\n重み列=score\n" + tail +
            "input=id,2,region,1,score,3\n");

  LearnSetup rbfn = bound(Method::Rbfn, info());
  // Rbfn writes the same heading as NNet. The two files differ in their fields: a coefficient
  // here, a hidden unit count there.
  rbfn.writeParameterFile(&node);
  EXPECT_EQ(normalised(readFile(info())),
            "##NeuralNetwork\n" + head + "WeightDecay=0\n繰り返し最大数=100\n係数=1.2\n目的関数=Linear-Sum of Square\n"
            "目的変数=id\n乱数の初期値=自動\n説明変数=name,sales,region,score\n重み付け方法=なし\n" + tail +
            "input=id,2,name,1,sales,3,region,1,score,3\n");

  LearnSetup svm = bound(Method::Svm, info());
  // The kernel is written with its parameter, still at the initial 0.1, followed by slack and
  // precision.
  svm.combo2 = "Gaussian";
  svm.writeParameterFile(&node);
  EXPECT_EQ(normalised(readFile(info())),
            "##SupportVectorMachine\n" + head + "Kernel関数=Gaussian\nKernel関数のパラメータ=0.1\nSlack変数の係数=1\n"
            "回帰分析の精度=0.1\n目的変数=id\n説明変数=name,sales,region,score\n重み付け方法=なし\n" + tail +
            "input=id,2,name,1,sales,3,region,1,score,3\n");
}

// Every control written comes back in a new setup bound to the same input.
TEST_F(LearnSetupTest, SavedFilesRestoreEveryControl) {
  for (Method m : {Method::Knn, Method::NNet, Method::Rbfn, Method::Svm}) {
    LearnSetup a = bound(m, info());
    // For SVM this text is the kernel parameter and may be a fraction; for Knn and NNet it is a
    // whole number.
    a.text1 = m == Method::Svm ? "0.7" : "3";
    a.text2 = "0.25";
    a.text3 = "55";
    a.combo3 = m == Method::Knn ? "Euclid" : "Sigmoid-Binomial";
    a.combo2 = "Polynomial";
    a.seedManual = true;
    a.text5 = "42";
    a.chooseTarget(3);  // region
    a.setExplanatory(2, 2, false);
    a.weighting = learndlg::kByClass;
    // Set after chooseTarget, which fills the list anew when the target changes. The values differ
    // from 1 so that a restore which did nothing would show.
    a.classWeights = {{"east", "1.5"}, {"west", "3"}};
    a.writeParameterFile(&node);

    // A new setup starts with id as its target and default weights, so agreement with the first
    // one has to come from the file.
    LearnSetup b = bound(m, info());
    ASSERT_TRUE(b.restoreParameters(info())) << static_cast<int>(m);
    EXPECT_EQ(b.text1, a.text1);
    EXPECT_EQ(b.targetText, "region");
    EXPECT_EQ(b.target, 4);
    EXPECT_EQ(b.explanatoryNames(), a.explanatoryNames());
    EXPECT_EQ(b.weighting, learndlg::kByClass);
    EXPECT_EQ(b.classWeights, a.classWeights);
    // From here on the comparison is limited to the controls the method saves. A Knn file, for
    // one, has no line for text2 or text3.
    if (m == Method::Knn) EXPECT_EQ(b.combo3, "Euclid");
    if (m == Method::NNet || m == Method::Rbfn) {
      EXPECT_EQ(b.text2, "0.25");
      EXPECT_EQ(b.text3, "55");
      EXPECT_EQ(b.combo3, "Sigmoid-Binomial");
      EXPECT_TRUE(b.seedManual);
      EXPECT_EQ(b.text5, "42");
    }
    if (m == Method::Svm) {
      EXPECT_EQ(b.combo2, "Polynomial");
      EXPECT_EQ(b.text2, "0.25");
      EXPECT_EQ(b.text3, "55");
    }
  }
}

TEST_F(LearnSetupTest, RestoreFailsForAnotherClassCountOrAnUnknownSvmWeighting) {
  LearnSetup a = bound(Method::Knn, info());
  a.chooseTarget(3);
  a.weighting = learndlg::kByClass;
  a.writeParameterFile(&node);
  // Built by hand because bound would offer the two classes the file was saved with, and this case
  // needs a third.
  LearnSetup b(Method::Knn);
  b.columnStrings = [](int) { return std::vector<std::string>{"east", "west", "north"}; };
  b.bindTable(salesTable(), info());
  EXPECT_FALSE(b.restoreParameters(info()));

  LearnSetup svm = bound(Method::Svm, info());
  svm.writeParameterFile(&node);
  std::string text = readFile(info());
  // Puts in a weighting word that SVM does not accept. The rest of the file stays as written, so
  // the word alone causes the failure.
  text.replace(text.find("重み付け方法=なし"), std::string("重み付け方法=なし").size(), "重み付け方法=均等");
  writeFile(info(), text);
  LearnSetup again = bound(Method::Svm, info());
  EXPECT_FALSE(again.restoreParameters(info()));
  LearnSetup knnAgain = bound(Method::Knn, info());
  // Knn gets the same text, SVM heading and fields included, and still reports success.
  writeFile(info(), text);
  EXPECT_TRUE(knnAgain.restoreParameters(info()));  // the other dialogs go on
}

namespace {

// An older positional file of salesTable's columns.
std::string positional(const std::string& methodFields, const std::string& weighting) {
  // Five name and type lines come first, then the method's fields, the marks and the weighting.
  // The marks 1,0,1,0,1 follow the column order and select id, sales and score.
  return "5\r\nid,2\r\nname,1\r\nsales,3\r\nregion,1\r\nscore,3\r\n1\r\nskipped\r\n" + methodFields +
         "1,0,1,0,1\r\n1\r\nskipped\r\n" + weighting;
}

}  // namespace

TEST_F(LearnSetupTest, PositionalFilesRestoreAndList) {
  struct Case {
    Method method;
    // The weighting starts with a code: 0 is the default, 1 is followed by a column name, and 2 by
    // the class count and one line per class.
    std::string fields, weighting;
    std::vector<std::string> listing;
  };
  const Case cases[] = {
      {Method::Knn, "3,Euclid,region\r\n", "2\r\n2\r\neast,1.50\r\nwest,2\r\n",
       {"function=K-NN分析", "k値=3", "距離関数=Euclid", "目的変数=region,カテゴリ", "説明変数=id,sales,score",
        "重み付け=クラス別指定", "重み付け.列名=", "重み付け.クラス別指定=east,1.50,west,2"}},
      {Method::NNet, "2,0.50,80,region,Sigmoid-Binomial\r\n", "0\r\n",
       {"function=Neural Network", "隠れ層のユニット数=2", "Weight Decay=0.5", "繰り返し最大数=80",
        "目的変数=region,カテゴリ", "目的関数=Sigmoid-Binomial", "説明変数=id,sales,score", "重み付け=デフォルト値",
        "重み付け.列名=", "重み付け.クラス別指定="}},
      {Method::Rbfn, "0.1,90,1.5,sales,Linear-Sum of Square\r\n", "1,score\r\n",
       {"function=Radial Basis Function Network", "Weight Decay=0.1", "繰り返し最大数=90", "係数=1.5",
        "目的変数=sales,数値", "目的関数=Linear-Sum of Square", "説明変数=id,sales,score", "重み付け=列名",
        "重み付け.列名=score", "重み付け.クラス別指定="}},
      {Method::Svm, "Gaussian,0.3,2,0.2,nowhere\r\n", "0\r\n",
       {"function=Support Vector Machine", "カーネル関数=Gaussian", "カーネル関数のパラメータ=0.3",
        "Slack変数の係数=2", "回帰分析の精度=0.2", "説明変数=id,sales,score", "重み付け=デフォルト値",
        "重み付け.列名=", "重み付け.クラス別指定="}},
  };
  for (const auto& c : cases) {
    writeFile(info(), positional(c.fields, c.weighting));
    // The setup is bound afresh, so the marks and fields found after the restore replace the
    // defaults of the binding.
    LearnSetup s = bound(c.method, info());
    ASSERT_TRUE(s.restoreParameters(info())) << c.fields;
    EXPECT_EQ(s.explanatoryNames(), (std::vector<std::string>{"id", "sales", "score"}));
    if (c.method == Method::Knn) {
      EXPECT_EQ(s.text1, "3");
      EXPECT_EQ(s.targetText, "region");
      // The setup holds the normal form 1.5, while the listing further down shows the weight as
      // the file has it, 1.50.
      EXPECT_EQ(s.classWeights, (std::vector<std::pair<std::string, std::string>>{{"east", "1.5"}, {"west", "2"}}));
    }
    if (c.method == Method::Rbfn) {
      EXPECT_EQ(s.weighting, learndlg::kByColumn);
      EXPECT_EQ(s.weightColumn, "score");
      EXPECT_EQ(s.text3, "1.5");
      EXPECT_EQ(s.targetText, "sales");
    }
    // The listing treats the unknown target in the same spirit: this case expects no target line
    // at all.
    if (c.method == Method::Svm) {
      EXPECT_EQ(s.combo2, "Gaussian");
      EXPECT_EQ(s.targetText, "id");  // a target no column has changes nothing
    }

    const std::string listing = root + "/list.txt";
    // The caller opens the listing and passes its number on. It is closed before being read back,
    // so that all the text has reached the file.
    int16_t fn = clsInfoReader::open_output_info_file(listing);
    EXPECT_TRUE(learndlg::makeScriptOptions(c.method, fn, &node, info()));
    clsInfoReader::close_info_file(fn);
    std::vector<std::string> expected = {"---------- KobixStudio Parameter List ----------"};
    // The function line is added apart from the rest because the node's sequence number and icon
    // name come between it and the method's own lines.
    expected.push_back(c.listing[0]);
    expected.push_back("SeqNo=3");
    expected.push_back("Icon_Name=抽出");
    expected.insert(expected.end(), c.listing.begin() + 1, c.listing.end());
    std::string want;
    for (const auto& l : expected) want += l + "\n";
    EXPECT_EQ(normalised(readFile(listing)), want);
  }
  // A "##" file is not listed.
  bound(Method::Knn, info()).writeParameterFile(&node);
  int16_t fn = clsInfoReader::open_output_info_file(root + "/list2.txt");
  // The refusal is reported through the return value, and closing the listing remains the caller's
  // job.
  EXPECT_FALSE(learndlg::makeScriptOptions(Method::Knn, fn, &node, info()));
  clsInfoReader::close_info_file(fn);
}
