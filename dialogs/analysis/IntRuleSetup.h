#pragma once
// The interactive-rule dialog without windows: the lists of the step
// parameter file (parents, keys, premises, conclusions), the parent-loop
// test, the step lists read from the rule file, the rule lines turned into
// table rows, the rule chain, the positional node parameter file and its
// restore, and the script listing.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class qelNode;

namespace intrule {

inline const char* kCaption = "インタラクティブルール分析";
inline const char* kNoParent = "なし";
inline const char* kRuleHeader = "前提,結論,信頼度,サポート,Lift,Conviction";

// One row of the conclusion grid: a column name and an item.
struct Conclusion {
  std::string column;
  std::string item;
};

// 1-based position of the first column of that name; 0 when none.
int16_t columnIndexOf(const std::vector<std::string>& names, const std::string& name);

// False when the arrays differ in length or some parent chain comes back on
// itself.  A name that names no column ends its chain like "なし".
bool parentsWithoutLoop(const std::vector<std::string>& parents, const std::vector<std::string>& names);

// Line 3 of the step file: per column "-1" (not ticked), the parent's
// 1-based number, or "0"; "" when the parents form a loop.
std::string parentList(const std::vector<std::string>& parents, const std::vector<std::string>& names,
                       const std::vector<bool>& ticked);
// Line 4: the 1-based numbers of the key columns, "0" when none.
std::string keyColumnList(const std::vector<bool>& keys);
// "3-a" -> "3,a"; "" when the text has no "-".
std::string stepItemToPair(const std::string& text);
// Line 10: the pairs of the step lists 1..current; "" when current <= 0.
std::string premiseList(const std::vector<std::string>& stepTexts, int current);

// The conclusion list ("col,item,col,item") and the texts of the conclusion
// list box ("col-item"); nullopt when a row is only half filled.
struct ConclusionList {
  std::string list;
  std::vector<std::string> items;
};
std::optional<ConclusionList> makeConclusionList(const std::vector<std::string>& names,
                                                 const std::vector<Conclusion>& rows);

// The twelve lines of the step parameter file.
struct StepFile {
  std::string inputFile, resultFile, parents, keys;
  std::string support, confidence, lift, conviction, count;  // as typed
  std::string premises, conclusions;
  int32_t workMemory = 0;
};
std::vector<std::string> stepFileLines(const StepFile& f);

// A step list read from the rule file for step k (1-based): row 0 the
// header's five fields, then per rule its item "<col>-<value>" (fields
// 2k-2 and 2k-1) and the last four fields.  Only the header: one row.
// nullopt when the file cannot be read.
std::optional<std::vector<std::vector<std::string>>> readStepRows(const std::string& path, int k);

// The run-result file of a step: its code, -1 when missing or unreadable.
int32_t readRunResultCode(const std::string& path);

// A rule line of the rule file as a table row: premise items "name-value"
// joined by "+", the conclusion rows "name-item" joined by "+", then the
// last four fields.
std::string formatRuleLine(const std::string& line, const std::vector<std::string>& names,
                           const std::vector<Conclusion>& conclusions);

// The rule chain of step lists 1..current: the header, then every complete
// row as premise (earlier lists' texts and the row's item joined by "+"),
// conclusion text and its four measures.  rows counts the rules written.
struct StepList {
  std::vector<std::vector<std::string>> rows;  // row 0 the header
  std::string text;                            // the chosen row's item
};
std::vector<std::string> ruleChainLines(const std::vector<StepList>& lists, int current,
                                        const std::string& conclusionText, int32_t& rows);

// The one-line script that turns the text table at textPath into the
// binary table at target, the paths quoted as the script language quotes
// texts; "" when a path holds a line end, which no text of the language holds.
std::string exitScript(const std::string& textPath, const std::string& target);
// The message for a path refused by exitScript.
std::string refusedPathMessage(const std::string& path);

// What the node parameter file keeps besides the column lists.
struct Saved {
  std::vector<std::string> texts;  // Text1..Text5
  std::vector<bool> ticked;        // per column
  std::vector<bool> keys;          // per column
  std::vector<std::string> parents;
  std::vector<Conclusion> conclusions;  // complete rows only when written
  // What a restore found: the lines it could read.
  bool listsRead = false;
};
// Writes the positional file; false when it cannot be written.
bool writeNodeParameterFile(const std::string& path, const std::vector<std::string>& names,
                            const std::vector<int16_t>& types, const Saved& saved);
// Reads what stands before the first error; lists whose entry count is not n
// stop the reading.
Saved readNodeParameterFile(const std::string& path, size_t n);

// The script parameter listing of the saved file; false on a read error.
bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName);

}  // namespace intrule
