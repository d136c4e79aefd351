#pragma once
// The script texts of the prediction node's result tables, one statement a
// line, in the script engine's language.  Values are inserted as they stand:
// the language has no escapes, so the driver refuses values holding a double
// quote or a line end before any script is written (scriptValueProblem).
#include <string>
#include <utility>
#include <vector>

#include "dialogs/analysis/PredictSetup.h"
#include "platform/ColumnNames.h"

namespace predictdlg {

using ScriptLines = std::vector<std::string>;

// The message for a value that cannot stand between double quotes in a
// script ("" when it can); what names the value in the message.
std::string scriptValueProblem(const std::string& what, const std::string& value);

// A result table never holds two columns of one name (the platform's rule).
using platform::uniqueColumnNames;
// The message that tells a renamed column of the result.
std::string renamedColumnMessage(const std::string& from, const std::string& to);

// One model: the answer into resultPath; with a data path ("対象データも出力")
// the data's columns before it, and with dropAnswerTarget the answer's first
// column (its copy of the data's target) left out, so that the target is
// kept once.  Non-empty names rename the result's columns.
ScriptLines attachInputScript(const std::string& dataPath, const std::string& answerFile,
                              const std::string& resultPath, bool dropAnswerTarget = false,
                              const std::vector<std::string>& names = {});

struct AnswerFile {
  std::string path, caption;
};
// Several models: their predictions side by side and "全モデル一致"; the
// output is "ans".  Outside "予測" the answers' target comes first, unless
// targetFromData: the data's columns (withData) then hold it once.
// Non-empty names rename the result's columns.
ScriptLines joinScript(const std::vector<AnswerFile>& answers, Mode mode, bool withData, const std::string& dataPath,
                       bool targetFromData = false, const std::vector<std::string>& names = {});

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

// A result table's script as its file holds it: the lines joined by CR LF,
// each ended by it.
std::string resultScriptFileText(const ScriptLines& lines);

}  // namespace predictdlg
