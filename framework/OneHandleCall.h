#pragma once
// The call record of a routine that takes one data-store handle slot and two
// texts, and no whole or real numbers (an import, a model print).
#include <string>

#include "framework/DllCallRecord.h"

inline void fillOneHandleCall(DllCallRec& rec, const std::string& dllPath, const std::string& funName,
                              const std::string& strArg1, const std::string& strArg2) {
  rec.funName = funName;
  rec.dllPath = dllPath;
  rec.intLen = 0;
  rec.dblLen = 0;
  rec.lngLen = 1;
  rec.intArgs.assign(1, 0);
  rec.dblArgs.assign(1, 0.0);
  rec.lngArgs.assign(1, 0);
  rec.strArg1 = strArg1;
  rec.strArg2 = strArg2;
}
