/*
 * Finds the S-PLUS help topic of a statistics-menu dialog and has saved network models printed out
 * as text. The lookup is a plain search from the top of a constant table and needs no set-up. The
 * two print functions differ only in library, export and caption, and both pass through
 * printModel. That function fills one call record, runs it through the runDll service and then
 * judges the outcome by the run-result file, so success takes both a completed run and a passed
 * check.
 */
#include "execution/Module3.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <utility>

#include "execution/NodeRunConnection.h"
#include "execution/RunServices.h"
#include "framework/OneHandleCall.h"
#include "platform/Paths.h"
#include "system/RunResult.h"
#include "system/ShellHooks.h"
#include "system/SystemPaths.h"

namespace Module3 {
namespace {

using Row = std::pair<std::string_view, std::string_view>;

// Statistics-menu name and the title under which S-PLUS's help index files
// the dialog ("Neural Net" and "Multinom" name S functions).  The keys keep
// their characters as the menus write them.
constexpr std::array<Row, 77> kHelpTopics{{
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
}};

// One print export of a model library, run through the progress window.
bool printModel(const char* library, const char* exportName, const std::string& caption,
                const std::string& modelFile, const std::string& outputFile) {
  // The connection is set up before the record is run, and it stays in place after success and
  // failure alike because nothing in this function lets go of it.
  execution::connection::connectDllRunNode();
  DllCallRec rec;
  // The library is named by its path below initGS::systemCmd, and the two file names go in as
  // input first, output second; swapping them would name the model file as the output.
  fillOneHandleCall(rec, initGS::systemCmd + "/" + library, exportName, modelFile, outputFile);
  const std::string resultFile = initGS::runResultFilePath();
  std::error_code ec;
  std::filesystem::remove(resultFile, ec);  // an earlier run's result never counts
  // The service may be unconnected. Then ran is false, the first check is skipped and the print
  // counts as failed.
  auto& run = execution::runServices().runDll;
  const bool ran = run && run(rec, caption);
  // A missing result file is reported by the check itself; a failure code
  // only when the check is asked to speak.
  if (ran && initGS::checkRunResultFile(resultFile, caption, true)) return true;
  // Reached when the run did not take place, returned false or failed its check. The answer is
  // dropped since the failure is already settled; the call is made for what it reports. The test
  // for the file avoids a second report of a missing one.
  if (platform::fileExists(resultFile)) initGS::checkRunResultFile(resultFile, caption, false);
  return false;
}

}  // namespace

// The span points into a constant with static storage, so callers may keep it for the life of the
// program.
std::span<const std::pair<std::string_view, std::string_view>> helpTopics() { return kHelpTopics; }

// Works on the caller's string in place and returns the topic of the first row with an equal name.
// For example, "回帰\局所" becomes "回帰.局所" and gives "Local Regression". Blanks, letter case and
// full-width characters all count, so a changed menu text needs the same change in its table row.
std::optional<std::string> getSplusHelpTopic(std::string& key) {
  std::replace(key.begin(), key.end(), '\\', '.');
  for (const auto& [name, topic] : kHelpTopics)
    if (name == key) return std::string(topic);
  // The key keeps its dots here too, so a caller that still needs the backslash form must hold its
  // own copy.
  shellHooks::prtMessage("対応するヘルプは存在しません。");
  return std::nullopt;
}

bool printNNetModel(const std::string& modelFile, const std::string& outputFile) {
  // The caption is used for the run and again for the check of its result file, so it names the
  // model in both places.
  return printModel("NeuroPredict.dll", "nnetprint", "Neural Network", modelFile, outputFile);
}

bool printRbfnModel(const std::string& modelFile, const std::string& outputFile) {
  return printModel("RadialPredict.dll", "rbfnprint", "Radial Basis Function Network", modelFile, outputFile);
}

}  // namespace Module3
