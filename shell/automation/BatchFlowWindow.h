#pragma once
// The flow window of the project a batch runs (automation classes), while
// one runs.
class PrjFlow;

namespace Module1 {

inline PrjFlow* batchFlowWindow = nullptr;

}  // namespace Module1
