#pragma once
// A node's results written where the user asks: data-sheet files, text or
// CSV files, database tables, the decision-tree rule file and the data-model
// file.  A node with several outputs writes one file (or table) per output,
// named after the output; a data-folder node one per element.
#include <cstdint>
#include <functional>
#include <string>

class qelNode;

namespace execution::resultSave {

// Database kinds of saveResultToDB.
inline constexpr int16_t kDbAccess = 39;
inline constexpr int16_t kDbOdbc = 51;
inline constexpr int16_t kDbDb2 = 68;

// The target of output `output` (1-based) of `outputs` when the user chose
// `chosen`: the chosen name for one output, else the name less its last four
// characters, ".", the output name and ".qdt" (binary) or ".txt"/".csv"
// (text: ".txt" only when the chosen name ends exactly so).
std::string outputFileName(const std::string& chosen, int outputs, const std::string& outputName, bool binary);
// The folder and element file of a data-folder node's save: the chosen name
// less its last four characters, and "elm<n>" with those four characters.
std::string folderOfElements(const std::string& chosen);
std::string elementFileName(const std::string& chosen, int n);

// Every output as a data-sheet file.  A module saves its output node's
// results.  With confirm, an existing target is replaced only when the user
// says Yes; No skips that output.  False when the node has no outputs, a
// result file is missing or a file was not written (told in the message
// window with the file and why; an old file is kept as it was).
bool saveResultToBinary(qelNode& node, const std::string& file, bool confirm);
// Every output as text: a result that already is a text file is copied as
// it is; the others are written with the separator, precision, quoting and
// header line given (a data-folder node always with the header).  False when
// the node has no outputs or a result (or folder element) was not written.
bool saveResultToText(qelNode& node, const std::string& file, bool confirm, const std::string& separator,
                      const std::string& precision, int16_t quote, bool header);
// The same two, a file the disk refused given back in `refused` (the file
// and why, nothing of it left) instead of told; the two above tell it in the
// message window.
bool writeResultToBinary(qelNode& node, const std::string& file, bool confirm, std::string& refused);
bool writeResultToText(qelNode& node, const std::string& file, bool confirm, const std::string& separator,
                       const std::string& precision, int16_t quote, bool header, std::string& refused);
// Every output into a new table of the database: the given table for one
// output, "<table>.<output>" for several, "<table>.<n>" for folder element
// n.  Access files are refused with a message.  False when a result file is
// missing or a write failed: a write the database refused, or a result table
// the disk refused to write first, is left untold in `refused` (when given;
// else printed), by the data source and table the user chose and the
// reason in one line.
bool saveResultToDB(qelNode& node, int16_t kind, const std::string& source, const std::string& user,
                    const std::string& password, const std::string& table, std::string* refused = nullptr);
// One data-sheet file into a new table through the script engine's
// write_table_to_db; true when the engine run succeeded.  A failed run's
// reason goes to `refused` as above.
bool exportResultToDb(int16_t kind, const std::string& qdtPath, const std::string& source, const std::string& user,
                      const std::string& password, const std::string& table, std::string* refused = nullptr);
// "データソース「<source>」のテーブル「<table>」に書き込めません(<reason>)" of
// the engine's answer to write_table_to_db: the driver's reason in one line
// (without the engine's, the step's and the driver manager's prefixes); a
// data source the driver manager cannot find is named as such.
std::string databaseRefusalText(const std::string& source, const std::string& table, const std::string& answer);
// The data source and table in the user's words.
std::string databaseTableName(const std::string& source, const std::string& table);
// The rule file beside the first result, copied to the name (".rul" added
// when missing).
bool saveDecisionRuleToText(qelNode& node, const std::string& file);
// The node's model as a data-model file.
bool dumpToQModelFile(qelNode& node, const std::string& file);

// Services of the windows.
struct Services {
  // The replacement of "." in column names of a database export (the input
  // box); not connected: "" (which becomes a blank).
  std::function<std::string(const std::string& prompt, const std::string& title)> askDotReplacement;
};
Services& services();

}  // namespace execution::resultSave
