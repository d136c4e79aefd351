/*
 * Presents a node's engine table to automation clients without holding the table itself. The
 * object keeps only a shared pointer to its node, given once by bind, and looks the table up again
 * on each call, so it does not keep a pointer to a table that has gone. Reads go through table(),
 * changes through checkAccess(true) first. Values are tested before anything is written, so a
 * refused write leaves the cells as they were.
 */
#include "bnengine/com/CPTable.h"

#include <string>
#include <vector>

#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/MessageTable.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/NodeCollection.h"
#include "bnengine/core/NetNode.h"
#include "bnengine/core/NetworkCheck.h"
#include "bnengine/core/ProbTable.h"
#include "bnengine/core/TextUtil.h"

namespace cvapi {

using automation::Args;
using automation::Variant;

CCPTable::CCPTable() : ComObject(kCPTableClass), AttributeOwner(kCPTableClass, AttributeMode::Engine) {
  addMembers();
}

// Must come before any other use: until then the readers of the table return E_INVALIDARG and the
// members that start with checkAccess return E_FAIL.
void CCPTable::bind(std::shared_ptr<CNode> owner) { owner_ = std::move(owner); }

// checkBound is given this class so that a failure is reported as the table's and not the node's.
bn::ProbTable* CCPTable::table() const {
  if (!owner_ || failed(owner_->checkBound(kCPTableClass))) return nullptr;
  return &owner_->engineNode()->table();
}

// Tests only for the engine node and reports nothing, because the attribute members call
// checkAccess before they ask for the map.
AttributeOwner::AttributeMap* CCPTable::attributeMap() {
  bn::ProbTable* t = owner_ && owner_->engineNode() ? &owner_->engineNode()->table() : nullptr;
  return t ? &t->attributeMap() : nullptr;
}

// A change asks the node the stricter question, whether it may be changed; a read asks only
// whether it is still bound.
HRESULT CCPTable::checkAccess(bool change) {
  if (!owner_) return E_FAIL;
  return change ? owner_->checkChangeable(kCPTableClass) : owner_->checkBound(kCPTableClass);
}

HRESULT CCPTable::get_Owner(std::shared_ptr<CNode>* owner) const {
  if (!table()) return E_INVALIDARG;
  *owner = owner_;
  return S_OK;
}

HRESULT CCPTable::get_Parents(std::shared_ptr<CNodeCollection>* out) const {
  if (!table()) return E_INVALIDARG;
  return owner_->get_Parents(out);
}

HRESULT CCPTable::get_RowSize(int32_t* rows) const {
  bn::ProbTable* t = table();
  if (!t) return E_INVALIDARG;
  *rows = t->stateCount();
  return S_OK;
}

HRESULT CCPTable::get_ColSize(int32_t* cols) const {
  bn::ProbTable* t = table();
  if (!t) return E_INVALIDARG;
  *cols = t->configurationCount();
  return S_OK;
}

HRESULT CCPTable::get_Data(int32_t row, int32_t col, double* value) const {
  bn::ProbTable* t = table();
  if (!t) return E_INVALIDARG;
  // The engine gives -1.0 for a cell outside the table.
  *value = t->cellAt(row, col);
  return S_OK;
}

HRESULT CCPTable::put_Data(int32_t row, int32_t col, double value) {
  if (HRESULT hr = checkAccess(true); failed(hr)) return hr;
  // Not tested for null: this rests on checkAccess(true) having passed just above.
  bn::ProbTable* t = table();
  // Row and column are tested apart so that the message names the index at fault. Both count from
  // 0: with 2 states, row 2 is refused with "2".
  if (row < 0 || row >= t->stateCount()) return fail(E_INVALIDARG, kMsgIndexOutOfBounds, {std::to_string(row)});
  if (col < 0 || col >= t->configurationCount())
    return fail(E_INVALIDARG, kMsgIndexOutOfBounds, {std::to_string(col)});
  // One value can break its table only by being no probability; whether its
  // row sums to 1 is settled when the network is saved.
  if (!bn::isProbability(value)) return fail(E_INVALIDARG, kMsgNotProbability, {bn::doubleToString(value)});
  // cellAt yields a reference into the table, so this assignment is the write.
  t->cellAt(row, col) = value;
  return S_OK;
}

HRESULT CCPTable::Normalize() {
  if (HRESULT hr = checkAccess(true); failed(hr)) return hr;
  table()->Normalize();
  return S_OK;
}

HRESULT CCPTable::get_ArrayData(automation::SafeArray* values) const {
  bn::ProbTable* t = table();
  if (!t) return E_INVALIDARG;
  // The engine keeps the cells configuration by configuration, each in state
  // order: the array form.
  *values = automation::makeArray(t->values());
  return S_OK;
}

namespace {

// Clears the error information so that text left by an earlier failure is not taken for the reason
// of this one.
HRESULT noArrayOfDoubles() {
  clearErrorInfo();
  return E_INVALIDARG;
}

}  // namespace

HRESULT CCPTable::put_ArrayData(const Variant& values) {
  if (HRESULT hr = checkAccess(true); failed(hr)) return hr;
  // Refused without error information, as a value of the wrong type.
  if (!values.isArray()) return noArrayOfDoubles();
  std::vector<double> cells;
  cells.reserve(values.array().size());
  for (const Variant& v : values.array().items) {
    // No conversion takes place: a whole number stored as an integer type fails the entire array,
    // even if its value would be a valid probability.
    if (v.type() != automation::VarType::Double) return noArrayOfDoubles();
    cells.push_back(v.toDouble());
  }
  // For 2 states and 3 configurations 6 cells are needed, and state 1 of configuration 2 is the
  // last, at index 2 * 2 + 1 = 5.
  if (cells.size() != table()->data().size()) return fail(E_INVALIDARG, kMsgDataSizeNotEqual);
  // The unset mark of cells not filled yet goes back as the getter gave it.
  for (double v : cells)
    if (v != bn::ProbTable::kUnset && !bn::isProbability(v))
      return fail(E_INVALIDARG, kMsgNotProbability, {bn::doubleToString(v)});
  if (!table()->setValues(cells)) return fail(E_INVALIDARG, kMsgDataSizeNotEqual);
  return S_OK;
}

void CCPTable::addMembers() {
  // Wraps a getter of one integer for late binding. The properties below capture this helper by
  // value, since the local is gone once addMembers returns.
  auto number = [this](HRESULT (CCPTable::*get)(int32_t*) const) {
    int32_t v = 0;
    check((this->*get)(&v));
    return Variant(v);
  };
  property("Owner", [this] {
    std::shared_ptr<CNode> owner;
    check(get_Owner(&owner));
    return Variant(owner);
  });
  property("Parents", [this] {
    std::shared_ptr<CNodeCollection> list;
    check(get_Parents(&list));
    return Variant(list);
  });
  property("RowSize", [number] { return number(&CCPTable::get_RowSize); });
  property("ColSize", [number] { return number(&CCPTable::get_ColSize); });
  propertyGet("Data", [this](Args& a) {
    double value = 0.0;
    check(get_Data(a[0].toLong(), a[1].toLong(), &value));
    return Variant(value);
  });
  indexedPropertyPut("Data", [this](Args& a) {
    // Row, column and the assigned value make 3.
    if (a.size() < 3)
      throw automation::Error(automation::kWrongArgumentCount,
                              "Wrong number of arguments or invalid property assignment");
    check(put_Data(a[0].toLong(), a[1].toLong(), a.value().toDouble()));
    return Variant();
  });
  method("Normalize", [this](Args&) {
    check(Normalize());
    return Variant();
  });
  property("ArrayData",
           [this] {
             automation::SafeArray values;
             check(get_ArrayData(&values));
             return Variant(std::move(values));
           },
           [this](const Variant& v) { check(put_ArrayData(v)); });
  // Passes this object as the ComObject that receives the members, while the functions behind them
  // run on its AttributeOwner part.
  addAttributeMembers(*this);
}

}  // namespace cvapi
