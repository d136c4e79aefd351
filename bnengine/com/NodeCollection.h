#pragma once
// A snapshot list of node objects (coclass NodeCollection), made by the
// library for a network's nodes and a node's parents and children; clients
// cannot create it.  The same node may stand in it more than once.
#include "bnengine/com/ComCollection.h"
#include "bnengine/com/INode.h"

namespace cvapi {

class CNodeCollection : public ComCollection<INode> {
 public:
  CNodeCollection() : ComCollection(kNodeCollectionClass) {}

 protected:
  // Removes the first entry that is that very object.
  HRESULT removeObject(const automation::ObjectPtr& object) override;
};

}  // namespace cvapi
