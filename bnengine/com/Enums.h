#pragma once
// The enumerations of the engine's type library, shared with the network
// module.
#include <cstdint>

namespace cvapi {

enum eNodeType : int32_t { eNodeTypeNature = 0, eNodeTypeDecision = 1, eNodeTypeUtility = 2 };
enum eNodeSubType : int32_t {
  eNodeSubTypeLabel = 32,
  eNodeSubTypeBoolean = 33,
  eNodeSubTypeNumber = 34,
  eNodeSubTypeInterval = 35
};
enum eOrderingType : int32_t { eOrderingTypeTopological = 0 };
enum eInferenceMethodType : int32_t {
  eInferenceMethodTypeMSSM = 1,
  eInferenceMethodTypeLoopyBP = 2,
  eInferenceMethodTypeMCMC = 3
};
enum eNetworkFileFormatType : int32_t { eNetworkFileFormatTypeXMLBIF_0_3 = 0 };
// Precision: the value is the exponent of the convergence threshold
// 10^-value; Count: the value is a number of samples, steps or repetitions.
enum eInferenceApproxType : int32_t { eInferenceApproxTypePrecision = 0, eInferenceApproxTypeCount = 1 };
enum eInferenceBPType : int32_t { eInferenceBPTypeUpdate = 0, eInferenceBPTypeRevision = 1 };
enum eInfoCriterionType : int32_t {
  eInfoCriterionTypeAIC = 0,
  eInfoCriterionTypeBIC = 1,
  eInfoCriterionTypeMIC = 2
};
enum eQualityMeasureType : int32_t {
  eQualityMeasureTypeAIC = 0,
  eQualityMeasureTypeBIC = 1,
  eQualityMeasureTypeCHM = 2
};

}  // namespace cvapi
