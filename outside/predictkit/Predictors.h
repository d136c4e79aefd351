#pragma once
// The common body of the predictors' exports: the prediction node's
// parameter file, the model of the export's kind, the answer sheet in slot 0
// and the run result through the status object (101 for a model file of
// another kind or one that cannot be read).
#include <cstdint>

#include "outside/predictkit/AnyModel.h"
#include "plugins/dslib/KbxRunStatus.h"

namespace predictkit {

void predictorExport(ModelKind kind, intptr_t* lngArgs, const char* strArg1, dslib::KbxRunStatus* status,
                     const char* label);

}  // namespace predictkit

#define PREDICTKIT_EXPORT(name, kind, label)                                                              \
  extern "C" __attribute__((visibility("default"))) void name(int16_t*, double*, intptr_t* lngArgs,       \
                                                              const char* strArg1, const char*,           \
                                                              dslib::KbxRunStatus* status) {              \
    predictkit::predictorExport(predictkit::ModelKind::kind, lngArgs, strArg1, status, label);           \
  }
