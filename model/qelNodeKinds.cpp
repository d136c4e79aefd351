// Kind predicates of a node: they read the node's kind and, for add-on
// nodes, the ProgID of the outside object held by its matching info.
#include <algorithm>
#include <cctype>

#include "model/AddOnObject.h"
#include "model/CapType.h"
#include "model/qelNode.h"
#include "platform/TextCase.h"
#include "platform/FailureLog.h"

namespace {

using platform::equalsNoCase;

}  // namespace

bool qelNode::isData() const { return nodekind::isData(capType); }
bool qelNode::isDatabase() const { return nodekind::isDatabase(capType); }
bool qelNode::isRepresent() const { return nodekind::isDisplay(capType); }
bool qelNode::isDisplayIcon() const { return nodekind::isDisplay(capType); }
bool qelNode::isDBFunction() const { return nodekind::isDbFunction(capType); }
bool qelNode::isPreprocessFunction() const { return nodekind::isPreprocess(capType); }
bool qelNode::isAnalyzeFunction() const { return nodekind::isAnalyze(capType); }

// For an add-on node this creates the outside object and asks it about the given output, which
// makes it far dearer than the other predicates. Where the kind alone is enough, isPredictModel
// answers without creating anything.
bool qelNode::isModel(int16_t outputIndex) {
  // Every term is evaluated: an add-on node always asks its object once.
  bool byKind = nodekind::makesModel(capType);
  bool ensemble = isEnsembleModel();
  bool dataModel = capType == nodekind::DataModel;
  bool addOnModel = nodekind::isAddOnKind(capType) && !getActiveXModelType(outputIndex).empty();
  return byKind || ensemble || dataModel || addOnModel;
}

// The same test as isModel without the question to the add-on object, so an add-on node other than
// the ensemble one answers false here even if its object reports a model type.
bool qelNode::isPredictModel() const {
  return nodekind::makesModel(capType) || isEnsembleModel() || capType == nodekind::DataModel;
}

bool qelNode::isVariableNOutput() const { return nodekind::hasVariableOutputs(capType); }

bool qelNode::isZeltoDataNode() const {
  // The size test comes first because size() - 3 on a shorter path would wrap round to a huge
  // position. The three letters are compared exactly as written.
  return isData() && pathName.size() >= 3 && pathName.compare(pathName.size() - 3, 3, "dat") == 0;
}

bool qelNode::isEnsembleModel() const {
  // This ProgID is compared without regard to case and for kind AddOn65 alone, while the
  // predicates below compare exactly and accept whatever isAddOnKind accepts.
  return capType == nodekind::AddOn65 && equalsNoCase(myIoMatchInfo->activeX_objectName, "MODELBLEND.clsStart");
}

bool qelNode::isPerlTextProcIcon() const {
  return nodekind::isAddOnKind(capType) &&
         myIoMatchInfo->activeX_objectName == "kbxAddOnPerlInterface.clsScriptStart";
}

bool qelNode::isExcelIcon() const {
  return nodekind::isAddOnKind(capType) && myIoMatchInfo->activeX_objectName == "SheetBridge.clsStart";
}

bool qelNode::isDataHandlerOrViewer() const {
  // The name is read before the kind is tested, so myIoMatchInfo must be set for a node of any
  // kind.
  const std::string& n = myIoMatchInfo->activeX_objectName;
  return nodekind::isAddOnKind(capType) &&
         (n == "DataKeeper.clsStartHandler" || n == "DataKeeper.clsStartViewer");
}

bool qelNode::isZeltoIcon() const {
  // Compares just the first five characters; a shorter or empty name simply does not match.
  return nodekind::isAddOnKind(capType) && myIoMatchInfo->activeX_objectName.compare(0, 5, "Zelto") == 0;
}

bool qelNode::isAddOnProcIcon() const {
  return nodekind::isAddOnKind(capType) && myIoMatchInfo->isAddOnProcIcon();
}

bool qelNode::isActiveXModel() const {
  // The object name alone decides here, with no test of the node's kind.
  const std::string& n = myIoMatchInfo->activeX_objectName;
  return n == "LoneMargin.clsStart" || n == "LinkModel.clsStartPca" || n == "LinkModel.clsStartKPca";
}

// Creates the object for this one question and disconnects it again. An empty result means no
// add-on node, no object, no model type or a failure, and the caller cannot tell these apart.
std::string qelNode::getActiveXModelType(int16_t outputIndex) {
  std::string result;
  if (!nodekind::isAddOnKind(capType)) return result;
  try {
    std::shared_ptr<AddOnObject> obj = myIoMatchInfo->createActiveXObject("");
    if (!obj) return result;
    result = obj->getModelType(outputIndex);
    // Has its own handler so that a failure while disconnecting does not throw away the answer
    // already in result.
    try {
      obj->disconnection();
    } catch (...) {
      platform::logCaught("disconnecting the add-on");
    }
  } catch (...) {
    platform::logCaught("asking the add-on for its model type");
  }
  return result;
}
