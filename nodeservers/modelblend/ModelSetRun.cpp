/*
 * Predicts one data file with the members of a model set and averages their scored rows into one
 * answer sheet. For each member, predictModelSet chooses a library with memberCall, writes a
 * parameter file, starts the run with startMember and has finishMember wait for it and get its
 * answer sheet written. That sheet is read only after the next member has been started, so reading
 * overlaps with the server's work. The runs share the one server in modDLL::dllRunNode, so a
 * member must be finished before the next is started.
 */
#include "nodeservers/modelblend/ModelSetRun.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "model/ModelFile.h"
#include "model/ProjectArchive.h"
#include "framework/DllCallRecord.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/callExe.h"
#include "framework/modDLL.h"
#include "outside/learnkit/LearnRun.h"
#include "outside/predictkit/AnyModel.h"
#include "outside/predictkit/Ensemble.h"
#include "platform/FailureFrames.h"
#include "platform/automation/Automation.h"
#include "plugins/dslib/DataSheet.h"

namespace fs = std::filesystem;
using automation::Variant;

namespace modelblend {

namespace {

// Limits the wait for a single member, not for the whole set.
constexpr auto kRunLimit = std::chrono::hours(24);

std::string firstLine(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::getline(in, line);
  // Drops the CR of a CRLF line end, so that the kind names in memberCall compare equal. A file
  // that cannot be opened gives an empty text.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The member's own prediction parameters, as the prediction node writes them.
bool writeParameters(const std::string& path, const initGS::ModelDescription& d, bool validation,
                     const std::string& dataPath, const std::string& memberPath) {
  std::ofstream out(path, std::ios::binary);
  // The comparison is exact: a model type other than this text is written as 判別.
  const bool regression = d.modelType == "回帰モデル";
  out << "##予測\r\nfunction=予測\r\nkey=0\r\nicon_name=\r\nmemo=\r\n"
      << "モデルタイプ=" << (regression ? "回帰" : "判別") << "\r\n"
      << "目的変数名=" << d.target << "\r\n"
      << "予測オプション=" << (validation ? "検証" : "予測") << "\r\n"
      << "出力オプション=NO\r\n"
      << "欠損値対処方法=中間ノードでの予測\r\n"
      << "使用モデル数=-1\r\n判別閾値=0\r\n"
      << "input_qdt_file=" << dataPath << "\r\n"
      << "input_mod_file=" << memberPath << "\r\n"
      << "max_memory=" << serverGlobals::maxWorkMemory << "\r\n";
  return static_cast<bool>(out);
}

// Starts one member on the server; "" or why it cannot start.
std::string startMember(const MemberCall& call, const std::string& parameters, DllCallRec& rec) {
  if (!modDLL::dllRunNode) return "実行サーバがありません。";
  rec = DllCallRec{};
  rec.funName = call.funName;
  rec.dllPath = serverGlobals::systemCmd + "/" + call.library;
  // The counts depend on the library: 2 integers and 1 real for the tree, 3 and 3 for the others,
  // and 3 longs for both. The arrays below have four entries either way, so no count reaches past
  // them.
  rec.intLen = call.tree ? 2 : 3;
  rec.dblLen = call.tree ? 1 : 3;
  rec.lngLen = 3;
  rec.intArgs.assign(4, 0);
  rec.dblArgs.assign(4, 0.0);
  rec.lngArgs.assign(4, 0);  // the library reads the data file its parameters name
  rec.strArg1 = parameters;
  callExe run;
  int32_t resultPointer = 0;
  if (!run.startDllRuning(modDLL::dllRunNode, rec, resultPointer)) return call.funName + "の実行を開始できません。";
  return "";
}

// Waits for the member started last to end and has the server write its
// answer sheet; "" or why.
std::string finishMember(const MemberCall& call, const std::string& answer, DllCallRec& rec) {
  const automation::ObjectPtr& server = modDLL::dllRunNode;
  // The tests depend on their order: the run must have ended before its result is fetched into
  // rec, and only then does lngArgs[0] hold the answer sheet's handle. startMember set it to 0, so
  // 0 here counts as a failed run.
  if (!callExe::waitForRun(server, kRunLimit) || !callExe::fetchRunResult(server, rec) || rec.lngArgs[0] == 0)
    return call.funName + "の実行に失敗しました。";
  const int32_t handle = rec.lngArgs[0];
  const auto written =
      automation::tryCall(server, "ds_write_to_binary_file", automation::Args{Variant(handle), Variant(answer)});
  // The sheet is given up before the write is judged, so a failed write does not keep it on the
  // server.
  automation::tryCall(server, "ds_delete_ds", automation::Args{Variant(handle)});
  if (!written || written->toLong() != 0) return call.funName + "の結果を書き込めません。";
  return "";
}

// Files made for one prediction, removed at its end.
struct Scratch {
  std::vector<std::string> files;
  projectarchive::Unpacked unpacked;
  std::string add(const std::string& name) {
    // The process id keeps programs running at the same time apart: process 4711 gets
    // modelblend4711_2.qdt for "2.qdt". The name is listed before the file exists; the
    // destructor's remove takes an error code, so a file that was never made does no harm.
    files.push_back(serverGlobals::systemTemp + "/modelblend" + std::to_string(::getpid()) + "_" + name);
    return files.back();
  }
  ~Scratch() {
    std::error_code ec;
    for (const auto& f : files) fs::remove(f, ec);
    projectarchive::discard(unpacked);
  }
};

}  // namespace

// The method name decides first, and a name not listed here falls through to the kind found in the
// file itself. SVM is the one listed name that may need the file too, because its two
// classification exports differ by the first line.
std::optional<MemberCall> memberCall(const std::string& method, bool regression, const std::string& memberPath) {
  if (method == "Decision Tree") return MemberCall{"TreePredict.dll", "predictTree1", true};
  if (method == "NNet") return MemberCall{"NeuroPredict.dll", "nnetpredict"};
  if (method == "RBFN") return MemberCall{"RadialPredict.dll", "rbfnpredict"};
  if (method == "KNN") return MemberCall{"NearPredict.dll", "knnpredict"};
  if (method == "SVM") {
    if (regression) return MemberCall{"MarginLearn.dll", "svr_predict"};
    // rfind from position 0 tests only the beginning, so a first line that starts with "SVM" picks
    // svm_predict and another one dag_svm_predict.
    return MemberCall{"MarginLearn.dll", firstLine(memberPath).rfind("SVM", 0) == 0 ? "svm_predict" : "dag_svm_predict"};
  }
  switch (predictkit::modelKindOf(memberPath)) {
    case predictkit::ModelKind::Tree: return MemberCall{"TreePredict.dll", "predictTree1", true};
    case predictkit::ModelKind::Bayes: return MemberCall{"IndepBayes.dll", "nbayes_pred"};
    case predictkit::ModelKind::Boosting: return MemberCall{"BoostVote.dll", "boostingPrediction"};
    case predictkit::ModelKind::Bagging: return MemberCall{"BagVote.dll", "baggingPrediction"};
    case predictkit::ModelKind::Learner: {
      const std::string kind = firstLine(memberPath);
      if (kind == "KNN") return MemberCall{"NearPredict.dll", "knnpredict"};
      if (kind == "NeuralNetwork") return MemberCall{"NeuroPredict.dll", "nnetpredict"};
      if (kind == "RBFN") return MemberCall{"RadialPredict.dll", "rbfnpredict"};
      if (kind == "SVR") return MemberCall{"MarginLearn.dll", "svr_predict"};
      return MemberCall{"MarginLearn.dll", kind == "SVM" ? "svm_predict" : "dag_svm_predict"};
    }
    case predictkit::ModelKind::Unknown: break;
  }
  // predictModelSet turns the empty result into a refusal that names the member.
  return std::nullopt;
}

bool predictModelSet(const std::string& modelPath, const std::string& dataPath, const std::string& answerFile,
                     bool validation, std::string& why) {
  // Declared ahead of the first return, so each exit below removes the scratch files and discards
  // the unpacked archive.
  Scratch scratch;
  std::error_code ec;
  std::string folder = modelPath;
  if (!fs::is_directory(modelPath, ec)) {
    scratch.unpacked =
        projectarchive::unpackChecked(modelPath, [](const std::string& top) { return top == "ModelListDirTemp"; });
    // The comma operator sets the reason first and then returns false; the later returns of this
    // form work the same way.
    if (!scratch.unpacked) return why = "モデルセットを開けません: " + modelPath, false;
    folder = scratch.unpacked.topPath();
  }
  initGS::ModelDescription d;
  if (!initGS::readModelDescription(0, folder, d) || d.modelNames.empty())
    return why = platform::frameText<platform::Frame::ModelSetNotRead>(modelPath), false;
  const bool regression = d.modelType == "回帰モデル";
  std::vector<learnkit::ScoredRows> members(d.modelNames.size());
  auto label = [&](size_t i) { return std::to_string(i + 1) + "番目のモデル(" + d.modelNames[i] + ")"; };
  // The members run one after the other; the answer of one is read while
  // the server runs the next.  A failure is told in the members' order.
  std::vector<std::string> answers(d.modelNames.size());
  // The value members.size() means that no answer is waiting, as before the first member.
  size_t unread = members.size();  // the member whose answer waits to be read
  auto readAnswer = [&]() {
    if (unread == members.size()) return true;
    // The mark is cleared before reading, so a further call does not read the same answer twice.
    const size_t i = std::exchange(unread, members.size());
    dslib::DataSheet sheet(serverGlobals::maxWorkMemory > 0 ? serverGlobals::maxWorkMemory : 500);
    if (sheet.read_from_binary_file(answers[i]) && learnkit::readScoredSheet(sheet, members[i])) return true;
    why = platform::frameText<platform::Frame::MemberResultNotRead>(label(i));
    return false;
  };
  // A failure of a later step is told after the earlier member's answer.
  auto failAfterReading = [&](std::string reason) {
    // If the earlier answer cannot be read either, readAnswer has already set why, and that reason
    // stands.
    if (readAnswer()) why = std::move(reason);
    return false;
  };
  for (size_t i = 0; i < d.modelNames.size(); ++i) {
    const std::string stem = folder + "/model" + std::to_string(i + 1);
    // Members are numbered from 1: for i = 2 this takes model3.mod if it exists, else
    // model3.modlist, whose existence is checked below.
    const std::string member = fs::exists(stem + ".mod", ec) ? stem + ".mod" : stem + ".modlist";
    const auto call = memberCall(d.modelNames[i], regression, member);
    if (!call || !fs::exists(member, ec)) return failAfterReading(label(i) + "を予測できません。");
    const std::string parameters = scratch.add(std::to_string(i + 1) + ".ifo");
    answers[i] = scratch.add(std::to_string(i + 1) + ".qdt");
    if (!writeParameters(parameters, d, validation, dataPath, member))
      return failAfterReading("パラメータファイルを書き込めません。");
    DllCallRec rec;
    std::string failure = startMember(*call, parameters, rec);
    // With member 2 just started, this reads the answer of member 1. For the first member nothing
    // is waiting and it returns true.
    const bool earlierRead = readAnswer();
    // The started run is waited for even when the earlier answer could not be read. Returning at
    // once would remove the scratch files, its parameter file among them, while the server still
    // works with them.
    if (failure.empty()) failure = finishMember(*call, answers[i], rec);
    if (!earlierRead) return false;
    if (!failure.empty()) return why = label(i) + ": " + failure, false;
    unread = i;
  }
  // The last member has no successor to overlap with, so its answer is read here, before the
  // average needs all of them.
  if (!readAnswer()) return false;
  learnkit::ScoredRows mean;
  if (predictkit::averageMembers(members, mean, why) != 0) return false;
  learnkit::RunOutcome o = learnkit::answerOf(mean, serverGlobals::maxWorkMemory);
  if (!o.scored || !o.scored->write_to_binary_file(answerFile)) {
    // A failed write may leave part of a file, which the caller could take for an answer.
    fs::remove(answerFile, ec);
    return why = "結果を書き込めません: " + answerFile, false;
  }
  return true;
}

}  // namespace modelblend
