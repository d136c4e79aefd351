#pragma once
// Shell utilities of initGS: running a program and waiting, file and folder
// operations that retry and log, path and string routines, the notice
// window, and node-side checks.
#include <string>
#include <vector>

class PrjFlow;
class qelNode;

namespace initGS {

// Starts the command line hidden and waits without time limit; throws
// std::runtime_error when it cannot be started.  Returns the exit code.
int shellAndWait(const std::string& commandLine);

// File operations that never raise: a failure is logged to the debug dump
// and answered false.
bool myCopyFile(const std::string& src, const std::string& dst);
bool myDeleteFile(const std::string& path);
bool myMoveFile(const std::string& src, const std::string& dst);
// Up to 3 tries, 100 ms apart.
bool myDeleteFolder(const std::string& path);
// Up to 100 tries, 100 ms apart; true when src is gone.
bool myMoveFolder(const std::string& src, const std::string& dst);
// Makes every file and folder of the tree writable again; errors ignored.
void clearAttributesTree(const std::string& folder);

// The folder of the flow window's icon copy ("" until a copy).
void setIconCopyFolder(const std::string& folder);
std::string getIconCopyFolder();

std::string replaceBackslash(const std::string& text, const std::string& replacement);
std::string replaceWithBackslash(const std::string& text, char character);
// Fields between commas into items[1..count]; items[0] is unused.
void splitCsvLine(int& count, std::vector<std::string>& items, const std::string& line);
std::string appendCsvItem(bool notFirst, const std::string& list, const std::string& item);
// An S expression for a computed column.
std::string toSColumnFormula(const std::string& formula, const std::string& vectorName);

// The data input/output notice window.
void createSplashMsg();
void showSplashMsg();
void hideSplashMsg();
void unloadSplashMsg();

// Both flags false without a node; otherwise each becomes false when the
// node's names equal the given ones in order.
void compareNodeIONames(qelNode* node, bool& inputsDiffer, bool& outputsDiffer,
                        const std::vector<std::string>& inNames,
                        const std::vector<std::string>& outNames);
// The comparison itself, over name lists.
bool namesDiffer(const std::vector<std::string>& have, const std::vector<std::string>& want);
// 0 and the last-modified time as "m/d/yyyy hh:mm:ss"; 1 when missing.
int getFileModifiedTime(const std::string& path, std::string& upTime);
// True when the data file changed since the node last saw it (the node then
// keeps the new time).
bool checkDataFileUpdated(const std::string& path, qelNode* node, PrjFlow* flow);

}  // namespace initGS
