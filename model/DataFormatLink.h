#pragma once
// The node model's link to the node-run server and its data store, and the
// data-format conversions the results use.
//
// The node-run server object is one process-wide automation object; a
// data-sheet handle is only valid together with the object that made it, so
// replacing the object (setDllRunNode, disconnectDllRunNode) voids every
// handle held.  The node-execution subsystem installs its connection
// sequence, placeholder resolver and dialogs through dataFormatHooks(); an
// entry that is not installed takes the branch written beside it.  The
// conversions to and from S objects go through sObjectConversions(), which
// the node execution fills over its S-PLUS bridge; without it every such
// conversion fails.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/Object.h"

class NodeFlowWindow;

// The text-import dialog, as the results use it.
class DataImportForm {
 public:
  virtual ~DataImportForm() = default;
  // Loads the text file with the import parameter file; false on failure.
  virtual bool loadQdtFile(const std::string& txtPath, const std::string& infoPath) = 0;
  // The same, scanning nRows rows to find the column types.
  virtual bool loadQdtFileCore(const std::string& txtPath, const std::string& infoPath, int32_t nRows) = 0;
  virtual void setNewPathNameAndUnloadMeFlg(const std::string& txtPath, bool unloadMe) = 0;
  // Imports with the current settings; shown or not.
  virtual void run(bool show) = 0;
  virtual void showModal() = 0;
  virtual void pushOKButton() = 0;
  // The handle of the imported data sheet (the run record's first 32-bit
  // argument), 0 when nothing was imported.
  virtual int32_t importedHandle() = 0;
};

struct DataFormatHooks {
  // Creates and sets up the node-run server object (then stored with
  // setDllRunNode).  Not installed: created by the ProgID of the edition.
  std::function<automation::ObjectPtr()> makeDllRunNode;
  // Where a node file really is (placeholders of size 0).  Not installed: the
  // path itself.
  std::function<std::string(const std::string& path, NodeFlowWindow* flow)> resolveDataFilePath;
  // Qdt file to text with a separator (the script writer): "" when written,
  // else why not.  Not installed: the text is not written.
  std::function<std::string(const std::string& qdtPath, const std::string& textPath,
                            const std::string& separator, const std::string& precision, bool dbQt,
                            bool includeHeader)>
      writeQdtToTextByScript;
  // A new text-import dialog.  Not installed: none (the import fails).
  std::function<std::unique_ptr<DataImportForm>()> newDataImportForm;
  // Settings flag: show the import dialog for a text file without import
  // parameters.  Not installed: the settings object's flag (false without
  // one).
  std::function<bool()> dataImportFormShowFlag;
  // Runs a script file through the script engine with no input sheet and
  // one output; outHandle receives the handle.  Not installed: false.
  std::function<bool(const std::string& scriptFile, const std::string& outputVar, const std::string& caption,
                     int32_t& outHandle)>
      runScriptForOneSheet;
};

DataFormatHooks& dataFormatHooks();

// The conversions to and from S objects.  Not installed: S-PLUS is not
// there (type 0, or 4 for a name holding a blank or "="; every conversion
// fails).
struct SObjectConversions {
  std::function<int16_t(const std::string& sObjName)> getSObjectType;
  std::function<bool(const std::string& qdtPath, const std::string& sObjName, NodeFlowWindow* flow)>
      writeQdtFileToSObj;
  std::function<bool(const std::string& path, const std::string& sObjName)> readFileToSObj;
  std::function<bool(const std::string& sObjName, const std::string& qdtPath)> writeSObjToQdtFile;
  std::function<bool(const std::string& sObjName, const std::string& textPath)> writeSObjToTextFile;
};
SObjectConversions& sObjectConversions();

namespace modTransDataFormat {

// The current node-run server object (modDLL::dllRunNode, the one object of
// the program); null before the first connection.
automation::ObjectPtr dllRunNode();
// Replaces the current object (null drops it); handles of the old one void.
void setDllRunNode(automation::ObjectPtr server);
// Makes the server object exist; failures are silent.  The connection
// routines installed in modDLL::routines() (the workbench's) take over both.
void connectDllRunNode();
// Disconnects and drops the server object; errors ignored.
void disconnectDllRunNode();

std::string resolveDataFilePath(const std::string& path, NodeFlowWindow* flow);
// Loads a qdt file (placeholder resolved) into the data store; 0 on failure.
int32_t readQdtFileToDs(const std::string& path, NodeFlowWindow* flow);
bool writeDsToQdtFile(int32_t handle, const std::string& path);
// The same, "" when written, else why not in the user's words, naming the
// file ("<path>に書き込めません(ディスクに空きがありません)"); nothing of a
// refused file is left.  `refusal` (when given) gets the errno of a file
// the disk refused, 0 otherwise.
std::string writeDsToQdtFileFailure(int32_t handle, const std::string& path, int* refusal = nullptr);
// A data sheet of the data store as comma-separated text, reals in the
// number format given: "" the shortest text that reads back as the same
// double (a file a program reads), "%a" C's hexadecimal form, or the printf
// format a user chose for a file to look at ("%.3f").  The print format of
// the system parameters is never taken here: it is for what people see.
bool writeDsToTextFile(int32_t handle, const std::string& path, const std::string& numberFormat);
// The same, "" when written, else why not, naming the file; `refused` (when
// given) tells whether the disk refused the file, of which nothing is left.
std::string writeDsToTextFileFailure(int32_t handle, const std::string& path, const std::string& numberFormat,
                                     bool* refused = nullptr);
// A data sheet of the data store for R's readBin: its title row as the text
// writer writes it into titlePath, its cells column by column in binary
// into columnsPath (kbxdynload::writeSheetColumns).  False, with nothing to
// rely on in either file, when the server cannot write them or R could not
// hold a cell.
bool writeDsToColumnFiles(int32_t handle, const std::string& titlePath, const std::string& columnsPath);
// A qdt file as text: with a separator through the script writer, else
// through the data store's writer; reals in `precision` ("" the shortest
// text that reads back as the same double).  A failure is printed.
bool writeQdtFileToTextFile(const std::string& path, const std::string& textPath, const std::string& precision,
                            NodeFlowWindow* flow, const std::string& separator, bool dbQt, bool includeHeader);
// The same, "" when written, else why not, naming the file (a write the
// disk refused with its reason).
std::string writeQdtFileToTextFileFailure(const std::string& path, const std::string& textPath,
                                          const std::string& precision, NodeFlowWindow* flow,
                                          const std::string& separator, bool dbQt, bool includeHeader);
// Table information of a data sheet (handle != 0) or qdt file (handle 0).
bool getDataSheetInfos(const std::string& path, int32_t handle, std::vector<int16_t>& colTypes, int32_t& nRows,
                       int32_t& nCols, std::vector<std::string>& colNames);
// Frees one data sheet of the data store; false when there is no server or
// the call fails.
bool deleteDataSheet(int32_t handle);
// Builds a qdt file from a comma-separated file with a title row (quoted
// fields read as such); one type letter per column (S text, I integer, R
// real; the last letter stands for the columns after it).  A real cell that
// is no number is missing.
bool copyCsvToQdt(const std::string& qdtPath, const std::string& types, const std::string& csvPath);
// The same from the binary columns R's writeBin wrote (row count, names,
// then the columns: a text column as the count of its distinct texts, those
// NUL-ended, and a 4-byte code a row, 1 for the first; 4-byte integers,
// 8-byte doubles), one type letter per column.
bool copyColumnsToQdt(const std::string& qdtPath, const std::string& types, const std::string& columnsPath);
// Builds a qdt file from a csv file and its ".atr" type list.
bool sasExportCmd(const std::string& qdtPath, const std::string& csvPath, const std::string& objName);

// S objects (through sObjectConversions(); a data sheet passes through a
// temporary qdt file).
int16_t getSObjectType(const std::string& sObjName);
bool writeDsToSObj(int32_t handle, const std::string& sObjName, NodeFlowWindow* flow);
bool writeQdtFileToSObj(const std::string& path, const std::string& sObjName, NodeFlowWindow* flow);
bool readFileToSObj(const std::string& path, const std::string& sObjName);
bool writeSObjToQdtFile(const std::string& sObjName, const std::string& path);
int32_t writeSObjToDs(const std::string& sObjName, NodeFlowWindow* flow);
bool writeSObjToTextFile(const std::string& sObjName, const std::string& path);

}  // namespace modTransDataFormat
