#pragma once
// The files of the workbench node an editor was opened for: its input table
// (turned into CSV on first use) and its two output tables, the network
// summary and all CPTs, written from the network the user keeps.  The
// tables are binary data-sheet files (".qdt") made from CSV files through
// the script runner.
#include <memory>
#include <string>

namespace cvapi {
class CNetwork;
}

namespace cvmodule {

// The CSV twin of a table path: a ".qdt" extension (any letter case) becomes
// ".csv"; a path with another extension gets ".csv" appended.  Folders that
// hold "qdt" in their names stay as they are.
std::string outputCsvPath(const std::string& qdtPath);

class NodeOutputs {
 public:
  // The summary output table and, beside it, its intermediate CSV.
  void setOutFile(const std::string& path);
  const std::string& outFile() const { return outFile_; }
  const std::string& outCsvFile() const { return outCsv_; }
  // The same for the CPT output table.
  void setCptFile(const std::string& path);
  const std::string& cptFile() const { return cptFile_; }
  const std::string& cptCsvFile() const { return cptCsv_; }
  void setInputQDTFile(const std::string& path) { inputQDTFile_ = path; }
  const std::string& inputQDTFile() const { return inputQDTFile_; }
  void setPropertyfile(const std::string& path) { propertyfile_ = path; }
  const std::string& propertyfile() const { return propertyfile_; }

  // The input table as CSV ("<input without extension>.csv"), converted on
  // the first call that finds the input and a readable property file; ""
  // (and no conversion) while either is missing.  A failed conversion is the
  // script runner's application error.
  std::string InputCSVFile();

  // Reads the property file into the node's record; when that fails (the
  // editor was not opened for a node) or there is no network, nothing is
  // written.  Otherwise the summary and CPT tables are written from the
  // network; a CSV export that fails is shown by its writer and skips its
  // conversion; a failed conversion is the runner's application error.
  void writeNodeOutputs(const std::shared_ptr<cvapi::CNetwork>& network);

 private:
  std::string outFile_, outCsv_;
  std::string cptFile_, cptCsv_;
  std::string inputQDTFile_;
  std::string propertyfile_;
  std::string inputCsv_;  // the converted input, "" until converted
};

}  // namespace cvmodule
