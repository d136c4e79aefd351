#pragma once
// The spreadsheet-link node object "SheetBridge.clsStart": a node whose work
// is done by a workbook.  Its inputs are written into chosen sheets, the
// workbook's macro runs, and chosen sheets come back as the output files.
// All state is the process's (SheetBridgeState.h); the object holds none.
#include <string>

#include "nodeservers/sheetbridge/SheetBridgeNode.h"

namespace sheetbridge {

inline constexpr const char* kProgId = "SheetBridge.clsStart";

class clsStart : public SheetBridgeNode {
 public:
  clsStart();

  bool loadObject(const std::string& propertyFile, int32_t nInput, automation::Variant& inputFile,
                  automation::Variant& inputDsp, int32_t nOutput, automation::Variant& outputFile,
                  automation::Variant& outputDsp, const std::string& ifoFile) override;
  bool run() override;
  void show() override;
  bool getResult(automation::Variant& dsp) override;
  bool makeRunButton(const std::string& iconName, const std::string& excelPath, const std::string& sysCmd,
                     const automation::Variant& nInput, const automation::Variant& iconNameList,
                     const std::string& bchFile, const automation::Variant& keyNo);
  bool exportNode(const std::string& ifoFile, const std::string& prjPath);
  bool importNode(const std::string& propertyFile, const std::string& ifoFile);
  void dispProperty(const std::string& ifoFile, const automation::ObjectPtr& msgWin);
  void mnuEdit(const std::string& propertyFile, const std::string& ifoFile);

 private:
  bool runBody();
  void printMessage(const std::string& text);
};

}  // namespace sheetbridge
