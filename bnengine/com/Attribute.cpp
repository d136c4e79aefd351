/*
 * A pair of texts offered through typed methods and late-bound members that share the same
 * setters. No text is refused, so an empty key or value is stored like any other.
 */
#include "bnengine/com/Attribute.h"

namespace cvapi {

using automation::Args;
using automation::Variant;

CAttribute::CAttribute() : ComObject(kAttributeClass) {
  property("Key", [this] { return Variant(key_); },
           [this](const Variant& v) { check(put_Key(v.toString())); });
  property("Value", [this] { return Variant(value_); },
           [this](const Variant& v) { check(put_Value(v.toString())); });
  method("Init", [this](Args& a) {
    check(Init(a[0].toString(), a[1].toString()));
    return Variant();
  }, {"Key", "val"});
}

HRESULT CAttribute::get_Key(std::string* key) const {
  *key = key_;
  return S_OK;
}

HRESULT CAttribute::put_Key(std::string_view key) {
  key_ = key;
  return S_OK;
}

HRESULT CAttribute::get_Value(std::string* value) const {
  *value = value_;
  return S_OK;
}

HRESULT CAttribute::put_Value(std::string_view value) {
  value_ = value;
  return S_OK;
}

// The first result can be dropped because put_Key has no failing path. Init overwrites both texts,
// so it may be called again on an attribute already in use.
HRESULT CAttribute::Init(std::string_view key, std::string_view value) {
  put_Key(key);
  return put_Value(value);
}

}  // namespace cvapi
