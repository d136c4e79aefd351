/*
 * Takes one entry out of a node list by object identity, so a node listed twice keeps its later
 * entry.
 */
#include "bnengine/com/NodeCollection.h"

namespace cvapi {

HRESULT CNodeCollection::removeObject(const automation::ObjectPtr& object) {
  for (auto it = items_.begin(); it != items_.end(); ++it)
    if (identity(*it) == object.get()) {
      items_.erase(it);
      return S_OK;
    }
  return outOfBounds("-1");
}

}  // namespace cvapi
