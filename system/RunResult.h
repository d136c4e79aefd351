#pragma once
// Run result codes and the run-result file: the first line names the run and
// gives its code ("sampling,0"), the second line is free text, the lines after
// it are messages shown under the result up to the first empty line.
#include <optional>
#include <string>

namespace Module2 {

// The Japanese message of a result code; "その他のエラー" for a code outside
// the table (9990, a plug-in stopped through its stop file, among them).
std::string getRunResultMessage(int code);
// Reports caption, a line break and the code's message as one entry; true
// when the code is 0.  A missing or malformed file prints nothing.
bool checkResultFile(const std::string& resultFile, const std::string& caption);
// The cancel record "<caption>,2": into systemTemp + "/runDllResult.txt", or
// into base + ".ans".  Write errors are ignored.
void writeCancelResult(const std::string& caption, const std::string& base);
void writeCancelAnsResult(const std::string& caption, const std::string& base);

// Whether the last library run or data import has told its end: the user
// ended it through its progress window's Stop ("強制終了"), cancelled a data
// node's import dialog ("キャンセル"), or the import refused the file with
// its reason in the message window.  The steps that follow it say nothing
// more of it.  Set as the run ends, cleared by a step before it starts one.
void setRunEndTold(bool told);
bool runEndTold();

}  // namespace Module2

namespace initGS {

// The run-result file of a library run: systemTemp + "/runDllResult.txt".
std::string runResultFilePath();

// The code a run-result file gives; nullopt when it is missing or does not
// read.
std::optional<int> runResultCode(const std::string& resultFile);
// The errno of a write the disk refused that a run's result file gives with
// code 109 as its second line; 0 when it gives none.
int runResultRefusal(const std::string& resultFile);

// True exactly when the file exists and its code is 0.  Not quiet: prints
// "<caption>：<message>" and the message lines (a success's notes, a
// failure's reason).  A missing
// file is reported as "強制終了" even when quiet; one that does not read (left
// empty by a full disk) as "<caption>：実行結果(<file>)を読み込めません。"
// when not quiet.
bool checkRunResultFile(const std::string& resultFile, const std::string& caption, bool quiet);

}  // namespace initGS
