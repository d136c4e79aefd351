/*
 * Installs three callbacks through which the node model and the run services reach the module
 * dialogs without depending on them; installModuleForms has to run before any of those callbacks
 * is needed.
 */
#include "flow/ModuleForms.h"

#include "execution/RunServices.h"
#include "flow/ModuleIODefineForm.h"
#include "flow/ModuleParameterForm.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "platform/qt/Modal.h"

namespace flow {

void installModuleForms() {
  auto& ns = nodeServices();
  // A module input or output node takes its names from its ".mio" file.
  ns.applyModuleIODefinition = [](qelNode& node) {
    int type = 0;
    std::vector<std::string> names;
    // When the definition cannot be read, the node and its flows keep their present names.
    if (moduledef::readModuleIOFile(node.myNodeModuleIODefPathName(), type, names))
      ModuleIODefineForm::applyToFlows(&node, names, type, false);
  };
  ns.saveModuleIODefinition = [](qelNode& node, const std::vector<std::string>& names, int type) {
    ModuleIODefineForm::dataSaveToFile(node.myNodeModuleIODefPathName(), names, type);
  };
  execution::runServices().runModuleParameterForm = [](qelNode& node, bool doShow) {
    ModuleParameterForm form;
    form.myQelnode = &node;
    const std::string path = node.myNodeLoopParameterPathName();
    // Without a readable parameter file the form starts from the node's default loop parameters.
    if (!form.loadFromFile(path, node.myIoMatchInfo.get()))
      form.setData(moduledef::defaultLoopParameters(node), moduledef::moduleOutputNames(node));
    // Without display, the loaded or default values are still written, yet the result is false
    // because nobody confirmed them.
    if (!doShow) {
      if (!path.empty()) form.saveToFile(path);
      return false;
    }
    platform::execModal(form);
    if (!form.pushedOKButton()) return false;
    if (!path.empty()) form.saveToFile(path);
    return true;
  };
}

}  // namespace flow
