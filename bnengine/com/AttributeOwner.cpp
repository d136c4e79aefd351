/*
 * Gives several automation classes the same attribute members over a map that the owner supplies
 * through attributeMap(). Each public member first asks checkAccess, then fetches the map, and
 * only then reads or changes it; the map pointer is fetched anew on each call and not kept.
 * Late-bound calls registered by addAttributeMembers go through these same members. Attributes
 * cross the boundary as copies of the texts, so changing a collection that was handed out leaves
 * the map alone until it is put back.
 */
#include "bnengine/com/AttributeOwner.h"

#include "bnengine/com/AttributeCollection.h"
#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/MessageTable.h"

namespace cvapi {

using automation::Args;
using automation::Variant;

// This class is not a ComObject itself, so it reports errors under the class and interface ids of
// the owner's ComClass.
HRESULT AttributeOwner::fail(HRESULT hr, int id, std::string_view arg) const {
  reportError(cls_.clsid, formatMessage(id, {arg}), cls_.iid);
  return hr;
}

HRESULT AttributeOwner::checkAccess(bool) { return S_OK; }

HRESULT AttributeOwner::get_Attribute(std::string_view key, std::string* value) {
  if (HRESULT hr = checkAccess(false); failed(hr)) return hr;
  AttributeMap* map = attributeMap();
  if (!map) return E_FAIL;
  // A lookup with find, not operator[], so that reading an absent key adds no entry to the map.
  auto it = map->find(std::string(key));
  *value = it == map->end() ? std::string() : it->second;
  return S_OK;
}

HRESULT AttributeOwner::put_Attribute(std::string_view key, std::string_view value) {
  if (HRESULT hr = checkAccess(true); failed(hr)) return hr;
  AttributeMap* map = attributeMap();
  if (!map) return E_FAIL;
  // An empty key counts as success here and leaves the map as it was; in System mode it goes on to
  // be stored.
  if (key.empty() && mode_ == AttributeMode::Engine) return S_OK;
  (*map)[std::string(key)] = value;
  return S_OK;
}

HRESULT AttributeOwner::get_Attributes(std::shared_ptr<CAttributeCollection>* out) {
  if (HRESULT hr = checkAccess(false); failed(hr)) return hr;
  AttributeMap* map = attributeMap();
  if (!map) return E_FAIL;
  // The collection is built in a local and moved to *out at the end, so a failure halfway leaves
  // the caller's pointer untouched.
  std::shared_ptr<CAttributeCollection> items;
  if (HRESULT hr = makeObject(&items); failed(hr))
    return fail(hr, kMsgObjectCreateFailed, "CAttributeCollection");
  for (const auto& [key, value] : *map) {
    std::shared_ptr<CAttribute> a;
    if (HRESULT hr = makeObject(&a); failed(hr))
      return fail(hr, kMsgObjectCreateFailed, mode_ == AttributeMode::System ? "CAttribute" : "IAttribute");
    a->put_Key(key);
    a->put_Value(value);
    items->Add(a);
  }
  *out = std::move(items);
  return S_OK;
}

HRESULT AttributeOwner::put_Attributes(const std::shared_ptr<CAttributeCollection>& items) {
  if (HRESULT hr = checkAccess(true); failed(hr)) return hr;
  AttributeMap* map = attributeMap();
  if (!map) return E_FAIL;
  if (!items) return fail(E_INVALIDARG, kMsgArgumentTypeInvalid);
  // Entries gather in a separate map, so an item that cannot be read or is null leaves the owner's
  // map as it was.
  AttributeMap read;
  int32_t count = 0;
  items->get_Count(&count);
  // Items are numbered from 1. With keys a, b, a in that order the third item overwrites the
  // first, leaving two entries.
  for (int32_t i = 1; i <= count; ++i) {
    std::shared_ptr<CAttribute> a;
    if (HRESULT hr = items->Item(i, &a); failed(hr)) return hr;
    if (!a) return fail(E_INVALIDARG, kMsgArgumentTypeInvalid);
    read[a->key()] = a->value();
  }
  *map = std::move(read);
  return S_OK;
}

HRESULT AttributeOwner::RemoveAttribute(const Variant& key) {
  if (HRESULT hr = checkAccess(true); failed(hr)) return hr;
  AttributeMap* map = attributeMap();
  if (!map) return E_FAIL;
  // An omitted key arrives as an empty Variant and clears the map. An empty string is still a
  // String and erases only the entry with that key, if there is one.
  if (key.isEmpty()) map->clear();
  else if (key.type() == automation::VarType::String) map->erase(key.toString());
  else return fail(E_INVALIDARG, kMsgArgumentTypeInvalid);
  return S_OK;
}

// The registered functions capture this, so the AttributeOwner must live as long as self; an owner
// that inherits both, and passes itself, meets that.
void AttributeOwner::addAttributeMembers(ComObject& self) {
  self.propertyGet("Attribute", [this](Args& a) {
    std::string value;
    ComObject::check(get_Attribute(a[0].toString(), &value));
    return Variant(value);
  });
  self.indexedPropertyPut("Attribute", [this](Args& a) {
    // The count includes the assigned value: one key plus the value makes 2.
    if (a.size() < 2)
      throw automation::Error(automation::kWrongArgumentCount,
                              "Wrong number of arguments or invalid property assignment");
    ComObject::check(put_Attribute(a[0].toString(), a.value().toString()));
    return Variant();
  });
  self.property("Attributes",
                [this] {
                  std::shared_ptr<CAttributeCollection> items;
                  ComObject::check(get_Attributes(&items));
                  return Variant(items);
                },
                [this](const Variant& v) {
                  ComObject::check(put_Attributes(detail::typedObject<CAttributeCollection>(v)));
                });
  self.method("RemoveAttribute", [this](Args& a) {
    ComObject::check(RemoveAttribute(a[0]));
    return Variant();
  }, {"Key"});
}

}  // namespace cvapi
