#pragma once
// Free-form text attributes of a network, a node or a table, kept in key order.
#include <map>
#include <string>

namespace bn {

class Attributed {
 public:
  using AttributeMap = std::map<std::string, std::string>;

  // An empty key is ignored; a key set again keeps the last value.
  void setAttribute(const std::string& key, const std::string& value) {
    if (!key.empty()) attributes_[key] = value;
  }
  // The empty text when the key is absent.
  std::string attribute(const std::string& key) const {
    auto it = attributes_.find(key);
    return it == attributes_.end() ? std::string() : it->second;
  }
  void removeAttribute(const std::string& key) { attributes_.erase(key); }
  const AttributeMap& attributes() const { return attributes_; }
  // The map itself, for the automation classes, which apply their own rules
  // (a collection given back replaces the whole map, empty keys included).
  AttributeMap& attributeMap() { return attributes_; }

 protected:
  ~Attributed() = default;

 private:
  AttributeMap attributes_;
};

}  // namespace bn
