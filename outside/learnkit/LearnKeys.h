#pragma once
// The keys of a learning node's parameter file and the value spellings the
// learners read from it.  The learning dialog writes the file and the kit
// reads it; both take the names from here.  Constants only: the header pulls
// in nothing of the kit.

namespace learnkit::keys {

// Common to every learner.
inline constexpr char kInputSheet[] = "input_qdt_file";
inline constexpr char kMaxMemory[] = "max_memory";
inline constexpr char kModelFile[] = "model_qdt_file";
inline constexpr char kModelIn[] = "input_mod_file";  // the prediction node's model
inline constexpr char kTarget[] = "目的変数";
inline constexpr char kExplanatory[] = "説明変数";
inline constexpr char kWeighting[] = "重み付け方法";
inline constexpr char kWeightColumn[] = "重み列";
inline constexpr char kWeightClasses[] = "重みクラス";
inline constexpr char kInput[] = "input";  // the target and the used columns with their types, for the workbench

// Values of kWeighting.
inline constexpr char kWeightNone[] = "なし";
inline constexpr char kWeightByColumn[] = "列指定";
inline constexpr char kWeightByClass[] = "クラス指定";

// k nearest neighbours.
inline constexpr char kK[] = "k値";
inline constexpr char kDistance[] = "距離関数";

// The networks (Neural Network and Radial Basis Function Network).
inline constexpr char kHiddenUnits[] = "隠れ層のユニット数";
inline constexpr char kWeightDecay[] = "WeightDecay";
inline constexpr char kMaxIterations[] = "繰り返し最大数";
inline constexpr char kObjective[] = "目的関数";
inline constexpr char kCoefficient[] = "係数";
inline constexpr char kSeed[] = "乱数の初期値";
inline constexpr char kSeedAuto[] = "自動";  // value of kSeed: a seed from the clock

// Support vector machines.
inline constexpr char kKernel[] = "Kernel関数";
inline constexpr char kKernelParameter[] = "Kernel関数のパラメータ";
inline constexpr char kSlack[] = "Slack変数の係数";
inline constexpr char kPrecision[] = "回帰分析の精度";

}  // namespace learnkit::keys
