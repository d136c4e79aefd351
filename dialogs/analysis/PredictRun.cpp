/*
 * Applies each model to the data table and turns the answers into the node's result tables. run()
 * is the driver: doPrediction writes one answer file per model, with model sets going through
 * predictModelSet, and then joinResults and, depending on mode and target, the agreement, cross
 * and lift steps work from those files. answers[i] belongs to s_.models[i] throughout. Steps
 * report a refused disk write in refusal_, which run() turns into a single message of the node.
 * The record call_ is used again for each library call, so its arguments hold only until the next
 * one.
 */
#include "dialogs/analysis/PredictRun.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <optional>

#include "execution/NodeRun.h"
#include "execution/RunRefusal.h"
#include "execution/RunServices.h"
#include "execution/ScriptRun.h"
#include "framework/RunFailure.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "platform/Encoding.h"
#include "platform/Process.h"
#include "platform/automation/Automation.h"
#include "system/Module2.h"
#include "system/RunResult.h"
#include "system/RunTempFiles.h"
#include "system/SystemInit.h"
#include "system/SystemPaths.h"
#include "platform/TextCase.h"
#include "platform/FailureLog.h"
#include "platform/FileWrite.h"

namespace predictdlg {

namespace fs = std::filesystem;

namespace {

std::string tempTable() { return Module2::getTempFileName() + ".qdt"; }

void newFiles(TableFiles& f) {
  // An empty count name marks a set not yet named. Files the caller has named, as for a single
  // model, keep their names.
  if (!f.count.empty()) return;
  f.count = tempTable();
  f.rowRate = tempTable();
  f.columnRate = tempTable();
}

void removeFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

}  // namespace

void PredictRun::addOutput(const std::string& name) {
  // Names start at slot 1, so 31 slots hold 30 names; a further name is dropped without a message.
  if (nOutput + 1 >= static_cast<int32_t>(outputName.size())) return;
  outputName[++nOutput] = name;
}

void PredictRun::reconnect() {
  modTransDataFormat::disconnectDllRunNode();
  modTransDataFormat::connectDllRunNode();
}

std::string PredictRun::unsafeValue() const {
  // The first problem found is kept: each later test is made only while m is empty. An empty
  // result lets the run begin.
  std::string m = scriptValueProblem("データファイル名", s_.table.qdtPath);
  if (m.empty()) m = scriptValueProblem("ノードのファイル名", s_.infoPath);
  if (m.empty()) m = scriptValueProblem("目的変数名", s_.target);
  for (const auto& model : s_.models) {
    if (m.empty()) m = scriptValueProblem("モデルファイル名", model.modelPath);
    if (m.empty()) m = scriptValueProblem("モデル名", model.caption);
  }
  return m;
}

bool PredictRun::runScript(const ScriptLines& lines, const std::string& outputs, const std::string& caption,
                           int32_t& handle) {
  // Stays 0 if the script succeeds without giving back a table, and the return value is still
  // true. A caller that needs the table must test the handle too, as joinResults does for several
  // models.
  handle = 0;
  const std::string file = Module2::getTempFileName();
  if (file.empty()) return false;
  // The script file and the tables the script writes: a write the disk
  // refused is told by the node.
  if (const int error = platform::writeWholeFile(file, resultScriptFileText(lines)); error != 0) {
    platform::removeFailedWrite(file);
    platform::logFailure(platform::writeFailureText(file, error));
    refusal_ = error;
    return false;
  }
  std::vector<int32_t> handles;
  // Only the first handle is passed on, even when outputs names several variables, as in
  // "b,rw,cw". refusal_ goes in so that a refused write inside the script reaches run().
  if (!execution::scriptRun::runExprEvalOutputs(file, outputs, caption, handles, &refusal_)) return false;
  handle = handles.empty() ? 0 : handles.front();
  return true;
}

bool PredictRun::run() {
  runSucc = false;
  // The run's temp tables and scripts go when it ends.  What outlives it:
  // the node-run server's share file (the session's) and the result line,
  // which the node reads after the run; the workbench's end removes both.
  // A data table made here goes with them, so the next run makes it anew.
  struct ForgetGoneTable {
    std::string& path;
    ~ForgetGoneTable() {
      std::error_code ec;
      if (!path.empty() && !fs::exists(path, ec)) path.clear();
    }
  } forget{s_.table.qdtPath};
  // Must be declared after forget: locals are destroyed in reverse order, so the temp files are
  // removed first, and forget then sees whether the data table went with them and clears its path.
  const initGS::RunTempFiles ownTemp(initGS::systemTemp,
                                     {"kbxDllShareFile", fs::path(initGS::runResultFilePath()).filename().string()});
  // Done before a table or script is written, so a bad value costs no work.
  if (const std::string m = unsafeValue(); !m.empty()) {
    nodeservice::prtMessage(m);
    return false;
  }
  // Every model and script reads the data from its file: the server is
  // reconnected between the steps.
  std::error_code ec;
  // A table file that is still there is used again. If only the file is gone, it is written anew
  // under the same path; without a path it gets a temp name.
  if (s_.data && (s_.table.qdtPath.empty() || !fs::exists(s_.table.qdtPath, ec))) {
    // A data table the disk refused is told by the node, not by the run's
    // own temp file.
    int refusal = 0;
    // The refusal is asked for only when there is a node, since tellRefusedRun needs one to tell
    // it.
    s_.table.qdtPath = s_.data->getDataAsQdtPath(s_.table.qdtPath.empty() ? tempTable() : s_.table.qdtPath,
                                                 node_ ? node_->getPrjFlow() : nullptr, node_ ? &refusal : nullptr);
    if (refusal != 0) return execution::runRefusal::tellRefusedRun(*node_, refusal);
  }
  std::vector<std::string> answers;
  for (size_t i = 0; i < s_.models.size(); ++i) {
    const auto& m = s_.models[i];
    answers.push_back(tempTable());
    bool ok = true;
    try {
      // Written anew for each model, because the file names the kind and path of the model about
      // to run; it has to precede doPrediction, which passes s_.infoPath to the library. An
      // exception counts as this model's failure.
      s_.writeParameterFile(node_, m.kind, m.modelPath);
    } catch (...) {
      ok = false;
    }
    // Cleared for each model, so that an earlier code is not taken for this one's.
    refusal_ = 0;
    if (!ok || !doPrediction(i, answers.back())) {
      // A write the disk refused is told by the node, once.
      if (refusal_ != 0 && node_) return execution::runRefusal::tellRefusedRun(*node_, refusal_);
      nodeservice::prtMessage("予測：モデル（" + m.kind + "）の予測が失敗しました");
      return false;
    }
  }
  reconnect();
  // The output list starts afresh once all models have answered; the steps below fill it.
  outputName.assign(31, "");
  nOutput = 0;
  const std::string base = resultBase(s_.infoPath);
  const bool category = !s_.isNumberTarget();
  // A step's failure is told in its line; a write of it the disk refused is
  // told in the node's one line instead.
  const auto told = [this](bool stepOk, const char* failure) {
    if (stepOk) return true;
    if (refusal_ != 0 && node_)
      execution::runRefusal::tellRefusedRun(*node_, refusal_);
    else
      nodeservice::prtMessage(failure);
    return false;
  };
  refusal_ = 0;
  // The order of the steps fixes the output numbers. With two models, a category target, Validate
  // mode and singleEnsemble() false, result is 1, agreement 2, and summary, recall and precision 3
  // to 5.
  bool ok = told(joinResults(answers, base), "予測：結果まとめに失敗しました");
  if (ok && s_.mode != Mode::Predict) {
    // Agreement compares models, so one model alone skips it, as does a numeric target.
    if (s_.models.size() > 1 && category) {
      reconnect();
      ok = told(makeAgreement(answers[0], base), "予測：一致度結果まとめに失敗しました");
    }
    if (ok && s_.singleEnsemble()) addOutput(platform::lowerAscii(s_.models[0].kind));
    if (ok && category) {
      reconnect();
      ok = told(makeCrossTables(answers, base), "予測：クローズ表計算に失敗しました");
      // Lift comes last and only in Evaluate mode; ok is tested again because the cross tables may
      // just have failed.
      if (ok && s_.mode == Mode::Evaluate && s_.isLiftApplicable()) {
        reconnect();
        ok = told(makeLiftTables(answers, base), "予測：Lift図結果まとめに失敗しました");
      }
    }
  }
  reconnect();
  try {
    // The loop left the last model's kind and path in the parameter file; this writes it with both
    // empty. A failure here is logged and does not change ok.
    s_.writeParameterFile(node_, "", "");
  } catch (...) {
    platform::logCaught("writing the prediction parameter file back after the run");
  }
  // Table handles from the last library call are zeroed, so the record that the dialog copies
  // after the run does not carry them.
  std::fill(call_.lngArgs.begin(), call_.lngArgs.end(), 0);
  runSucc = ok;
  return ok;
}

// Runs a model set through an automation object instead of a library. The object must load the
// property file and receive the window, the stand-alone flag and the server connection before
// prediction is called. Failures after its creation disconnect it; the stopped path does not, as
// its process has been told to end.
bool PredictRun::predictModelSet(const ModelEntry& m, const std::string& answerFile) {
  automation::ObjectPtr obj = automation::createObject("MODELBLEND.clsStart");
  if (!obj) return false;
  auto loaded = automation::tryCall(obj, "loadObjectForPrediction", {initGS::propertyFile});
  if (!loaded || !loaded->toBool()) {
    automation::tryCall(obj, "disconnection");
    return false;
  }
  if (messageWindow) automation::tryCall(obj, "setMsgWindow", {messageWindow()});
  automation::tryCall(obj, "setIsStandAlone", {Module2::isStandAlone()});
  automation::tryPut(obj, "dllRunNode", modTransDataFormat::dllRunNode());
  std::string dataPath = s_.table.qdtPath;
  std::error_code ec;
  // The table file may be gone by now; it is then written again from the data in memory, and a
  // refused write goes to refusal_.
  if (s_.data && !fs::exists(dataPath, ec)) {
    dataPath = s_.data->getDataAsQdtPath(dataPath, nullptr, &refusal_);
    if (refusal_ != 0) {
      automation::tryCall(obj, "disconnection");
      return false;
    }
  }
  dataPath = modTransDataFormat::resolveDataFilePath(dataPath, node_ ? node_->getPrjFlow() : nullptr);
  // Validate and Evaluate both pass 1; only Predict passes 0.
  const int16_t mode = s_.mode == Mode::Predict ? 0 : 1;
  // The set's models are applied within one call: it waits in the progress
  // window, whose Stop ends the model-set program.
  std::optional<automation::Variant> answer;
  bool stopped = false;
  const auto work = [&] {
    // If Stop comes before the work begins, the call is not made. answer then stays empty, which
    // counts as a failure.
    if (!stopped)
      answer = automation::tryCall(obj, "prediction", {m.modelPath, dataPath, answerFile, mode, int16_t(0)});
  };
  const auto stop = [&] {
    stopped = true;
    if (const long pid = automation::serverProcessId(obj); pid > 0)
      platform::process::stop(pid, std::chrono::milliseconds(1000));
  };
  // Without a runStoppable service the call is made directly and can't be stopped.
  if (auto& wait = execution::runServices().runStoppable)
    wait("Prediction", work, stop);
  else
    work();
  modTransDataFormat::disconnectDllRunNode();
  if (stopped) {
    nodeservice::prtMessage("予測：" + Module2::getRunResultMessage(1));
    return false;
  }
  const bool ok = answer && answer->toBool();
  // The result line is written here, and only after a true answer, because the node reads it once
  // the run is over.
  if (ok) platform::writeTextLines(initGS::runResultFilePath(), {"Prediction,0"});
  automation::tryCall(obj, "disconnection");
  return ok;
}

bool PredictRun::doPrediction(size_t i, const std::string& answerFile) {
  const ModelEntry& m = s_.models[i];
  if (m.kind == "Model Set") return predictModelSet(m, answerFile);
  const PredictLibrary lib = libraryFor(m.kind, m.modelPath, s_.isNumberTarget());
  // A kind with no library ends here, before a copy of the data is opened for it.
  if (lib.library.empty()) return false;
  // Every model reads its own copy of the data: a library run takes its
  // input sheet over.
  NodeFlowWindow* flow = node_ ? node_->getPrjFlow() : nullptr;
  const int32_t handle = modTransDataFormat::readQdtFileToDs(s_.table.qdtPath, flow);
  if (handle == 0) return false;
  nodedlg::fillCallRecord(call_, handle, s_.infoPath);
  DllCallRec& rec = call_;
  if (m.kind == "Decision Tree") {
    // Only decision trees get integer and double arguments. Both vectors are one longer than the
    // stated length and are zeroed each time, so nothing is left from an earlier model.
    rec.intLen = 2;
    rec.dblLen = 1;
    rec.intArgs.assign(3, 0);
    rec.dblArgs.assign(2, 0.0);
  }
  rec.funName = lib.exportName;
  rec.dllPath = nodedlg::commandLibrary(lib.library, '\\');
  runFailure::keepNext();
  const bool ran = execution::runServices().runDll && execution::runServices().runDll(rec, "Prediction");
  // Fetched before ran is judged, so a refused write is told even when the library call itself
  // failed.
  refusal_ = execution::runRefusal::takeRunRefusal();
  if (!ran || refusal_ != 0) return false;
  // After the call, lngArgs[0] is the handle of the answer table; 0 means that there is no answer.
  if (rec.lngArgs.empty() || rec.lngArgs[0] == 0 || !node_) return false;
  // The answer is written before the library's line is printed: an answer
  // the disk refused makes the step's one line the refusal, not "OK".
  const std::string failure = modTransDataFormat::writeDsToQdtFileFailure(rec.lngArgs[0], answerFile, &refusal_);
  if (refusal_ != 0) return false;
  if (!execution::nodeRun::prtErrMsg(*node_, initGS::runResultFilePath())) return false;
  if (!failure.empty()) platform::logFailure("writing a model's answer: " + failure);
  // A failure other than a refusal still fails the model, though the library's line has been
  // printed by then.
  return failure.empty();
}

std::vector<std::string> PredictRun::resultNames(const std::vector<std::string>& names) const {
  std::vector<std::pair<std::string, std::string>> renamed;
  std::vector<std::string> unique = uniqueColumnNames(names, renamed);
  // An empty result tells the caller to leave the columns as they are. It stands both for "no name
  // was repeated" and for "a new name can't be put in the script".
  if (renamed.empty()) return {};
  // The script can give only names that stand between its quotes.
  for (const std::string& name : unique)
    if (const std::string problem = scriptValueProblem("列名", name); !problem.empty()) {
      nodeservice::prtMessage(problem);
      return {};
    }
  // Told only after all the names have passed, so no renaming is announced that is then not made.
  for (const auto& [from, to] : renamed) nodeservice::prtMessage(renamedColumnMessage(from, to));
  return unique;
}

// Makes the "result" table in one of two ways. A single answer is copied, or sent through a script
// if data columns or new names have to be added; several answers are joined by a script whose
// table is then written here.
bool PredictRun::joinResults(const std::vector<std::string>& answers, const std::string& base) {
  const std::string result = base + ".result.qdt";
  // Removed first so that a failed step does not leave an earlier run's table under this name.
  removeFile(result);
  const auto columnsOf = [this](const std::string& path) {
    return s_.tableColumns ? s_.tableColumns(path) : std::nullopt;
  };
  const std::optional<std::vector<std::string>> data = s_.check1 ? columnsOf(s_.table.qdtPath) : std::nullopt;
  // The data's columns in front hold the target: it is kept once, the
  // data's own.
  const bool targetInData =
      data && std::find(data->begin(), data->end(), s_.target) != data->end();
  if (answers.size() == 1) {
    const std::optional<std::vector<std::string>> answer = columnsOf(answers[0]);
    // With data columns age, y and answer columns y, pred, the target y is dropped from the answer
    // and the names become age, y, pred. This needs the target to be the answer's first column.
    const bool dropTarget = targetInData && answer && !answer->empty() && answer->front() == s_.target;
    std::vector<std::string> names = data ? *data : std::vector<std::string>{};
    if (answer) names.insert(names.end(), answer->begin() + (dropTarget ? 1 : 0), answer->end());
    // Names are made unique only if the full column list is known: the answer's columns, and the
    // data's too when they are put in front.
    const std::vector<std::string> unique = answer && (data || !s_.check1) ? resultNames(names) : std::vector<std::string>{};
    // With no data columns to add and no new names, the answer already is the result, and a file
    // copy does.
    if (!s_.check1 && unique.empty()) {
      if (const int error = platform::copyWholeFile(answers[0], result); error != 0) {
        platform::removeFailedWrite(result);
        platform::logFailure(platform::writeFailureText(result, error));
        refusal_ = error;
        return false;
      }
    } else {
      int32_t h = 0;
      if (!runScript(attachInputScript(s_.check1 ? s_.table.qdtPath : "", answers[0], result, dropTarget, unique),
                     "a", "予測Result", h))
        return false;
    }
    addOutput("result");
    if (!call_.lngArgs.empty()) call_.lngArgs[0] = 0;
    return true;
  }
  std::vector<AnswerFile> files;
  std::vector<std::string> names = data ? *data : std::vector<std::string>{};
  // names lists the joined columns in order. In Validate mode without the data, models A and B
  // give y, A, B and the agreement column; if the data already holds y, it is not added again.
  if (s_.mode != Mode::Predict && !targetInData) names.push_back(s_.target);
  for (size_t i = 0; i < answers.size(); ++i) {
    files.push_back({answers[i], s_.models[i].caption});
    names.push_back(s_.models[i].caption);
  }
  names.push_back("全モデル一致");
  const std::vector<std::string> unique = data || !s_.check1 ? resultNames(names) : std::vector<std::string>{};
  int32_t h = 0;
  if (!runScript(joinScript(files, s_.mode, s_.check1, s_.table.qdtPath, targetInData, unique), "ans", "予測Result",
                 h) ||
      h == 0)
    return false;
  // For several models the script only returns the table, so it is written here from its handle.
  // That is why h == 0 counts as a failure above.
  if (!modTransDataFormat::writeDsToQdtFileFailure(h, result, &refusal_).empty()) return false;
  addOutput("result");
  return true;
}

bool PredictRun::makeAgreement(const std::string& firstAnswer, const std::string& base) {
  int32_t h = 0;
  if (!runScript(agreementScript(firstAnswer, base, s_.target), "a", "予測Agreement", h)) return false;
  addOutput("agreement");
  return true;
}

bool PredictRun::makeResultCrossTable(const std::string& answerFile, const std::string& caption, bool first,
                                      TableFiles& out) {
  // Gives the three tables temp names unless the caller has already named them.
  newFiles(out);
  int32_t h = 0;
  return runScript(crossTableScript(answerFile, caption, first, s_.target, out), "b,rw,cw", "予測Summary", h);
}

bool PredictRun::makeCrossTables(const std::vector<std::string>& answers, const std::string& base) {
  // One model's tables are written straight to the node's files, such as base + ".summary.qdt".
  // Several models write to temp files first, which crossJoinScript then merges into the files
  // under base.
  if (answers.size() == 1) {
    TableFiles out{base + ".summary.qdt", base + ".recall.qdt", base + ".precision.qdt"};
    if (!makeResultCrossTable(answers[0], "", true, out)) return false;
  } else {
    std::vector<TableFiles> perModel(answers.size());
    for (size_t i = 0; i < answers.size(); ++i)
      if (!makeResultCrossTable(answers[i], s_.models[i].caption, i == 0, perModel[i])) return false;
    int32_t h = 0;
    if (!runScript(crossJoinScript(perModel, base), "ansCnt,ansRRW,ansRCW", "予測Summary", h)) return false;
  }
  addOutput("summary");
  addOutput("recall");
  addOutput("precision");
  return true;
}

bool PredictRun::makeResultLift(const std::string& kind, int32_t handle, const std::string& answerFile,
                                TableFiles& out) {
  NodeFlowWindow* flow = node_ ? node_->getPrjFlow() : nullptr;
  // A handle of 0 asks for the table to be read from answerFile.
  if (handle == 0) handle = modTransDataFormat::readQdtFileToDs(answerFile, flow);
  DllCallRec& rec = call_;
  rec.intLen = 0;
  rec.dblLen = 0;
  rec.lngLen = 5;
  // The slots serve both ways. Going in, 0 is the table, 1 the work memory in MB, and 2 and 3 are
  // 1 for a decision tree; coming back, 1 to 3 are the handles of the three tables. They are
  // therefore filled anew for each call.
  rec.lngArgs.assign(7, 0);
  rec.lngArgs[0] = handle;
  rec.lngArgs[1] = nodedlg::workMemoryMB();
  rec.lngArgs[2] = kind == "Decision Tree" ? 1 : 0;
  rec.lngArgs[3] = rec.lngArgs[2];
  rec.strArg1.clear();
  rec.strArg2 = Module2::getTempFileName() + "," + nodedlg::commandLibrary("Pellmond.dll");
  rec.dllPath = nodedlg::commandLibrary("LiftPlug.dll", '\\');
  rec.funName = "lift_chart";
  runFailure::keepNext();
  const bool ran = execution::runServices().runDll && execution::runServices().runDll(rec, "Prediction");
  refusal_ = execution::runRefusal::takeRunRefusal();
  if (!ran || refusal_ != 0) return false;
  newFiles(out);
  if (rec.lngArgs[0] == 0 || !node_) return false;
  // The tables are written before the library's line is printed, as a
  // model's answer is: a table the disk refused makes the refusal the
  // step's one line.
  const bool tables = rec.lngArgs[1] != 0 && rec.lngArgs[2] != 0 && rec.lngArgs[3] != 0;
  for (const auto& [handle, file] : {std::pair{rec.lngArgs[1], out.count}, std::pair{rec.lngArgs[2], out.rowRate},
                                     std::pair{rec.lngArgs[3], out.columnRate}}) {
    if (!tables) break;
    const std::string failure = modTransDataFormat::writeDsToQdtFileFailure(handle, file, &refusal_);
    if (refusal_ != 0) return false;
    if (!failure.empty()) {
      platform::logFailure("writing a lift table: " + failure);
      return false;
    }
  }
  // If one of the three handles is 0, no table is written, but the library's line is still printed
  // before the step fails.
  return execution::nodeRun::prtErrMsg(*node_, initGS::runResultFilePath()) && tables;
}

bool PredictRun::makeLiftTables(const std::vector<std::string>& answers, const std::string& base) {
  if (answers.size() == 1) {
    TableFiles out{base + ".lift.qdt", base + ".cumulative.qdt", base + ".roc.qdt"};
    if (!makeResultLift(s_.models[0].kind, 0, answers[0], out)) return false;
  } else {
    std::vector<TableFiles> perModel(answers.size());
    std::vector<std::string> captions;
    for (size_t i = 0; i < answers.size(); ++i) {
      captions.push_back(s_.models[i].caption);
      // Each model's kind goes with its own answer, since it sets the decision tree flags. The
      // first failure ends the step before the join.
      if (!makeResultLift(s_.models[i].kind, 0, answers[i], perModel[i])) return false;
    }
    int32_t h = 0;
    if (!runScript(liftJoinScript(perModel, captions, base), "ansLift,ansCumulative,ansRoc", "予測Lift", h))
      return false;
  }
  // Named only after the tables have been made, so a failed step adds none of the three outputs.
  addOutput("lift");
  addOutput("cumulative");
  addOutput("roc");
  return true;
}

}  // namespace predictdlg
