#pragma once
// The end of an import-library export: the result line through the
// run-status object and, for a driver error, the driver's text after it
// (for the message window).
#include <cstdio>
#include <string>

#include "plugins/dslib/KbxRunStatus.h"

namespace importkit {

inline void reportOutcome(dslib::KbxRunStatus* status, int32_t code, const std::string& diagnostic,
                          const char* timingName) {
  if (!status) return;
  if (code == 0) status->report_timing(timingName);
  status->set_result(code);
  if (diagnostic.empty()) return;
  if (FILE* f = status->resultFile ? std::fopen(status->resultFile, "ab") : nullptr) {
    std::fprintf(f, "%s\n", diagnostic.c_str());
    std::fclose(f);
  }
  status->put_message_format("%s", diagnostic.c_str());
}

}  // namespace importkit
