#pragma once
// A node object for node lists, standing in for the Node class.
#include <string>

#include "bnengine/com/INode.h"

namespace cvapi::test {

class StandInNode : public INode {
 public:
  explicit StandInNode(std::string name) : name_(std::move(name)) {
    property("Name", [this] { return automation::Variant(name_); });
  }
  HRESULT get_Name(std::string* name) const override {
    *name = name_;
    return S_OK;
  }

 private:
  std::string name_;
};

}  // namespace cvapi::test
