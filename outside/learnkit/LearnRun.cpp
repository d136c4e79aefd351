/*
 * Runs learning and prediction from a parameter file and adapts both to the slot-and-status calls
 * of the exports. A learning run fills one Training object with settings, sheet and rows, hands it
 * to the learner, spreads the scores back over the sheet's rows and finally rewrites the target
 * entry. A prediction run passes its settings and sheet to a scorer and builds the answer in the
 * same way. Every step reports through a RunOutcome or result code, and a non-zero code ends the
 * run early. The export frames turn exceptions into outcomes and pass sheet ownership through slot
 * 0.
 */
#include "outside/learnkit/LearnRun.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <new>

#include "outside/learnkit/LearnData.h"
#include "outside/learnkit/LearnKeys.h"
#include "outside/learnkit/LearnerFactory.h"
#include "outside/learnkit/Network.h"
#include "outside/learnkit/Rbfn.h"
#include "outside/learnkit/RunSteps.h"
#include "platform/FailureFrames.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/InformationReader.h"
#include "plugins/dslib/InputSheet.h"

namespace learnkit {

using dslib::DataSheet;

// The line break goes in only when there is text already, so a single note has no empty first
// line.
void addNote(RunOutcome& o, const std::string& line) {
  if (!o.message.empty()) o.message += "\n";
  o.message += line;
}

// The scored sheet stays null, so a failed outcome carries nothing for the caller to take over.
RunOutcome failure(int code, const std::string& message) {
  RunOutcome o;
  o.code = code;
  o.message = message;
  return o;
}

// A given sheet wins, and the path is then not used at all.
std::unique_ptr<DataSheet> inputSheet(std::unique_ptr<DataSheet> given, const std::string& path, int64_t memoryMB) {
  if (given) return given;
  intptr_t none = 0;
  return dslib::take_input_sheet(none, path, DataSheet::budget_bytes(memoryMB > 0 ? memoryMB : 500));
}

namespace {

// The node's file names the target of a learnt model with its type code
// ("目的変数=<name>,1" for classes, ",0" for a number), which the readers of
// the model's description take from there.  False when it cannot be written.
bool writeTargetType(const std::string& path, const TargetInfo& target) {
  // The whole file is held in memory, and the block closes the reader before the same path is
  // opened again for truncation. Binary mode on both sides keeps the line endings as they were.
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string key = std::string(keys::kTarget) + "=";
  // Searching with the leading line break matches the key only at the start of a line, not inside
  // another entry. The increment below then steps over that break.
  size_t at = text.find("\n" + key);  // the first line is the method line
  if (at == std::string::npos) return false;
  ++at;
  const size_t from = at + key.size();
  size_t end = text.find('\n', from);
  if (end == std::string::npos) end = text.size();
  // A carriage return stays outside the replaced range, so a file with CRLF endings keeps them.
  if (end > from && text[end - 1] == '\r') --end;
  // The whole old value is replaced, not extended: for a class target y, both "y" and "y,0" become
  // "y,1". A second run finds the value already equal and leaves the file untouched.
  const std::string value = target.name + "," + (target.isClass() ? "1" : "0");
  if (text.compare(from, end - from, value) == 0) return true;
  text.replace(from, end - from, value);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

// The order matters: the settings name the input file and memory budget, and the rows can be built
// only from an open sheet. The sheet stays in the Training object because the target column is
// read from it again after learning.
RunOutcome prepare(const std::string& parameterFile, std::unique_ptr<DataSheet> input, Training& t) {
  std::string why = readLearnSpec(parameterFile, t.spec);
  if (!why.empty()) return failure(dslib::kResultParameterRead, why);
  t.sheet = inputSheet(std::move(input), t.spec.inputPath, t.spec.memoryMB);
  if (!t.sheet) return failure(dslib::kResultInputRead, platform::frameText<platform::Frame::InputNotRead>());
  why = buildTraining(*t.sheet, t.spec, t.header.target, t.header.encoder, t.data);
  if (!why.empty()) return failure(dslib::kResultParameterContent, why);
  return {};
}

// The target column may be null. Lines the sheet builder puts in the renamed list become notes of
// a successful run.
RunOutcome scoredOutcome(const TargetInfo& target, const RawColumn* targetColumn, const Scores& scores, int rows,
                         int64_t memoryMB) {
  RunOutcome o;
  std::vector<std::string> renamed;
  o.scored.reset(makeScoredSheet(target, targetColumn, scores, rows, memoryMB, &renamed));
  if (!o.scored) return failure(dslib::kResultOutputWrite, "結果のデータを作成できません。");
  for (const std::string& line : renamed) addNote(o, line);
  return o;
}

RunOutcome learnAndScore(Learner learner, Training& t) {
  const TargetInfo& target = t.header.target;
  Scores scores;
  // The learner has written its model file by the time it succeeds, so a later failure to build
  // the answer sheet leaves that file in place.
  if (RunOutcome o = LearnerFactory::create(learner)->learn(t, scores); o.code != 0) return o;
  RawColumn targetColumn;
  readColumn(*t.sheet, target.name, targetColumn);
  // The learner scores only the rows it learnt from. They are spread to the sheet's full row count
  // so that the answer lines up with the input, including the rows left out for missing values.
  RunOutcome o = scoredOutcome(target, &targetColumn, spreadScores(scores, target, t.data), t.data.sheetRowCount,
                               t.spec.memoryMB);
  if (o.code == 0 && t.data.leftOut() > 0)
    addNote(o, "欠損値のある" + std::to_string(t.data.leftOut()) + "行を除いて学習しました。" +
                   infiniteNote(t.data.infiniteRows));
  return o;
}

}  // namespace

RunOutcome learn(Learner learner, const std::string& parameterFile, std::unique_ptr<DataSheet> input) {
  Training t;
  RunOutcome o = prepare(parameterFile, std::move(input), t);
  if (o.code != 0) return o;
  o = learnAndScore(learner, t);
  // The type is written only after a successful run, so a failed one leaves the parameter file
  // alone. If this write fails, the finished answer sheet is dropped with the old outcome.
  if (o.code == 0 && !writeTargetType(parameterFile, t.header.target))
    return failure(dslib::kResultOutputWrite, "パラメータファイルに目的変数の型を書き込めません。");
  return o;
}

std::optional<Learner> learnerOfKind(const std::string& kindLine) {
  if (auto a = LearnerFactory::create(kindLine)) return a->learner();
  return std::nullopt;
}

namespace {

// Whether a model's scores are laid out as its target says, one per scored
// row: a model whose body does not fit its header gives other scores.
bool scoresFit(const Scores& s, const TargetInfo& target, int rows) {
  // With 4 rows and 3 classes this asks for 4 predictions, 4 confidences and 12 class scores, and
  // each prediction must lie between -1 and 2. A numeric target needs just one value per row.
  const size_t n = static_cast<size_t>(rows), K = target.classes.size();
  if (!target.isClass()) return s.value.size() == n;
  if (s.predicted.size() != n || s.confidence.size() != n || s.perClass.size() != n * K) return false;
  return std::all_of(s.predicted.begin(), s.predicted.end(),
                     [K](int k) { return k >= -1 && k < static_cast<int>(K); });
}

}  // namespace

int scoreModel(Learner learner, const std::string& modelPath, DataSheet& sheet, ScoredRows& out, std::string& why) {
  Dataset data;
  const std::string unreadable = platform::frameText<platform::Frame::ModelFileNotRead>(modelPath);
  // Two kinds of failure come back here. A non-zero code means the model could not be read, and
  // the reason becomes the general text; a zero code with a reason set means the sheet does not
  // fit the model, and that reason is kept.
  if (const int code = LearnerFactory::create(learner)->score(modelPath, sheet, data, out, why); code != 0)
    return why = unreadable, code;
  if (!why.empty()) return dslib::kResultInputContent;
  // The check compares with the rows actually scored, so it has to come before the scores are
  // spread over the whole sheet.
  if (!scoresFit(out.scores, out.target, data.rows)) return why = unreadable, dslib::kResultParameterRead;
  out.scores = spreadScores(out.scores, out.target, data);
  out.rows = data.sheetRowCount;
  out.missingRows = data.leftOut();
  out.infiniteRows = data.infiniteRows;
  return 0;
}

// The counterpart of learnAndScore for prediction: rows with missing values stay in the answer,
// and the note says how many have no prediction.
RunOutcome answerOf(const ScoredRows& s, int64_t memoryMB) {
  RunOutcome o = scoredOutcome(s.target, s.actual.get(), s.scores, s.rows, memoryMB);
  if (o.code == 0 && s.missingRows > 0)
    addNote(o, "欠損値のある" + std::to_string(s.missingRows) + "行は予測値を欠損としました。" +
                   infiniteNote(s.infiniteRows));
  return o;
}

// The scorer is called once, before this returns, so it may refer to objects of the caller. Its
// reason becomes the message when its code is not zero.
RunOutcome predictWith(const Scorer& scorer, const std::string& parameterFile, std::unique_ptr<DataSheet> input) {
  PredictSpec spec;
  std::string why = readPredictSpec(parameterFile, spec);
  if (!why.empty()) return failure(dslib::kResultParameterRead, why);
  std::unique_ptr<DataSheet> sheet = inputSheet(std::move(input), spec.inputPath, spec.memoryMB);
  if (!sheet) return failure(dslib::kResultInputRead, platform::frameText<platform::Frame::InputNotRead>());
  ScoredRows scored;
  const int code = scorer(spec, *sheet, scored, why);
  if (code != 0) return failure(code, why);
  return answerOf(scored, spec.memoryMB);
}

RunOutcome predict(Learner learner, const std::string& parameterFile, std::unique_ptr<DataSheet> input) {
  return predictWith(
      [learner](const PredictSpec& spec, DataSheet& sheet, ScoredRows& out, std::string& why) {
        return scoreModel(learner, spec.modelPath, sheet, out, why);
      },
      parameterFile, std::move(input));
}

int printModel(Learner learner, const std::string& modelFile, const std::string& outputFile) {
  std::ifstream in(modelFile, std::ios::binary);
  ModelHeader h;
  Network net;
  RbfnModel rbfn;
  // The two model types have different readers. The plain network's header and weights are read
  // from one stream, so the header must be read first to leave the stream at the weights.
  if (learner == Learner::Rbfn) {
    if (!readRbfnModel(modelFile, rbfn)) return dslib::kResultParameterRead;
    h = rbfn.header;
  } else if (!in || !readHeader(in, h) || !readNetwork(in, net)) {
    return dslib::kResultParameterRead;
  }
  std::ofstream out(outputFile, std::ios::binary);
  if (!out) return dslib::kResultOutputWrite;
  out << (learner == Learner::Rbfn ? "Radial Basis Function Network" : "Neural Network") << '\n';
  out << "目的変数=" << h.target.name << '\n';
  if (learner == Learner::Rbfn) {
    out << "係数=" << number(rbfn.coefficient) << '\n';
    const auto names = designNames(h.encoder);
    for (int j = 0; j < rbfn.units; ++j) {
      out << "[RBF" << j + 1 << "] 幅=" << number(rbfn.widths[j]) << '\n';
      for (int i = 0; i < rbfn.dims; ++i)
        out << "  " << names[i] << '\t' << number(rbfn.centres[static_cast<size_t>(j) * rbfn.dims + i]) << '\n';
    }
    printNetwork(out, rbfn.out, {}, outputNames(h.target), "RBF");
  } else {
    printNetwork(out, net, designNames(h.encoder), outputNames(h.target), "隠れユニット");
  }
  return out ? 0 : dslib::kResultOutputWrite;
}

namespace {

// On failure slot 0 is not written here; it keeps the zero that takeSlot put there. On success the
// sheet is released into the slot, and the caller owns it from then on. The status may be null in
// both cases.
void finishExport(RunOutcome& o, intptr_t* lngArgs, dslib::KbxRunStatus* status, const char* label) {
  if (o.code != 0) {
    if (status && !o.message.empty()) status->put_message(o.message.c_str());
    if (status) status->set_result(o.code);
    return;
  }
  lngArgs[0] = reinterpret_cast<intptr_t>(o.scored.release());
  if (status) {
    // The note is passed as an argument, not as the format, so a percent sign in it is plain text.
    if (!o.message.empty()) status->put_message_format("%s", o.message.c_str());
    status->set_progress(100);
    status->report_timing(label);
    status->set_result(dslib::kResultSuccess);
  }
}

// Ownership moves out of the slot, which is cleared at once so that it cannot keep a pointer to a
// sheet the run later frees. The pointer is wrapped before reopening, so the sheet is freed if
// that throws. An empty slot gives null, which sends the run to the input file.
std::unique_ptr<DataSheet> takeSlot(intptr_t* lngArgs) {
  auto* input = reinterpret_cast<DataSheet*>(lngArgs[0]);
  lngArgs[0] = 0;
  std::unique_ptr<DataSheet> sheet(input);
  if (sheet) sheet->reopen();
  return sheet;
}

}  // namespace

// The handlers go from special to general: bad_alloc is itself a std::exception and would lose its
// own result code if the second handler came first.
RunOutcome guardedRun(const std::function<RunOutcome()>& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return failure(kResultOutOfMemory, "メモリが不足したため、処理を中断しました。");
  } catch (const std::exception& e) {
    return failure(dslib::kResultForcedEnd, std::string("処理中にエラーが発生しました: ") + e.what());
  } catch (...) {
    return failure(dslib::kResultForcedEnd, "処理中にエラーが発生しました。");
  }
}

void runExport(const ExportRun& run, intptr_t* lngArgs, const char* strArg1, dslib::KbxRunStatus* status,
               const char* label) {
  if (status) status->start_timing();
  // Declared outside the guarded body, the scope lasts until the outcome has been reported.
  RunStepScope steps(status);
  RunOutcome o = guardedRun([&] {
    // Taking the slot inside the guarded body turns an exception from reopening the sheet into a
    // failed outcome.
    auto input = takeSlot(lngArgs);
    if (status) status->set_progress(1);
    return run(strArg1 ? strArg1 : "", std::move(input));
  });
  finishExport(o, lngArgs, status, label);
}

// No sheet is involved, so slot 0 is only cleared, and the slot array may be null. printModel
// gives a bare code, so a message appears only when an exception ended the run.
void printExport(Learner learner, intptr_t* lngArgs, const char* strArg1, const char* strArg2,
                 dslib::KbxRunStatus* status) {
  RunOutcome o = guardedRun([&] {
    RunOutcome printed;
    printed.code = printModel(learner, strArg1 ? strArg1 : "", strArg2 ? strArg2 : "");
    return printed;
  });
  if (lngArgs) lngArgs[0] = 0;
  if (!status) return;
  if (!o.message.empty()) status->put_message(o.message.c_str());
  status->set_result(o.code);
}

void learnExport(Learner learner, intptr_t* lngArgs, const char* strArg1, dslib::KbxRunStatus* status,
                 const char* label) {
  runExport([learner](const std::string& p, std::unique_ptr<DataSheet> in) { return learn(learner, p, std::move(in)); },
            lngArgs, strArg1, status, label);
}

void predictExport(Learner learner, intptr_t* lngArgs, const char* strArg1, dslib::KbxRunStatus* status,
                   const char* label) {
  runExport(
      [learner](const std::string& p, std::unique_ptr<DataSheet> in) { return predict(learner, p, std::move(in)); },
      lngArgs, strArg1, status, label);
}

void predictExportWith(const Scorer& scorer, intptr_t* lngArgs, const char* strArg1, dslib::KbxRunStatus* status,
                       const char* label) {
  // The scorer is captured by reference, which holds because runExport calls the lambda before it
  // returns.
  runExport([&scorer](const std::string& p,
                      std::unique_ptr<DataSheet> in) { return predictWith(scorer, p, std::move(in)); },
            lngArgs, strArg1, status, label);
}

}  // namespace learnkit
