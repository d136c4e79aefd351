#pragma once
// The structure-learning dialog as the learning node object sees it. The
// node lives in the module's core library; the dialog is a window, so the GUI
// library registers a factory and the node creates the dialog through it
// (tests register a scripted one).
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cvapi {
class CParamLearning;
}

namespace netnodes {

// One selected column: its name and its discretisation count as text, or
// "カテゴリ" for a categorical column.
using NodeDivision = std::pair<std::string, std::string>;

class LearningDialog {
 public:
  virtual ~LearningDialog() = default;

  virtual std::string DividMethod() const = 0;
  virtual void setDividMethod(const std::string& method) = 0;
  // Prepares the dialog: the data file, the workbench's node property file,
  // the pairs to start from (empty for a new node) and the parameter object
  // to edit (null: a new one with the engine's defaults).
  virtual void Init(const std::string& dataFile, const std::string& propertyFile,
                    const std::vector<NodeDivision>& divisions,
                    std::shared_ptr<cvapi::CParamLearning> params) = 0;
  // Puts the window on the topmost band and shows it modally; returns when
  // it closes.
  virtual void showModal() = 0;

  virtual bool OnOK() const = 0;
  virtual int startType() const = 0;
  virtual std::vector<NodeDivision> getSelNodesDivids() const = 0;
  virtual std::vector<std::string> getSelNodes() const = 0;
  virtual std::shared_ptr<cvapi::CParamLearning> LearningParam() const = 0;
};

using LearningDialogFactory = std::function<std::unique_ptr<LearningDialog>()>;

// Registers the factory (an empty one unregisters).
void setLearningDialogFactory(LearningDialogFactory factory);
// A new dialog from the registered factory; null while none is registered.
std::unique_ptr<LearningDialog> makeLearningDialog();

}  // namespace netnodes
