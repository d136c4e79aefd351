#pragma once
// What the workbench node objects and the module's windows share: tables
// converted and discretised through scripts run by the script runner
// kbxScript, the workbench's property file and node info files, checks of a
// network against a table and of its probability tables, and CSV exports of
// a network.
//
// Scripts and CSV files are UTF-8 text with CR LF line ends; paths keep "/".
// Script texts have no escapes, so a path, node, column or state name that
// holds a double quote, CR or LF, or a bound that is not a number, is refused
// before a script is written: application error 3 "<name>には使用できない文字が
// 含まれています".  The CSV writers refuse names holding "," or a line end
// the same way.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "netmodule/toolbox/NodeGlobals.h"

namespace cvapi {
class CNetwork;
class CNode;
class CNodeCollection;
}  // namespace cvapi

namespace cvmodule::modKBXUtil {

// ---- the script runner and table scripts

// Runs "<systemCmd>/kbxScript <systemUserRoot> <script> <max_work_memory>"
// (an argument list, no shell) in the command folder and waits for its end.
// The runner's exit code, or -1 when it could not be started.
int32_t runKbxScript(const NodeSystemInfo& record, const std::string& script);
// runKbxScript for a script that writes `target`: fails (application error
// 3) when the runner cannot start, exits non-zero or leaves no target, with
// the lines of the script's answer file joined, else the runner's failure
// (platform::process::failureText) or its missing result.
// The caller deletes the target before writing the script.
void runScriptFor(const NodeSystemInfo& record, const std::string& script, const std::string& target);

// "a = read_file(source); dump_to_file(a, target);" through the runner.
// Returns 0; a failed run is the application error of runScriptFor.
int32_t convertTableFile(const NodeSystemInfo& record, const std::string& source, const std::string& target);
// As convertTableFile with a column spec ("2,str,str"); target becomes the
// path without its extension plus ".qdt" first.
int32_t convertCsvToQdt(const NodeSystemInfo& record, const std::string& source, const std::string& spec,
                        std::string& target);
// The table's column names and kinds ("カテゴリ" for text, "数値" else),
// appended to names and kinds; false on any failure, without a message.
bool getColumnKinds(const std::string& data, const NodeSystemInfo& record, std::vector<std::string>& names,
                    std::vector<std::string>& kinds);
// Writes the table with every node of the network as a column, the missing
// ones filled with "NULL".  A network without nodes does nothing.  A failure
// is shown (modCVError::showErrInfo) and gives false.
bool addMissingColumns(const std::string& data, cvapi::CNetwork& network, const NodeSystemInfo& record,
                       const std::string& output);
// The node names in network order, each in double quotes, joined by ",".
std::string quotedNodeNames(cvapi::CNetwork& network);
// The first line of the file split at the separator; errors go to the caller.
std::vector<std::string> readCsvHeader(const std::string& path, const std::string& separator);

// Refuses (application error 3) a name no script text can hold: one holding
// a line end.
void checkScriptName(const std::string& name);
// Refuses a name holding ",", CR or LF.
void checkCsvName(const std::string& name);

// ---- numbers

// The module's text of a double for people to read (the windows' fields and
// reports): at most 15 significant digits, no trailing zeros, the exponent
// form ("1E-05", "1E+15") below 1e-4 and from 1e15.  Files and attributes a
// program reads back take platform::realText instead.
std::string numberText(double value);

// ---- property and info files

// Reads the 16-line property file (values on the even lines, taken by
// position) into the record and the module-wide system paths.  False, with
// nothing changed, for a missing file, fewer than 16 lines or a line 14 that
// is not a whole number.
bool readNodePropertyFile(const std::string& path, NodeSystemInfo& record);
// Writes the header of an info file opened for output through g_infoReader:
// "##<caption>", "function=<progId>", "key=1", "icon_name=<caption>",
// "memo=<caption>" and, for a non-empty kind, "StartType=<kind>".  An error
// is shown in a message box.
void writeInfoHeader(const std::string& kind, const std::string& progId, const std::string& caption,
                     int16_t fileNo);
// True when line 2 of the info file is the "function=" line of the current
// class for kind ("learning" or "inference").  An add-on line of another
// class raises application error 3; a missing or unreadable file throws.
bool checkInfoFileVersion(const std::string& kind, const std::string& infoFile);
// When "<model without extension>.ifomod" exists it replaces the model.
void replaceByIfoMod(const std::string& modelPath);
// For each key, the text between the first and second separator of the
// file's last line whose first piece is that key; others keep their value.
void readInfoValues(const std::string& infoFile, const std::vector<std::string>& keys,
                    std::vector<std::string>& values, const std::string& separator);
// "description", "size", "position" and "discrete" (case matters).
bool isReservedNodeAttr(const std::string& key);

// ---- range tables and discretisation

// Per node in network order: its interval attributes when it has an
// attribute "001" (kind "0"), else its states (kind "1", bound "-1").  An
// engine error is shown and the rows built so far are returned.
RangeTable getNodeRanges(cvapi::CNetwork& network);
// Writes the table with each node column turned into its state labels
// (numeric columns binned by the range rows, category columns copied).  An
// empty range table copies the data file.  A failure is shown and gives
// false; the caller stops on it.
bool discretizeTable(const std::string& dataFile, const std::string& outFile, const NodeSystemInfo& sysInfo,
                     const RangeTable& rangeTable);

// ---- network checks

// Every node column the table has must be of the node's kind.  On false the
// reason is the module's last application error.
bool checkInputColumns(const std::string& tableFile, const std::string& modelFile, const NodeSystemInfo& sysInfo);
// Asks whether the listed nodes' tables may be normalised; the text holds
// one name per line.  Installed by the module's window library.
using NormalizeQuestion = std::function<bool(const std::string& nodeList)>;
void setNormalizeQuestion(NormalizeQuestion question);
// Finds the nodes with a CPT column summing below 1 - 1e-9; when ask is
// true asks (no question installed: declined), then normalises them and
// saves the network to saveFile when it is not empty.  False when declined
// or on an error (kept as the last error).
bool checkCPTNormalized(cvapi::CNetwork& network, const std::string& saveFile, bool ask);
// A row of a probability table (one parent configuration, counted from 1)
// whose cells do not sum to 1 within the network file reader's tolerance.
struct UnevenRow {
  std::shared_ptr<cvapi::CNode> node;
  int32_t row = 0;
  double sum = 0.0;
};
// The first uneven row of each node's table, in network order: a network
// saved with one cannot be opened again.  Rows holding an unset cell are
// left alone, as the reader leaves them.
std::vector<UnevenRow> findUnevenRows(cvapi::CNetwork& network);

// ---- CSV exports and the values of the summary

// Every CPT as lines "node,state,parents,parent states,probability", each
// number the shortest text that reads back as the same double.  Errors are
// shown; false then.
bool writeCPTCsv(const std::string& csvFile, cvapi::CNetwork& network);
// The two-column summary of the network.  Errors are shown; false then.
bool writeSummaryCsv(const std::string& csvFile, cvapi::CNetwork& network);
// The criterion named by the node's first CPT attribute "info_<name>", else
// the network attribute "info_type".  A null node becomes the first node.
std::string getInfoCriterion(cvapi::CNetwork& network, std::shared_ptr<cvapi::CNode>& node);
// The same for the commands, which hold the network and node by pointer.
std::string getInfoCriterion(const std::shared_ptr<cvapi::CNetwork>& network,
                             const std::shared_ptr<cvapi::CNode>& node = nullptr);
// The value of the node's first "info_" CPT attribute; none is a type error.
double getCPTInfoValue(cvapi::CNode& node);
// The same value without raising: none when the node carries no criterion
// value or its text is no number.
std::optional<double> findCPTInfoValue(cvapi::CNode& node);
int32_t countLinks(cvapi::CNetwork& network);
// The sum of the nodes' criterion values; -99999 after an error (shown).
double getModelQuality(cvapi::CNetwork& network);
// The product of the parents' state counts; 0 for no parents.
int32_t countParentConfigs(cvapi::CNodeCollection& parents);
// The product of the state counts of the parents after `parent`.
int32_t getParentStride(cvapi::CNodeCollection& parents, const cvapi::CNode& parent);

}  // namespace cvmodule::modKBXUtil
