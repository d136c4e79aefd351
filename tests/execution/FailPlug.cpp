// A stand-in of the sampling plug-in that refuses its parameter file: the
// run answers code 101 and gives no result sheet.
#include <cstdint>

#include "plugins/dslib/KbxRunStatus.h"

extern "C" __attribute__((visibility("default"))) void sampling(int16_t*, double*, intptr_t* lngArgs, const char*,
                                                                 const char*, dslib::KbxRunStatus* status) {
  lngArgs[0] = 0;
  if (status) status->set_result(101);
}
