// The exports of the learning library: "structure" learns a network from a
// data file as its parameter file says, "cpt" one node's table.  Both report
// through the status, return-code and stop files named in files.  "em"
// re-estimates a network's tables as its EM settings file says.
#include <exception>
#include <string>

#include "outside/lernix/DataTable.h"
#include "outside/lernix/EmRun.h"
#include "outside/lernix/RunControl.h"

namespace {

template <class Run>
int guarded(lernix::RunControl& control, Run run) {
  try {
    return control.finish(run());
  } catch (const lernix::Refusal& refusal) {
    return control.finish(refusal.code, refusal.texts);
  } catch (const std::exception&) {
    return control.finish(lernix::kBadData);
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int structure(int, void*, int*, const char* parameterFile, void*,
                                                                const char** files) {
  lernix::RunControl control("structure", files);
  return guarded(control, [&] { return lernix::runStructure(parameterFile ? parameterFile : "", control); });
}

extern "C" __attribute__((visibility("default"))) int cpt(int argc, const char** argv, const char** files) {
  lernix::RunControl control("cpt", files);
  return guarded(control, [&] { return lernix::runTable(argc, argv, control); });
}

extern "C" __attribute__((visibility("default"))) int em(void*, void*, void*, const char* settingsFile) {
  try {
    return lernix::runEm(settingsFile ? settingsFile : "");
  } catch (...) {
    return lernix::kBadData;
  }
}

// The texts of the last "em" run's refusal, one a line, for the engine's
// message of the run's code.
extern "C" __attribute__((visibility("default"))) const char* emTexts() {
  static std::string joined;
  joined.clear();
  for (const std::string& text : lernix::lastEmTexts()) joined += text + "\n";
  return joined.c_str();
}
