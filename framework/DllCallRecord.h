#pragma once
// The call record of a plug-in routine run by the node-run server: filled by
// its caller and handed to the run (the progress window, callExe), which
// copies the routine's output values back into the three arrays.
#include <cstdint>
#include <string>
#include <vector>

struct DllCallRec {
  std::string funName;  // export name of the routine, e.g. "sampling"
  std::string dllPath;  // full path of the library
  int16_t intLen = 0;   // elements of intArgs that are passed
  int16_t dblLen = 0;
  int16_t lngLen = 0;
  std::vector<int16_t> intArgs;  // first index 0; may be longer than intLen
  std::vector<double> dblArgs;
  std::vector<int32_t> lngArgs;  // data-store handles among them
  std::string strArg1;           // as a rule the parameter file
  std::string strArg2;           // "" when the routine takes none
};
