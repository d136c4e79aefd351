#pragma once
// What the two node classes of SheetBridge share: the members whose
// behaviour is the same in both (disconnection, the running flag, the
// message window and info-file object, help and icons, formats, the empty
// context menu, the batch flag) and the registration of the members each
// class implements itself.  Each class then drops what its interface lacks.
#include <string>

#include "framework/FrameworkStart.h"

namespace sheetbridge {

class SheetBridgeNode : public FrameworkStart {
 public:
  virtual bool loadObject(const std::string& propertyFile, int32_t nInput, automation::Variant& inputFile,
                          automation::Variant& inputDsp, int32_t nOutput, automation::Variant& outputFile,
                          automation::Variant& outputDsp, const std::string& ifoFile) = 0;
  virtual bool run() = 0;
  virtual void show() = 0;
  virtual bool getResult(automation::Variant& dsp) = 0;

 protected:
  SheetBridgeNode();
  // Releases the spreadsheet objects.
  ~SheetBridgeNode() override;
};

}  // namespace sheetbridge
