#pragma once
// ZeltoSbm.clsStart: the optimisation-model node.  Its body is a Sabrel model
// file; `run` hands the model and the parents' data files to the model form,
// which compiles and runs it, and turns the load module's results into the
// node's outputs ("<stem>.<name>.qdt" for a table, ".nxt" for a text) and
// keeps the solution text in the info file; the load module's raw files
// stay in the work folder under their own names, and nothing of the run
// goes beside the model but its load module.  `saveResult` saves all
// results under a prefix.
//
// Info file: the model path, the date stamp, the output count of the last
// run, then optionally the solution block between "begin of solfile.sol"
// and "end of solfile.sol".
#include <string>
#include <vector>

#include "nodeservers/zelto/ZeltoStart.h"

namespace ZeltoSbm {

inline constexpr const char* kProgId = "ZeltoSbm.clsStart";

class clsStart : public zelto::ZeltoStart {
 public:
  clsStart();
  // The interface in slot order.
  static const std::vector<std::string>& memberTable();

  const std::vector<std::string>& outputNames() const { return outputNames_; }

 protected:
  bool readInfoFile(const std::string& path, zelto::InfoFile& info, const std::string& solutionCopy) override;
  bool writeInfoFile(const std::string& path, const zelto::InfoFile& info, const std::string& solutionSource) override;
  // The node's info file modified last ("<stem>.*.ifo"), else path.
  std::string findInfoFiles(const std::string& path) override;
  bool keepsSolutionBlock() const override { return true; }

  bool loadObject(const std::string& propertyFile, int32_t nInput, const automation::Variant& inputFile,
                  int32_t nOutput, const std::string& iFile) override;
  bool run() override;
  bool importProject(const std::string& propertyFile, const std::string& infoFilePath,
                     const std::string& projectPath, const std::string& captionName,
                     const automation::ObjectPtr& dllRunNodeObj) override;

 private:
  void takeResult(const std::string& result, const std::string& target, bool raw);
  bool saveResult(const std::string& extName, const std::string& infofile, const std::string& propertyFile,
                  const automation::ObjectPtr& dllRunNodeObj);
  // target: "<folder>/<title>"; each result becomes "<folder>/<base of title>.<name>.<ext>".
  bool copyQdtResults(const std::string& target, const std::string& infoPath);
  bool writeTextResults(const std::string& target, const std::string& infoPath);
  bool qdtFileToText(const std::string& qdtPath, const std::string& textPath);

  std::string nodePrefix_;
  std::vector<std::string> inputNames_{"dummyInput"};
  std::vector<std::string> inputFiles_;
  std::vector<std::string> outputNames_{"dummyOutput"};
};

}  // namespace ZeltoSbm
