#include "bnengine/com/AttributeCollection.h"

#include <algorithm>

namespace cvapi {

HRESULT CAttributeCollection::removeObject(const automation::ObjectPtr& object) {
  auto given = std::dynamic_pointer_cast<CAttribute>(object);
  if (!given) return outOfBounds("-1");
  // Copies: the given attribute may itself be an item.
  std::string key = given->key(), value = given->value();
  std::erase_if(items_, [&](const ItemPtr& a) { return a && a->key() == key && a->value() == value; });
  return S_OK;
}

}  // namespace cvapi
