#pragma once
// The attribute members that System, Network, Node and CPTable share:
// Attribute [Key] get/put, Attributes get/put and RemoveAttribute ([Key]),
// on an ordered key/value map that each owner keeps in its own place.
//
//   class CNode : public INode, public AttributeOwner {
//     CNode() : AttributeOwner(kNodeClass, AttributeMode::Engine) { addAttributeMembers(*this); }
//     AttributeMap* attributeMap() override { return node_ ? &node_->attributeMap() : nullptr; }
//   };
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "bnengine/com/ComObject.h"

namespace cvapi {

class CAttributeCollection;

// Engine: the map of an engine network, node or table; Attribute put
// ignores an empty key, attributes handed out are named "IAttribute" when
// they cannot be made.  System: the System's own map; an empty key is
// stored, the word is "CAttribute".
enum class AttributeMode { Engine, System };

class AttributeOwner {
 public:
  using AttributeMap = std::map<std::string, std::string>;

  // The value of key, "" when absent.
  HRESULT get_Attribute(std::string_view key, std::string* value);
  HRESULT put_Attribute(std::string_view key, std::string_view value);
  // A new collection of new attributes, one per entry in key order.
  HRESULT get_Attributes(std::shared_ptr<CAttributeCollection>* out);
  // Replaces the map by the items' keys and values (a later equal key wins),
  // only once every item was read; a null collection is refused.
  HRESULT put_Attributes(const std::shared_ptr<CAttributeCollection>& items);
  // A text key removes that entry, an omitted one every entry; any other
  // kind of key is error 105.
  HRESULT RemoveAttribute(const automation::Variant& key = {});

 protected:
  AttributeOwner(const ComClass& cls, AttributeMode mode) : cls_(cls), mode_(mode) {}
  ~AttributeOwner() = default;

  // Where the owner keeps its map; null when it has none now (a node object
  // whose engine node is gone), which fails every member with E_FAIL.
  virtual AttributeMap* attributeMap() = 0;
  // Asked first by every member (change: the member changes the map); a
  // failure ends the member with that result, the owner having set the error
  // information.  The default lets every call through.
  virtual HRESULT checkAccess(bool change);

  // Adds the members to the owner's late-bound face.
  void addAttributeMembers(ComObject& self);

 private:
  HRESULT fail(HRESULT hr, int id, std::string_view arg = {}) const;

  const ComClass& cls_;
  AttributeMode mode_;
};

}  // namespace cvapi
