#pragma once
// The protocol every node dialog follows: the table information of its input,
// the check of a saved parameter file, the "##" parameter-file frame, the
// call record of a library run and the cancel record.  Plain C++: the dialog
// windows (NodeForm.h) and the tests use the same routines.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "execution/NodeDialogInterface.h"

struct DllCallRec;
class NodeIOData;
class clsInfoReader;
class qelNode;

namespace nodedlg {

// Type codes of input columns.
inline constexpr int16_t kTypeString = 1;
inline constexpr int16_t kTypeInteger = 2;
inline constexpr int16_t kTypeReal = 3;

// What a dialog knows of its input table between loadObject and run.
struct TableInfo {
  std::string qdtPath;  // the input data-sheet file
  int32_t handle = 0;   // data-store handle, 0 = not in memory
  int32_t nRows = 0;
  int32_t nCols = 0;
  std::vector<std::string> names;  // in table order
  std::vector<int16_t> types;      // 1 string, 2 integer, 3 real
};

// The state every node dialog keeps between loadObject and run.
struct DialogState {
  bool parflg = false;  // parameter-only mode
  NodeIOData* inputData = nullptr;
  TableInfo table;
  std::string infoPath;  // the node's parameter file (tName)
  bool started = false;  // a library run was started; read when the window is closed
};

// The input's table information through the node-run server (by handle, else
// by its qdt file); false on failure.
bool readTableInfo(NodeIOData* data, TableInfo& table);
// For dialogs that need the input sheet in memory: without a handle (and
// outside parameter-only mode) the input is loaded into the data store; false
// when that gives no handle.
bool loadInputSheet(DialogState& state);
// True when the parameter file exists and fits the input's columns; a file
// that does not fit is deleted, and the message window says so in one line.
bool savedFileFits(const std::string& infoPath, const TableInfo& table);
// Restores from a saved parameter file: a "##" file is read into the shared
// info-file reader and handed to fromInfo, any other file to fromPositional.
void restoreSavedFile(const std::string& path, const std::function<void(const clsInfoReader&)>& fromInfo,
                      const std::function<void(const std::string&)>& fromPositional);
// The type code of the first input column of that name; 0 when none.
int16_t typeCodeOf(const TableInfo& table, const std::string& name);
// "name,code,name,code" for the given columns.
std::string columnList(const TableInfo& table, const std::vector<std::string>& names);

// Fills the global call record for a run on the input handle: the three
// counts 3, the arrays 0..3 zero-filled, lngArgs(0) = handle, strArg1 = the
// parameter file, strArg2 = "".
void fillCallRecord(DllCallRec& rec, int32_t handle, const std::string& paramPath);
// Library in the command folder: folder + separator + file.
std::string commandLibrary(const std::string& file, char separator = '/');

// The cancel record of a dialog closed without a run: "<caption>,2" in the
// run-result file (errors ignored).
void writeCancel(const std::string& caption, const std::string& infoPath);

// Values for the "##" frame.
std::string joinComma(const std::vector<std::string>& items);
int32_t workMemoryMB();

// Writes one "##" parameter file: the "##<method>" line and the node's four
// header lines on open, name=value lines, the file closed on destruction.
// Throws std::runtime_error when the file cannot be made.
class ParameterFileWriter {
 public:
  ParameterFileWriter(const std::string& path, const std::string& firstLine, const qelNode* node);
  ~ParameterFileWriter();
  ParameterFileWriter(const ParameterFileWriter&) = delete;
  ParameterFileWriter& operator=(const ParameterFileWriter&) = delete;
  void line(const std::string& name, const std::string& value);
  // "name=" and the text's lines between "$$$start" and "$$$end" (the text's
  // own line breaks, CR LF or LF, kept as lines).
  void block(const std::string& name, const std::string& text);
  void inputQdtFile(const TableInfo& table) { line("input_qdt_file", table.qdtPath); }
  void maxMemory() { line("max_memory", std::to_string(workMemoryMB())); }
  void close();

 private:
  int16_t fn_ = 0;
};

// Reads the lines of a file in order (CR LF or LF); every read past the end
// fails.  The older positional parameter files are read through it.
class LineCursor {
 public:
  explicit LineCursor(const std::string& path);
  std::optional<std::string> next();
  bool atEnd() const { return pos_ >= lines_.size(); }
  // A count line and that many lines; the lines are handed back.
  std::optional<std::vector<std::string>> countedBlock();
  // A line holding a whole number.
  std::optional<int32_t> count();

 private:
  std::vector<std::string> lines_;
  size_t pos_ = 0;
};

// Names that a comma-joined parameter entry would split cannot be written:
// the message for the first name holding a comma, "" when none does.
std::string commaNameMessage(const std::vector<std::string>& names);

// The four opening lines of a script parameter list: the list mark,
// "function=", "SeqNo=" and "Icon_Name=" of the node.
void printScriptListHeader(int16_t fn, const std::string& function, const qelNode* nd);

// Spin buttons: a 32-bit integer text steps by one; any other text is
// stepped as a decimal digit string.
std::string stepNumberText(const std::string& text, int delta);

// Integer test of the dialogs: numeric and convertible to a 32-bit integer.
bool isLongString(const std::string& text);
// The 32-bit integer a numeric text converts to (halves to even); 0 when it
// does not convert.
int32_t toLong(const std::string& text);
// The text without blanks and tabs at either end.
std::string trimmed(const std::string& text);
// The number as the dialogs print a real: shortest form, no trailing zeros.
std::string formatReal(double value);

}  // namespace nodedlg
