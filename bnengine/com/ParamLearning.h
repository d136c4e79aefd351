#pragma once
// The parameter object of structure learning (coclass ParamLearning): the
// target-column flags, the information criterion and quality measure with
// their thresholds, and three attribute collections of prohibited links,
// necessary links and parents' maximum sizes (key, value).
#include <memory>
#include <vector>

#include "bnengine/com/AttributeCollection.h"
#include "bnengine/com/ComObject.h"
#include "bnengine/com/Enums.h"

namespace bn {
struct LearningRecord;
}

namespace cvapi {

class CParamLearning : public ComObject {
 public:
  CParamLearning();

  // A new array of Booleans, lower bound 0, one per flag.
  HRESULT get_TargetColumn(automation::SafeArray* flags) const;
  // value must hold an array of Booleans (else E_INVALIDARG without text,
  // the flags unchanged); each element gives one flag, true when -1.
  HRESULT put_TargetColumn(const automation::Variant& value);
  HRESULT get_InfoCriterion(int32_t* v) const;
  HRESULT put_InfoCriterion(int32_t v);
  HRESULT get_InfoThreshold(double* v) const;
  HRESULT put_InfoThreshold(double v);
  HRESULT get_QualityMeasure(int32_t* v) const;
  HRESULT put_QualityMeasure(int32_t v);
  HRESULT get_QMThreshold(double* v) const;
  HRESULT put_QMThreshold(double v);
  // The held collections themselves (the same object every time), so a
  // client fills them in place; a put holds the given one, and refuses a
  // null one (error 105, E_INVALIDARG).
  HRESULT get_ProhibitionLink(std::shared_ptr<CAttributeCollection>* links) const;
  HRESULT put_ProhibitionLink(const std::shared_ptr<CAttributeCollection>& links);
  HRESULT get_NeccessaryLink(std::shared_ptr<CAttributeCollection>* links) const;
  HRESULT put_NeccessaryLink(const std::shared_ptr<CAttributeCollection>& links);
  HRESULT get_ParentsMaxSize(std::shared_ptr<CAttributeCollection>* sizes) const;
  HRESULT put_ParentsMaxSize(const std::shared_ptr<CAttributeCollection>& sizes);
  // The learning record goes only to the library's own structure learning
  // (learningRecordOf); a client's call writes nothing and is error 105.
  HRESULT get_InnerObj(int32_t* unused) const;

 private:
  friend HRESULT learningRecordOf(const automation::ObjectPtr& param, bn::LearningRecord& record);
  HRESULT fillRecord(bn::LearningRecord& record) const;
  HRESULT appendLinks(const CAttributeCollection& links, std::vector<std::string>& out) const;
  HRESULT holdCollection(std::shared_ptr<CAttributeCollection>& field,
                         const std::shared_ptr<CAttributeCollection>& given);

  std::vector<bool> targetColumn_;
  int32_t infoCriterion_ = eInfoCriterionTypeAIC;
  double infoThreshold_ = 1.0;
  int32_t qualityMeasure_ = eQualityMeasureTypeCHM;
  double qmThreshold_ = 0.0;
  std::shared_ptr<CAttributeCollection> prohibition_;
  std::shared_ptr<CAttributeCollection> necessary_;
  std::shared_ptr<CAttributeCollection> parentsMaxSize_;
};

// The hand-over of a learning record, made by the System before a structure
// learning: param must be a ParamLearning of this library (anything else is
// E_INVALIDARG); appends its settings to record.  The first item of a link
// collection that cannot be read ends it with that failure, the record
// keeping what was added.
HRESULT learningRecordOf(const automation::ObjectPtr& param, bn::LearningRecord& record);

}  // namespace cvapi
