#pragma once
// The automation face of one node's probability table (coclass CPTable).
// Rows are the node's states, columns the configurations of its parents'
// states (first parent slowest); the array form runs column after column,
// each column in state order.  Clients cannot create it: every read of a
// node's CPT makes a new one, which keeps its node object alive and reaches
// the table through it, so a table of a removed node answers error 120.
#include <memory>

#include "bnengine/com/AttributeOwner.h"
#include "bnengine/com/ComObject.h"

namespace bn {
class ProbTable;
}

namespace cvapi {

class CNode;
class CNodeCollection;

class CCPTable : public ComObject, public AttributeOwner {
 public:
  CCPTable();

  void bind(std::shared_ptr<CNode> owner);

  HRESULT get_Owner(std::shared_ptr<CNode>* owner) const;
  HRESULT get_Parents(std::shared_ptr<CNodeCollection>* out) const;
  HRESULT get_RowSize(int32_t* rows) const;
  HRESULT get_ColSize(int32_t* cols) const;
  // A cell outside the table reads -1.0.
  HRESULT get_Data(int32_t row, int32_t col, double* value) const;
  // A cell outside the table is error 118.
  HRESULT put_Data(int32_t row, int32_t col, double value);
  HRESULT Normalize();
  HRESULT get_ArrayData(automation::SafeArray* values) const;
  // An array of doubles, RowSize x ColSize of them (error 106 otherwise);
  // any other value is E_INVALIDARG without error information.
  HRESULT put_ArrayData(const automation::Variant& values);

 protected:
  AttributeMap* attributeMap() override;
  HRESULT checkAccess(bool change) override;

 private:
  using ComObject::fail;
  void addMembers();
  // The table, or null (error 120 set) when the node is gone.
  bn::ProbTable* table() const;

  std::shared_ptr<CNode> owner_;
};

}  // namespace cvapi
