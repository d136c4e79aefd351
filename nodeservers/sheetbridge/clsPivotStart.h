#pragma once
// The pivot-table node object "SheetBridge.clsPivotStart": one input table,
// summarised by key columns and handed to a workbook as a pivot table.  The
// work is done by the parameter form (its check and run); the object binds
// the node, shows the form or runs, and reports the outcome.
#include <functional>
#include <memory>
#include <string>

#include "nodeservers/sheetbridge/SheetBridgeNode.h"

namespace sheetbridge {

inline constexpr const char* kPivotProgId = "SheetBridge.clsPivotStart";

// The parameter form as the node object uses it; the window library makes it.
class PivotForm {
 public:
  virtual ~PivotForm() = default;
  virtual void setCaption(const std::string& caption) = 0;
  // Fills the form from the input's columns and the info file.
  virtual bool loadObject() = 0;
  virtual bool errCheck() = 0;
  virtual bool run() = 0;
  // Shown modally, always on top; returns when it closes.
  virtual void showModal() = 0;
  // Whether the run its OK button made (in the last showModal) made the
  // pivot; false when it was closed otherwise.
  virtual bool okRunSucceeded() const = 0;
  virtual void unload() = 0;
};

// Makes a form; a new form fills itself once (its load).  Installed by the
// window library.
inline std::function<std::shared_ptr<PivotForm>()> makePivotForm;
// The program's one parameter form (null until needed and after it was
// dropped) and the cancel flag its Cancel button sets for the program's life.
inline std::shared_ptr<PivotForm> pivotForm;
inline bool pivotCancelled = false;
// The form, made when there is none (null without a window library).
PivotForm* ensurePivotForm();

class clsPivotStart : public SheetBridgeNode {
 public:
  clsPivotStart();

  bool loadObject(const std::string& propertyFile, int32_t nInput, automation::Variant& inputFile,
                  automation::Variant& inputDsp, int32_t nOutput, automation::Variant& outputFile,
                  automation::Variant& outputDsp, const std::string& ifoFile) override;
  bool run() override;
  void show() override;
  bool getResult(automation::Variant& dsp) override;
  void startApp();
  void endApp();

  bool runIsSucc = false;
};

}  // namespace sheetbridge
