/*
 * Hands the automation layer a factory for each class that clients may create, so that a ProgID
 * leads to a new object.
 */
#include "bnengine/com/Registration.h"

#include <string>

#include "bnengine/com/Attribute.h"
#include "bnengine/com/AttributeCollection.h"
#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/ParamLearning.h"
#include "bnengine/com/ParamLoopyBP.h"
#include "bnengine/com/ParamSmpM.h"
#include "bnengine/com/System.h"
#include "platform/automation/Automation.h"

namespace cvapi {

namespace {

// T needs a default constructor, since the factory passes no arguments. For the coclass
// ParamLearning the first name is "CVAPI.ParamLearning"; progId supplies the second.
template <class T>
void registerCreatable(const ComClass& cls) {
  automation::Factory make = [] { return std::make_shared<T>(); };
  automation::registerClass("CVAPI." + std::string(cls.coclass), make);
  automation::registerClass(progId(cls), make);
}

}  // namespace

// Classes that clients cannot create, such as the node collection, stay off this list.
void registerClasses() {
  registerCreatable<CAttribute>(kAttributeClass);
  registerCreatable<CAttributeCollection>(kAttributeCollectionClass);
  registerCreatable<CParamSmpM>(kParamSmpMClass);
  registerCreatable<CParamLoopyBP>(kParamLoopyBPClass);
  registerCreatable<CParamLearning>(kParamLearningClass);
  registerCreatable<CNetwork>(kNetworkClass);
  registerCreatable<CSystem>(kSystemClass);
}

}  // namespace cvapi
