#pragma once
// An ordered list of attributes (coclass AttributeCollection).  Items are
// shared, not copied: Add keeps the caller's object, Item hands it out.
#include "bnengine/com/Attribute.h"
#include "bnengine/com/ComCollection.h"

namespace cvapi {

class CAttributeCollection : public ComCollection<CAttribute> {
 public:
  CAttributeCollection() : ComCollection(kAttributeCollectionClass) {}

 protected:
  // Removes every item whose key and value equal those of the attribute
  // given (none is no error).
  HRESULT removeObject(const automation::ObjectPtr& object) override;
};

}  // namespace cvapi
