#pragma once
// The flow window's commands that take the current node's result somewhere
// else: text, binary, rule and model files, a rule-table icon, new data
// icons, a data-model icon, an ODBC table, an S object, the optimisation
// result, the add-on object's viewer, and the re-import of a data icon from
// its source text.  The names the commands choose are pure functions here.
#include <string>
#include <vector>

class PrjFlow;

namespace prjresult {

// A text save's file: ".csv" appended unless the extension is "csv" or "txt"
// in any case.
std::string textSaveName(const std::string& path);
// A data-model file: ".qModel" appended unless the extension already is so.
std::string modelSaveName(const std::string& path);

// The tree key of a result saved as "<folder>\<name>" (".qdt" appended unless
// the extension is "qdt"), checked against the user root: "" with the
// message in `error` when refused.  The key must start with "データ\", must
// stay below "データ" once "." and ".." are resolved, and its folder must
// exist; the returned key has those steps resolved.
std::string treeSaveKey(const std::string& folder, const std::string& name, const std::string& userRoot,
                        std::string& error);
// The files a result saved under that key goes to: the key itself for one
// output, "<key less .qdt>.<output>.qdt" for each of several.
std::vector<std::string> treeSaveTargets(const std::string& key, const std::vector<std::string>& outputNames,
                                         const std::string& userRoot);

void mnuIconSave(PrjFlow& f);
void mnuPrjIconFuncBinarySave(PrjFlow& f);
void mnuIconSaveRule(PrjFlow& f);
void mnuIconSaveRuleTable(PrjFlow& f);
void mnuPrjIconFuncResultAsSObj(PrjFlow& f);
void mnuPrjIconFuncResultAsDBAccess(PrjFlow& f);
void mnuPrjIconFuncResultAsDBODBC(PrjFlow& f, int kind);
void mnuPrjIconFuncResultAsDataIcon(PrjFlow& f);
void mnuMakeAModelIcon(PrjFlow& f);
void mnuSaveModel(PrjFlow& f);
void mnuPrjIconFuncSaveZelto(PrjFlow& f);
void mnuObjectViewer(PrjFlow& f);
void mnuPrjIconDataReRead(PrjFlow& f, bool askFormat);

// Connects the commands to the flow window's menu-command chain.
void install();

}  // namespace prjresult
