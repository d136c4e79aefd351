#pragma once
// Reporting of a node: its marker file "qelNode<key>.for<extension>" beside
// its info file (the extension is the reporting object's iconfileextension,
// read at start-up; blank means reporting is off), the list of its results,
// graph pictures and inputs, and the hand-over of that list to the report
// writer KBXReport.KBXWriterOfFiles.  Failures end silently.
#include <functional>
#include <string>
#include <vector>

class qelNode;
class NodeFlowWindow;

namespace execution::reporting {

inline constexpr const char* kWriterProgId = "KBXReport.KBXWriterOfFiles";
// The row limit handed to the writer for the tables of a report.
inline constexpr const char* kTableRowLimit = "1000";

// One entry of a node's reporting list.
struct ReportingItem {
  std::string kind;  // "Result", "Graph" or "Input"
  std::string name;
  std::string path;
};
using ReportingList = std::vector<ReportingItem>;

// The marker path; "" when reporting is off.
std::string getReportingFilePath(const qelNode& node);
// The marker file exists.
bool getReportingFG(const qelNode& node);
// True makes the marker file when missing, false deletes it; nothing
// without a marker path.
void setReportingFlg(const qelNode& node, bool flag);

// Appends the node's results, its graph pictures (directory order) and its
// inputs (each the bound output of its parent).
void getAllReportingFileList(qelNode& node, ReportingList& list);
// Appends output `outputIndex` of the node: the output's name, followed by
// "." and the caption when withCaption, and where its result really is.
void getAllReportingResultFileListOneItem(qelNode& node, int outputIndex, const std::string& kind, bool withCaption,
                                          ReportingList& list);

// The three texts handed to the writer (graphs, results, inputs): one line
// "<name><delimiter><path>" ended by CR per entry whose path is longer than
// the top-level work folder plus one character; results and inputs relative
// to that folder, graphs in full.  Blanks trimmed at both ends.
struct ReportingTexts {
  std::string graphs, results, inputs;
};
ReportingTexts reportingTexts(const ReportingList& list, const std::string& rootWork, const std::string& delimiter);

// Hands the node's texts and lists to a new report writer (OutputIconOption).
void makeReportingFile(qelNode& node);

struct ReportingHooks {
  // The texts of the memos attached to the node on its flow window.  Not
  // connected: "".
  std::function<std::string(NodeFlowWindow* flow, qelNode& node)> reportingMessage;
};
ReportingHooks& reportingHooks();

}  // namespace execution::reporting
