// S-PLUS help topics of the statistics-menu names, and the model print-outs
// run through the progress window's library run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScratchFiles.h"
#include "execution/Module3.h"
#include "execution/RunServices.h"
#include "system/ShellHooks.h"
#include "system/SystemPaths.h"

namespace {

struct Topic {
  const char* key;
  const char* topic;
};

// Every statistics-menu name with its help topic.
const Topic kTopics[] = {
    {"データサマリー.統計量", "Summary Statistics"},
    {"データサマリー.クロス表", "Crosstabulations"},
    {"データサマリー.相関", "Correlations and Covariances"},
    {"１標本.t検定(1)", "One-Sample t Test"},
    {"１標本.ウィルコクソンの符号付き順位検定(1)", "One-Sample Wilcoxon Test"},
    {"１標本.コルモゴロフ=スミノフ適合度検定(1)", "One-Sample Kolmogorov-Smirnov Test"},
    {"１標本.カイ二乗適合度検定(1)", "One-sample Chi-Square Goodness of Fit Test"},
    {"２標本.t検定(2)", "Two-Sample t Test"},
    {"２標本.ウィルコクソンの順位検定(2)", "Two-Sample Wilcoxon Test"},
    {"２標本.コルモゴロフ=スミノフ適合度検定(2)", "Two-Sample Kolmogorov-Smirnov Test"},
    {"ｋ標本.一元分散分析", "One-Way Analysis of Variance"},
    {"ｋ標本.クラスカル=ワリス順位検定", "Kruskal-Wallis Rank Sum Test"},
    {"ｋ標本.フリードマン順位検定", "Friedman Rank Sum Test"},
    {"仮説検定.二項検定", "Exact Binomial Test"},
    {"仮説検定.比率検定", "Proportions Test"},
    {"仮説検定.フィシャーの正確確率検定", "Fisher's Exact Test"},
    {"仮説検定.マクネマーの検定", "McNemar's Chi-Square Test"},
    {"仮説検定.マンテル=ヘンツェル検定", "Mantel-Haenszle Chi-Square Test"},
    {"仮説検定.カイ二乗検定", "Pearson's Chi-Square Test"},
    {"検出力と標本数.平均", "Normal Power and Sample Size"},
    {"検出力と標本数.比率", "Binomial Power and Sample Size"},
    {"計画.要因計画", "Factorial Design"},
    {"計画.直交要因計画", "Orthogonal Array Design"},
    {"計画.各因子ごとの要約統計量プロット", "Design Plot"},
    {"計画.各因子ごとの箱ひげ図", "Factor Plot"},
    {"計画.交互作用のチェック", "Interaction Plot"},
    {"回帰.線形(Reg)", "Linear Regression"},
    {"回帰.ロバストＭＭ", "ROBUST MM REGRESSION"},
    {"回帰.ロバストＬＴＳ", "robust lts"},
    {"回帰.ステップワイズ法", "Stepwise Linear Regression"},
    {"回帰.一般化加法モデル（ＧＡＭ）", "Generalized Additive Models"},
    {"回帰.局所", "Local Regression"},
    {"回帰.非線形(Reg)", "Nonlinear Least Squares Regression"},
    {"回帰.一般化線形モデル（ＧＬＭ）", "Generalized Linear Models"},
    {"回帰.対数線形", "LOG-LINEAR REGRESSION"},
    {"回帰.ロジスティック", "Logistic Regression"},
    {"回帰.プロビットモデル", "Probit Regression"},
    {"分散分析.固定効果", "Analysis of Variance"},
    {"分散分析.ランダム効果", "Random Effects Analysis of Variance"},
    {"分散分析.Multiple Comparisions", "Multiple Comparisons"},
    {"混合効果モデル.線形(ME)", "Linear Mixed Effects Models"},
    {"混合効果モデル.非線形(ME)", "Nonlinear Mixed Effects Models"},
    {"一般化最小二乗モデル.線形(LS)", "Generalized Least Squares Regression"},
    {"一般化最小二乗モデル.非線型(LS)", "Generalized Nonlinear Least Squares Regression"},
    {"生存時間解析.カプラン=マイヤー推定量", "Nonparametric Survival"},
    {"生存時間解析.コックス比例ハザードモデル", "Cox Proportional Hazards"},
    {"生存時間解析.パラメトリック", "Parametric Survival"},
    {"生存時間解析.打ち切りのあるデータの解析", "Life Testing"},
    {"樹形.樹形モデル", "tree regression"},
    {"樹形.樹形モデルのチェック", "Tree Tools"},
    {"統計関数.モデルの比較", "Compare Models"},
    {"クラスター分析.ｋ-means型", "K-Means Clustering"},
    {"クラスター分析.pamアルゴリズムによるパーティショニング", "Partitioning Around Medoids"},
    {"クラスター分析.ファジィ・パーティショニング", "Fuzzy Partitioning"},
    {"クラスター分析.擬集型階層", "Agglomerative Hierarchical Clustering"},
    {"クラスター分析.区分型階層", "Divisive Hierarchical Clustering"},
    {"クラスター分析.系統分類（2変数 Monothetic）", "Monothetic Clustering"},
    {"クラスター分析.非類似度", "Compute Dissimilarities"},
    {"多変量解析.判別分析", "Discriminant Analysis"},
    {"多変量解析.因子分析", "Factor Analysis"},
    {"多変量解析.主成分分析", "Principal Components Analysis"},
    {"多変量解析.多変量分散分析", "Multivariate Analysis of Variance"},
    {"QCチャート.グループのあるデータ", "Quality Control Charts (Continuous Grouped)"},
    {"QCチャート.グループのないデータ", "Quality Control Charts (Continuous Ungrouped)"},
    {"QCチャート.P管理図", "Quality Control Charts (Counts and Proportions)"},
    {"標本からのサンプリング.ブートストラップ", "Bootstrap Inference"},
    {"標本からのサンプリング.ジャクナイフ", "Jackknife Inference"},
    {"平滑化.核関数による平滑化", "Line & Scatter Plots (2D)"},
    {"平滑化.局所回帰", "Line & Scatter Plots (2D)"},
    {"平滑化.スプライン", "Line & Scatter Plots (2D)"},
    {"平滑化.スーパースム－ザー", "Line & Scatter Plots (2D)"},
    {"時系列.自己共分散・相関", "Autocorrelation and Autocovariance Function"},
    {"時系列.ARIMAモデル", "ARIMA Modeling"},
    {"時系列.ラグプロット", "Lag Plot"},
    {"時系列.スペクトル", "Spectrum Plot"},
    {"ニューラルネットワーク.Multinom", "multinom"},
    {"ニューラルネットワーク.Neural Net", "nnet"},
};

class Module3Test : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = shellHooks::hooks();
    shellHooks::hooks().prtMessage = [this](const std::string& t) { messages.push_back(t); };
  }
  void TearDown() override {
    shellHooks::hooks() = saved;
    execution::runServices() = execution::RunServices{};
  }
  shellHooks::Hooks saved;
  std::vector<std::string> messages;
};

TEST_F(Module3Test, EveryMenuNameWrittenWithABackslashFindsItsTopic) {
  ASSERT_EQ(std::size(kTopics), 77u);
  for (const Topic& row : kTopics) {
    std::string key = row.key;
    key[key.find('.')] = '\\';
    const auto topic = Module3::getSplusHelpTopic(key);
    ASSERT_TRUE(topic) << row.key;
    EXPECT_EQ(*topic, row.topic) << row.key;
    EXPECT_EQ(key, row.key);  // the caller's key reads "<menu>.<item>" afterwards
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(Module3Test, KeysAreComparedExactly) {
  // Look-alikes of table keys: the other 形/型, half-width for full-width,
  // the corrected spelling, a trailing blank.
  for (const char* near : {"回帰.非線型(Reg)", "一般化最小二乗モデル.非線形(LS)", "k標本.一元分散分析",
                           "回帰.ロバストMM", "分散分析.Multiple Comparisons", "回帰.ロジスティック ", ""}) {
    std::string key = near;
    messages.clear();
    EXPECT_FALSE(Module3::getSplusHelpTopic(key)) << near;
    EXPECT_EQ(messages, std::vector<std::string>{"対応するヘルプは存在しません。"}) << near;
  }
  std::string key = "回帰\\ロジスティック";
  EXPECT_EQ(Module3::getSplusHelpTopic(key), "Logistic Regression");
  EXPECT_EQ(key, "回帰.ロジスティック");
}

class ModelPrintTest : public Module3Test {
 protected:
  void SetUp() override {
    Module3Test::SetUp();
    savedTemp = initGS::systemTemp;
    savedCmd = initGS::systemCmd;
    initGS::systemTemp = testsupport::freshFolder("print-temp");
    initGS::systemCmd = "/opt/kbx/Cmd";
    execution::runServices().runDll = [this](DllCallRec& rec, const std::string& caption) {
      seen = rec;
      captions.push_back(caption);
      if (!answer.empty()) testsupport::writeFile(initGS::systemTemp + "/runDllResult.txt", answer + "\r\n");
      return true;
    };
  }
  void TearDown() override {
    initGS::systemTemp = savedTemp;
    initGS::systemCmd = savedCmd;
    Module3Test::TearDown();
  }
  std::string savedTemp, savedCmd;
  DllCallRec seen;
  std::vector<std::string> captions;
  std::string answer;
};

TEST_F(ModelPrintTest, EachModelKindCallsItsLibrarysPrintExport) {
  struct Case {
    bool (*print)(const std::string&, const std::string&);
    const char* library;
    const char* exportName;
    const char* caption;
  };
  for (const Case& c : {Case{Module3::printNNetModel, "/opt/kbx/Cmd/NeuroPredict.dll", "nnetprint", "Neural Network"},
                        Case{Module3::printRbfnModel, "/opt/kbx/Cmd/RadialPredict.dll", "rbfnprint",
                             "Radial Basis Function Network"}}) {
    answer = std::string(c.exportName) + ",0";
    captions.clear();
    EXPECT_TRUE(c.print("/m/model.mdl", "/m/model.txt")) << c.exportName;
    EXPECT_EQ(seen.dllPath, c.library);
    EXPECT_EQ(seen.funName, c.exportName);
    EXPECT_EQ(seen.intLen, 0);
    EXPECT_EQ(seen.dblLen, 0);
    EXPECT_EQ(seen.lngLen, 1);
    ASSERT_GE(seen.lngArgs.size(), 1u);
    EXPECT_EQ(seen.lngArgs[0], 0);
    EXPECT_EQ(seen.strArg1, "/m/model.mdl");
    EXPECT_EQ(seen.strArg2, "/m/model.txt");
    EXPECT_EQ(captions, std::vector<std::string>{c.caption});
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(ModelPrintTest, AFailedRunIsReported) {
  answer = "nnetprint,102";
  EXPECT_FALSE(Module3::printNNetModel("/m/model.mdl", "/m/model.txt"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Neural Network：", 0), 0u) << messages[0];

  // No result at all: the run was killed; an earlier run's file never counts.
  messages.clear();
  answer.clear();
  EXPECT_FALSE(Module3::printRbfnModel("/m/model.mdl", "/m/model.txt"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Radial Basis Function Network：", 0), 0u) << messages[0];
}

}  // namespace
