#pragma once
// The script texts of the prediction node's result tables, one statement a
// line, in the script engine's language.  Values are inserted as they stand:
// the language has no escapes, so the driver refuses values holding a double
// quote or a line end before any script is written (scriptValueProblem).
#include <string>
#include <vector>

#include "dialogs/analysis/PredictSetup.h"

namespace predictdlg {

using ScriptLines = std::vector<std::string>;

// The message for a value that cannot stand between double quotes in a
// script ("" when it can); what names the value in the message.
std::string scriptValueProblem(const std::string& what, const std::string& value);

// One model with "対象データも出力": the data's columns before the answer.
ScriptLines attachInputScript(const std::string& dataPath, const std::string& answerFile,
                              const std::string& resultPath);

struct AnswerFile {
  std::string path, caption;
};
// Several models: their predictions side by side and "全モデル一致"; the
// output is "ans".
ScriptLines joinScript(const std::vector<AnswerFile>& answers, Mode mode, bool withData, const std::string& dataPath);

// Per actual class, the share of rows on which every model agrees.
ScriptLines agreementScript(const std::string& firstAnswer, const std::string& base, const std::string& target);

struct TableFiles {
  std::string count, rowRate, columnRate;  // or lift, cumulative, roc
};
// One model's cross table with its row and column rates.  The first model
// (first) checks the target's name against its classes and keeps the class
// column; caption empty: no title suffix.
ScriptLines crossTableScript(const std::string& answerFile, const std::string& caption, bool first,
                             const std::string& target, const TableFiles& out);
// The per-model cross tables side by side into "<base>.summary/recall/precision.qdt".
ScriptLines crossJoinScript(const std::vector<TableFiles>& perModel, const std::string& base);
// The per-model lift tables side by side into "<base>.lift/cumulative/roc.qdt".
ScriptLines liftJoinScript(const std::vector<TableFiles>& perModel, const std::vector<std::string>& captions,
                           const std::string& base);

// The lines joined by CR LF, each ended by it.
std::string scriptText(const ScriptLines& lines);

}  // namespace predictdlg
