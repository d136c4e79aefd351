#pragma once
// The workbench's CPT-update node ("ベイジアンネットCPT更新", ProgID
// "CVModule.clsKBXIUpdateCPT"): a network model and a data table in; the
// model's tables re-estimated from complete data, or by the EM algorithm
// from data with missing values, kept as the updated model, whose summary
// ("result") and tables ("cpt") come out; or the editor opened on the
// updated model with structural edits locked.
#include <exception>
#include <string>

#include "netmodule/nodes/EditorNodeObject.h"

namespace netnodes {

inline constexpr const char* kUpdateCptProgId = "CVModule.clsKBXIUpdateCPT";

class clsKBXIUpdateCPT : public EditorNodeObject {
 public:
  clsKBXIUpdateCPT();
  ~clsKBXIUpdateCPT() override;

  // inputFiles: the model and the table; outputFiles: "result" and "cpt".
  // Failures are printed to the message window (an unreadable property
  // file silently); false then.
  bool loadObject(const std::string& propertyFile, const automation::Variant& inputFiles,
                  const automation::Variant& outputFiles, const std::string& infoFile);
  // Runs the step of the start type and writes the output tables from the
  // updated model; errors give false without a message.
  bool Run() override;
  // The CPT-update dialog, then the info file rewritten and Run.
  void Show() override;

  // The start type of the node info file (eStartType): the first entry's
  // value up to the first ",": "edit" 0, "learning" 1, "cpt update" 2,
  // "em algorithm" 4; anything else, or a file that cannot be read, 2.
  static int32_t readUpdateMode(const std::string& infoFile);

  int32_t startType() const { return startType_; }
  const std::string& modelPath() const { return paths_.model; }
  const std::string& updatedModelPath() const { return paths_.updatedModel; }

 private:
  std::string resultFile() const override { return paths_.result; }
  // The two update steps; true when the update succeeded.
  bool updateFromCompleteData();
  bool updateByEm();
  // The table discretised by the model's ranges (".transe.qdt") and given
  // every node's column (".revise.csv"); false when a routine showed its
  // failure.
  bool prepareTable(const std::string& transe, const std::string& revise);

  struct Paths {
    std::string model, table, tableCsv;
    std::string result, resultCsv, cpt, cptCsv, updatedModel;
  } paths_;
  std::string infoFile_, propertyFile_;
  int32_t startType_ = 2;
  std::exception_ptr runError_;
};

automation::ObjectPtr newKBXIUpdateCPTObject();

}  // namespace netnodes
