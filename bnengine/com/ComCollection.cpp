/*
 * Sorts late-bound arguments into the few shapes a collection acts on, and raises the
 * type-mismatch error for values that hold no object.
 */
#include "bnengine/com/ComCollection.h"

namespace cvapi::detail {

CollectionIndex classifyIndex(const automation::Variant& index) {
  using automation::VarType;
  CollectionIndex at;
  switch (index.type()) {
    case VarType::Empty:
      at.kind = CollectionIndex::Omitted;
      break;
    case VarType::Int16:
    case VarType::Int32:
      at.kind = CollectionIndex::Integer;
      at.number = index.toLong();
      break;
    case VarType::Object:
      at.kind = CollectionIndex::Object;
      at.object = index.toObject();
      break;
    // Any other type, a string for instance, is no error yet; Add and Remove answer it with an
    // out-of-bounds failure for "-1".
    default:
      at.kind = CollectionIndex::Other;
  }
  return at;
}

automation::ObjectPtr objectArgument(const automation::Variant& v) {
  if (v.isEmpty() || v.isObject()) return v.toObject();
  wrongItemType();
}

void wrongItemType() { throw automation::Error(automation::kTypeMismatch, "Type mismatch"); }

}  // namespace cvapi::detail
