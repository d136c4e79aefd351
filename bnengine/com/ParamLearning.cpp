/*
 * Keeps the settings of a structure learning and hands them over as one flat record. Scripted puts
 * pass through the put_ methods, so a check made there holds for C++ and scripted callers alike.
 * When a learning starts, learningRecordOf recognises the object and fillRecord copies the plain
 * values and turns the link collections into "key,value" texts. The collections are shared with
 * clients, so their contents count as they stand at that hand-over, not as they were when put.
 */
#include "bnengine/com/ParamLearning.h"

#include "bnengine/com/MessageTable.h"
#include "bnengine/learning/LearningRecord.h"

namespace cvapi {

using automation::Args;
using automation::SafeArray;
using automation::Variant;

// The three collections are made here and holdCollection refuses null, so fillRecord can
// dereference them without a check. A new object that replaces one of them must keep to this.
CParamLearning::CParamLearning()
    : ComObject(kParamLearningClass),
      prohibition_(std::make_shared<CAttributeCollection>()),
      necessary_(std::make_shared<CAttributeCollection>()),
      parentsMaxSize_(std::make_shared<CAttributeCollection>()) {
  property("TargetColumn",
           [this] {
             SafeArray flags;
             check(get_TargetColumn(&flags));
             return Variant(std::move(flags));
           },
           [this](const Variant& v) { check(put_TargetColumn(v)); });
  property("InfoCriterion", [this] { return Variant(infoCriterion_); },
           [this](const Variant& v) { check(put_InfoCriterion(v.toLong())); });
  property("InfoThreshold", [this] { return Variant(infoThreshold_); },
           [this](const Variant& v) { check(put_InfoThreshold(v.toDouble())); });
  property("QualityMeasure", [this] { return Variant(qualityMeasure_); },
           [this](const Variant& v) { check(put_QualityMeasure(v.toLong())); });
  property("QMThreshold", [this] { return Variant(qmThreshold_); },
           [this](const Variant& v) { check(put_QMThreshold(v.toDouble())); });
  property("ProhibitionLink", [this] { return Variant(prohibition_); },
           [this](const Variant& v) {
             check(put_ProhibitionLink(detail::typedObject<CAttributeCollection>(v)));
           });
  property("NeccessaryLink", [this] { return Variant(necessary_); },
           [this](const Variant& v) {
             check(put_NeccessaryLink(detail::typedObject<CAttributeCollection>(v)));
           });
  property("ParentsMaxSize", [this] { return Variant(parentsMaxSize_); },
           [this](const Variant& v) {
             check(put_ParentsMaxSize(detail::typedObject<CAttributeCollection>(v)));
           });
  propertyGet("InnerObj", [this](Args&) {
    check(get_InnerObj(nullptr));
    return Variant();
  });
}

HRESULT CParamLearning::get_TargetColumn(SafeArray* flags) const {
  try {
    // Built in a local array and moved out at the end, so running out of memory leaves the
    // caller's array as it was.
    SafeArray made(targetColumn_.size(), 0);
    // Indexing a vector<bool> yields a proxy object, not a bool; the cast makes the Variant a
    // Boolean.
    for (size_t i = 0; i < targetColumn_.size(); ++i) made.items[i] = Variant(static_cast<bool>(targetColumn_[i]));
    *flags = std::move(made);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return fail(E_FAIL, kMsgObjectCreateFailed, {"SAFEARRAY"});
  }
}

HRESULT CParamLearning::put_TargetColumn(const Variant& value) {
  if (!value.isArray()) return E_INVALIDARG;
  const SafeArray& a = value.array();
  // Collected apart from the field, so a wrong element halfway through the array cannot leave a
  // mix of old and new flags.
  std::vector<bool> flags;
  flags.reserve(a.size());
  for (const Variant& e : a.items) {
    if (e.type() != automation::VarType::Bool) return E_INVALIDARG;
    // Automation's true reads as -1, not 1. An array of True, False, True thus gives the flags 1,
    // 0, 1.
    flags.push_back(e.toLong() == -1);
  }
  targetColumn_ = std::move(flags);
  return S_OK;
}

HRESULT CParamLearning::get_InfoCriterion(int32_t* v) const {
  *v = infoCriterion_;
  return S_OK;
}
HRESULT CParamLearning::put_InfoCriterion(int32_t v) {
  infoCriterion_ = v;
  return S_OK;
}
HRESULT CParamLearning::get_InfoThreshold(double* v) const {
  *v = infoThreshold_;
  return S_OK;
}
HRESULT CParamLearning::put_InfoThreshold(double v) {
  infoThreshold_ = v;
  return S_OK;
}
HRESULT CParamLearning::get_QualityMeasure(int32_t* v) const {
  *v = qualityMeasure_;
  return S_OK;
}
HRESULT CParamLearning::put_QualityMeasure(int32_t v) {
  qualityMeasure_ = v;
  return S_OK;
}
HRESULT CParamLearning::get_QMThreshold(double* v) const {
  *v = qmThreshold_;
  return S_OK;
}
HRESULT CParamLearning::put_QMThreshold(double v) {
  qmThreshold_ = v;
  return S_OK;
}

// Shares the given object instead of copying it: whatever the client adds to it after the put
// still reaches the next record. On a null argument the field keeps its former collection.
HRESULT CParamLearning::holdCollection(std::shared_ptr<CAttributeCollection>& field,
                                       const std::shared_ptr<CAttributeCollection>& given) {
  if (!given) return fail(E_INVALIDARG, kMsgArgumentTypeInvalid);
  field = given;
  return S_OK;
}

HRESULT CParamLearning::get_ProhibitionLink(std::shared_ptr<CAttributeCollection>* links) const {
  *links = prohibition_;
  return S_OK;
}
HRESULT CParamLearning::put_ProhibitionLink(const std::shared_ptr<CAttributeCollection>& links) {
  return holdCollection(prohibition_, links);
}
HRESULT CParamLearning::get_NeccessaryLink(std::shared_ptr<CAttributeCollection>* links) const {
  *links = necessary_;
  return S_OK;
}
HRESULT CParamLearning::put_NeccessaryLink(const std::shared_ptr<CAttributeCollection>& links) {
  return holdCollection(necessary_, links);
}
HRESULT CParamLearning::get_ParentsMaxSize(std::shared_ptr<CAttributeCollection>* sizes) const {
  *sizes = parentsMaxSize_;
  return S_OK;
}
HRESULT CParamLearning::put_ParentsMaxSize(const std::shared_ptr<CAttributeCollection>& sizes) {
  return holdCollection(parentsMaxSize_, sizes);
}

// Fails without touching the pointer, which is why the property getter in the constructor can pass
// nullptr.
HRESULT CParamLearning::get_InnerObj(int32_t*) const { return fail(E_INVALIDARG, kMsgArgumentTypeInvalid); }

HRESULT CParamLearning::appendLinks(const CAttributeCollection& links, std::vector<std::string>& out) const {
  int32_t count = 0;
  links.get_Count(&count);
  // Items are numbered from 1, so the loop runs up to and including count; an empty collection
  // adds nothing and succeeds.
  for (int32_t i = 1; i <= count; ++i) {
    std::shared_ptr<CAttribute> a;
    if (HRESULT hr = links.Item(i, &a); failed(hr)) return hr;
    if (!a) return fail(E_INVALIDARG, kMsgArgumentTypeInvalid);
    // A link with key "A" and value "B" becomes "A,B"; a parents' size of 3 for "A" becomes "A,3".
    out.push_back(a->key() + "," + a->value());
  }
  return S_OK;
}

// Expects a fresh record, because texts are appended and not replaced. The flags true, false, true
// give "1,0,1", with the comma set only between flags of this object; without flags the text stays
// empty.
HRESULT CParamLearning::fillRecord(bn::LearningRecord& record) const {
  for (size_t i = 0; i < targetColumn_.size(); ++i) {
    if (i > 0) record.targetColumns += ',';
    record.targetColumns += targetColumn_[i] ? '1' : '0';
  }
  record.infoCriterion = infoCriterion_;
  record.infoThreshold = infoThreshold_;
  record.qualityMeasure = qualityMeasure_;
  record.qmThreshold = qmThreshold_;
  if (HRESULT hr = appendLinks(*prohibition_, record.prohibition); failed(hr)) return hr;
  if (HRESULT hr = appendLinks(*necessary_, record.necessary); failed(hr)) return hr;
  return appendLinks(*parentsMaxSize_, record.parentsnum);
}

HRESULT learningRecordOf(const automation::ObjectPtr& param, bn::LearningRecord& record) {
  // The cast gives null both for a null param and for an object of another class, so one test
  // refuses both, without an error text.
  auto learning = std::dynamic_pointer_cast<CParamLearning>(param);
  if (!learning) return E_INVALIDARG;
  return learning->fillRecord(record);
}

}  // namespace cvapi
