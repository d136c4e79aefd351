#pragma once
// The data nodes of the optimisation servers (CSV data, model data): no
// inputs, one output "data" made from the node's body file by `run`.  Their
// info file is two lines: the body file's path and the date stamp.
#include <string>

#include "nodeservers/zelto/ZeltoStart.h"

namespace zelto {

class ZeltoDataNode : public ZeltoStart {
 public:
  // "<info folder>/<stem>.data.<ext>" after a loadObject with one output.
  const std::string& outputPath() const { return outputPath_; }

 protected:
  // outputExt: the output file's extension; outputFormat: the data kind
  // declared to children.
  ZeltoDataNode(Names names, std::string outputExt, std::string outputFormat);

  // Makes the output file from the body file; true when that step succeeded.
  virtual bool makeOutput(const std::string& bodyPath, const std::string& outputPath) = 0;

  bool loadObject(const std::string& propertyFile, int32_t nInput, const automation::Variant& inputFile,
                  int32_t nOutput, const std::string& iFile) override;
  // Removes the old output first, so a failed step never leaves the last
  // run's file behind as this run's result.
  bool run() override;
  bool mnuEdit(const std::string& propertyFile, const std::string& infoFilePath) override;

 private:
  std::string outputExt_;
  std::string outputFormat_;
  std::string outputPath_;
};

}  // namespace zelto
