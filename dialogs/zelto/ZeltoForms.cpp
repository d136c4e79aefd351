#include "dialogs/zelto/ZeltoForms.h"

#include "system/ZeltoCommon.h"
#include "dialogs/zelto/ZeltoModelCompiler.h"
#include "dialogs/zelto/ZeltoModelDefineForm.h"
#include "execution/RunServices.h"
#include "flow/IconNodeHooks.h"
#include "flow/PrjFlow.h"
#include "model/ProjectServices.h"
#include "model/qelNode.h"
#include "system/MainWindowHooks.h"
#include "workspace/WorkspaceServices.h"

namespace zelto {
namespace {

// A new form for each use, a window of the main window when there is one.
ZeltoModelDefineForm* newForm() { return new ZeltoModelDefineForm(shell::mainWindow()); }

// The form on a model file, shown when the file loads; otherwise it goes.
bool openModel(const std::string& modelFile, qelNode* node) {
  ZeltoModelDefineForm* form = newForm();
  if (!form->formLoad(modelFile, node)) {
    delete form;
    return false;
  }
  form->formShow();
  return true;
}

}  // namespace

void installZeltoForms() {
  projectServices().cleanModelCompiler = [] { ZeltoCommon::cleanModelCompiler(); };
  shell::mainWindowHooks().setRunWindowPosition = [](int left, int top) {
    ZeltoCommon::setRunWindowPosition(static_cast<float>(left), static_cast<float>(top));
  };
  execution::runServices().isZeltoGui = [] { return ZeltoCommon::isZeltoGui(); };
  iconNodeHooks().createZeltoModelIcon = [](PrjFlow& flow, const std::string& name, double x, double y) {
    ZeltoModelDefineForm* form = newForm();
    form->formInit(name);
    form->formShowForCreateIcon(static_cast<float>(x), static_cast<float>(y), &flow);
  };
  iconNodeHooks().editZeltoModelNode = [](qelNode& node) {
    return openModel(node.myNodeZeltoModelDefPathName(), &node);
  };
  workspace::services().editModelFile = [](const std::string& modelFile) { return openModel(modelFile, nullptr); };
}

}  // namespace zelto
