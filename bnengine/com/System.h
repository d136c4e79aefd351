#pragma once
// The entry object of the engine (coclass System): networks read from a
// network file, learned from a data file through the learning library, or
// re-read after an outside EM library updated them; attributes of its own;
// the progress and stop of a structure learning under way.
#include <memory>
#include <string>
#include <string_view>

#include "bnengine/com/AttributeOwner.h"
#include "bnengine/com/ComObject.h"
#include "bnengine/com/LearningFollower.h"

namespace cvapi {

class CNetwork;

class CSystem : public ComObject, public AttributeOwner, public LearningFollower {
 public:
  CSystem();
  ~CSystem();

  // A new network read from the file; its FileName is fileName as given.
  HRESULT LoadNetworkFromFile(std::string_view fileName, int32_t format, std::shared_ptr<CNetwork>* out);
  // A new network learned from the data file with the settings of param (a
  // ParamLearning of this library); "info_type" names its quality measure.
  HRESULT LearnStructure(std::string_view fileName, const automation::ObjectPtr& param,
                         std::shared_ptr<CNetwork>* out);
  // Lets the library dllName's export "em" update the network with the EM
  // settings file fileName, then reads netFile.  The library stays loaded.
  HRESULT UpdateEM(std::string_view fileName, std::string_view dllName, std::string_view netFile,
                   std::shared_ptr<CNetwork>* out);

 protected:
  AttributeMap* attributeMap() override { return &attributes_; }

 private:
  using ComObject::fail;
  void addMembers();

  AttributeMap attributes_;
};

}  // namespace cvapi
