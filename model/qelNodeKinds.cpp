// Kind predicates of a node: they read the node's kind and, for add-on
// nodes, the ProgID of the outside object held by its matching info.
#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "model/AddOnObject.h"
#include "model/qelNode.h"
#include "platform/TextCase.h"
#include "platform/FailureLog.h"

namespace {

bool oneOf(int32_t k, std::initializer_list<int32_t> set) {
  return std::find(set.begin(), set.end(), k) != set.end();
}

using platform::equalsNoCase;

}  // namespace

bool qelNode::isData() const { return oneOf(capType, {61, 25, 63, 39, 68, 51, 69}); }
bool qelNode::isDatabase() const { return oneOf(capType, {39, 40, 51, 68, 22}); }
bool qelNode::isRepresent() const { return oneOf(capType, {1, 38, 2, 53, 4, 5, 6, 20}); }
bool qelNode::isDisplayIcon() const { return oneOf(capType, {1, 38, 2, 53, 4, 5, 6, 20}); }
bool qelNode::isDBFunction() const { return oneOf(capType, {54, 21}); }
bool qelNode::isPreprocessFunction() const { return oneOf(capType, {9, 59, 10, 11, 24, 12, 18, 19, 55}); }
bool qelNode::isAnalyzeFunction() const {
  return oneOf(capType, {28, 32, 50, 27, 13, 29, 26, 30, 52, 14, 15, 16, 60, 31, 64, 65});
}

bool qelNode::isModel(int16_t outputIndex) {
  // Every term is evaluated: an add-on node always asks its object once.
  bool byKind = oneOf(capType, {32, 29, 30, 52, 13});
  bool ensemble = isEnsembleModel();
  bool dataModel = capType == nodekind::DataModel;
  bool addOnModel = nodekind::isAddOnKind(capType) && !getActiveXModelType(outputIndex).empty();
  return byKind || ensemble || dataModel || addOnModel;
}

bool qelNode::isPredictModel() const {
  return oneOf(capType, {29, 30, 13, 52, 32}) || isEnsembleModel() || capType == nodekind::DataModel;
}

bool qelNode::isVariableNOutput() const { return oneOf(capType, {36, 31}); }

bool qelNode::isZeltoDataNode() const {
  return isData() && pathName.size() >= 3 && pathName.compare(pathName.size() - 3, 3, "dat") == 0;
}

bool qelNode::isEnsembleModel() const {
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
  const std::string& n = myIoMatchInfo->activeX_objectName;
  return nodekind::isAddOnKind(capType) &&
         (n == "DataKeeper.clsStartHandler" || n == "DataKeeper.clsStartViewer");
}

bool qelNode::isZeltoIcon() const {
  return nodekind::isAddOnKind(capType) && myIoMatchInfo->activeX_objectName.compare(0, 5, "Zelto") == 0;
}

bool qelNode::isAddOnProcIcon() const {
  return nodekind::isAddOnKind(capType) && myIoMatchInfo->isAddOnProcIcon();
}

bool qelNode::isActiveXModel() const {
  const std::string& n = myIoMatchInfo->activeX_objectName;
  return n == "LoneMargin.clsStart" || n == "LinkModel.clsStartPca" || n == "LinkModel.clsStartKPca";
}

std::string qelNode::getActiveXModelType(int16_t outputIndex) {
  std::string result;
  if (!nodekind::isAddOnKind(capType)) return result;
  try {
    std::shared_ptr<AddOnObject> obj = myIoMatchInfo->createActiveXObject("");
    if (!obj) return result;
    result = obj->getModelType(outputIndex);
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
