#pragma once
// The workbench's network construction node ("ベイジアンネット構築", ProgID
// "CVModule.clsKBXILearning"): learns a network from the input table, or
// builds one from the columns the user picks, keeps it as the node's model
// file and yields its summary ("result") and its probability tables ("cpt"),
// written by the node itself or by the editor it opens on the network.
#include <memory>
#include <string>
#include <vector>

#include "netmodule/nodes/LearningDialog.h"
#include "netmodule/nodes/LearningModel.h"
#include "netmodule/nodes/EditorNodeObject.h"

namespace cvapi {
class CParamLearning;
}

namespace netnodes {

inline constexpr const char* kLearningProgId = "CVModule.clsKBXILearning";

// The operations of eStartType.
enum eStartType : int32_t {
  eStartTypeEdit = 0,
  eStartTypeLearning = 1,
  eStartTypeCPTUpdate = 2,
  eStartTypeEditNew = 3,
  eStartTypeEM = 4,
};

class clsKBXILearning : public EditorNodeObject {
 public:
  clsKBXILearning();
  ~clsKBXILearning() override;

  // At most one input table; outputFiles: "result" and "cpt".  Failures
  // are shown (an unreadable property file silently); false then.
  bool loadObject(const std::string& propertyfile, int32_t nInput, const automation::Variant& inputFile,
                  const automation::Variant& outputFile, const std::string& ifoFile);
  bool Run() override;
  // Errors reach the caller.
  void Show() override;

  const std::string& modelFile() const { return modelFile_; }
  int32_t startType() const { return startType_; }

 private:
  std::string resultFile() const override { return resultFile_; }
  // The parameters of the info file (current or older form); without the
  // file, when allowed, those of the module's settings file.
  std::shared_ptr<cvapi::CParamLearning> readSettings(bool settingsWithoutFile);
  void startEditor();
  // Writes the two output tables from the model file; false when it is
  // missing.
  bool writeOutputs();

  std::string inputFile_, inputCsv_;
  std::string resultFile_, resultCsv_, cptFile_, cptCsv_, modelFile_;
  std::string ifoFile_, propertyFile_;
  std::string dataCaption_;  // the input's node caption, from setInputCaptionName
  int32_t startType_ = eStartTypeEdit;
  bool showEditor_ = false;
  std::unique_ptr<LearningDialog> learningDialog_;
  LearningSelection selection_;
  std::vector<std::string> inputColumns_, inputColumnKinds_;
};

automation::ObjectPtr newKBXILearningObject();

}  // namespace netnodes
