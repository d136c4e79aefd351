#pragma once
// What node lists know of a node object: the base the Node class derives
// from.
#include <string>

#include "bnengine/com/ComObject.h"

namespace cvapi {

class INode : public ComObject {
 public:
  virtual HRESULT get_Name(std::string* name) const = 0;

 protected:
  INode() : ComObject(kNodeClass) {}
};

}  // namespace cvapi
