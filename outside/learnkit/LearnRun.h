#pragma once
// The runs behind the kit's exports.  A learning run reads the node's
// parameter file, learns from the input sheet, writes the model file and
// scores its own rows; a prediction run reads the prediction node's
// parameter file ("input_mod_file", "input_qdt_file") and scores the sheet
// with the model.  Each returns the run result code (0, 101 for a file that
// cannot be read, 102 for values that cannot be applied, 103 for an input that
// cannot be read, 109 for a model that cannot be written) and, on failure, a
// message.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "outside/learnkit/Scored.h"
#include "plugins/dslib/KbxRunStatus.h"

namespace dslib {
class DataSheet;
}

namespace learnkit {

enum class Learner { Knn, Nnet, Rbfn, Svm, DagSvm, Svr };

// The result code of a run that ran out of memory ("作業用メモリーが不足しています。").
inline constexpr int kResultOutOfMemory = 124;

struct RunOutcome {
  int code = 0;
  std::string message;  // the reason of a failure; on success a note for the message window
  std::unique_ptr<dslib::DataSheet> scored;
};

// A failed run with its result code and message.
RunOutcome failure(int code, const std::string& message);
// Adds a line to a successful run's note for the message window.
void addNote(RunOutcome& o, const std::string& line);
// The given input sheet, else the sheet of the file read with the memory
// setting (500 MB when not positive); null when neither can be had.
std::unique_ptr<dslib::DataSheet> inputSheet(std::unique_ptr<dslib::DataSheet> given, const std::string& path,
                                             int64_t memoryMB);

// The learner whose model files begin with that kind line.
std::optional<Learner> learnerOfKind(const std::string& kindLine);
// Scores the sheet with the learner's model file: 0, or the result code (101
// for a model that cannot be read, 104 for a sheet that does not fit it) with
// the reason.
int scoreModel(Learner learner, const std::string& modelPath, dslib::DataSheet& sheet, ScoredRows& out,
               std::string& why);
// The answer sheet of scored rows.
RunOutcome answerOf(const ScoredRows& scored, int64_t memoryMB);

// A predictor: scores the sheet as the prediction node's parameters say; 0
// or a result code with the reason.
using Scorer = std::function<int(const PredictSpec& spec, dslib::DataSheet& sheet, ScoredRows& out,
                                 std::string& why)>;
// A prediction run: the parameters, the input sheet (null: the file the
// parameters name), the scorer and the answer sheet.
RunOutcome predictWith(const Scorer& scorer, const std::string& parameterFile,
                       std::unique_ptr<dslib::DataSheet> input);

// The learner on an input sheet (null: the file the parameters name).
RunOutcome learn(Learner learner, const std::string& parameterFile, std::unique_ptr<dslib::DataSheet> input);
RunOutcome predict(Learner learner, const std::string& parameterFile, std::unique_ptr<dslib::DataSheet> input);
// Writes the model of a network (Nnet or Rbfn) as text; 0 or a result code.
int printModel(Learner learner, const std::string& modelFile, const std::string& outputFile);
// The export frame of printModel: slot 0 cleared, the result (and a failure's
// message) through the status.
void printExport(Learner learner, intptr_t* lngArgs, const char* strArg1, const char* strArg2,
                 dslib::KbxRunStatus* status);

// The outcome of the body, or the failure any exception ends it in: out of
// memory (124) or any other failure (1), with a message; nothing escapes.
RunOutcome guardedRun(const std::function<RunOutcome()>& body);

// A run of an export: the parameter file and the input sheet (null: the file
// the parameters name) give the outcome.
using ExportRun = std::function<RunOutcome(const std::string&, std::unique_ptr<dslib::DataSheet>)>;
// The frame of every export: slot 0 taken and reopened, the run (guarded, its
// steps reported to the status), its answer sheet left in slot 0, progress,
// messages and the result through the status.
void runExport(const ExportRun& run, intptr_t* lngArgs, const char* strArg1, dslib::KbxRunStatus* status,
               const char* label);

// The common body of the exports: slot 0 in and out, the status object told
// the progress, messages and the result.
void learnExport(Learner learner, intptr_t* lngArgs, const char* strArg1, dslib::KbxRunStatus* status,
                 const char* label);
void predictExport(Learner learner, intptr_t* lngArgs, const char* strArg1, dslib::KbxRunStatus* status,
                   const char* label);
void predictExportWith(const Scorer& scorer, intptr_t* lngArgs, const char* strArg1, dslib::KbxRunStatus* status,
                       const char* label);

}  // namespace learnkit
