#pragma once
// The result nodes of the optimisation servers (result display, results to
// a spreadsheet): any number of inputs, no output, no info file of their
// own.  Their objects keep the input files and a name for each, derived from
// the file name; `run` is the server's own.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/FrameworkStart.h"

namespace zelto {

// The input name of a file: its name's text after the first part and dot,
// less the last extension ("qelNode5.status.qdt" -> "status", "abc.csv" ->
// "csv", no dot -> "").
std::string inputNameOf(const std::string& path);
// The names of the inputs in order, a repeated name (exact comparison)
// becoming "<name>(k)" with k counting 2, 3, ... across its retries.
std::vector<std::string> uniqueInputNames(const std::vector<std::string>& paths);

class ZeltoResultNode : public FrameworkStart {
 public:
  const std::vector<std::string>& inputFiles() const { return inputFiles_; }
  const std::vector<std::string>& inputNames() const { return inputNames_; }

  // The property file by key: false when it is missing.  A value that does
  // not convert ends the reading; what was read stays.  The temp folder and
  // its "Zelto" work folder are created; the user root is not.
  static bool readPropertyFile(const std::string& path);

 protected:
  // program: "ZeltoDisplay" or "ZeltoExcel"; helpContext: getHelpInfo's topic.
  ZeltoResultNode(std::string program, int32_t helpContext);

  virtual bool run() = 0;
  // The member that ends the server (disconnection).
  virtual void disconnect() = 0;

  // True when a node-run server was handed over; else its message box
  // ("<program>.exe の dllRunNode が Nothing になっています。") and false.
  bool nodeRunServerOrMessage() const;

  std::vector<std::string> inputFiles_;
  std::vector<std::string> inputNames_;

 private:
  bool loadObject(const std::string& propertyFile, int32_t nInput, const automation::Variant& inputFile);

  std::string program_;
};

}  // namespace zelto
