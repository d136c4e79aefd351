#pragma once
// Program-wide values of a program that carries the framework modules: the
// system folders it was handed (in "/" form) and the user's system
// parameters read by modOthers::readSysParameters.
#include <cstdint>
#include <string>

namespace serverGlobals {

inline std::string systemTemp;
inline std::string systemIcon;
inline std::string systemUserRoot;

inline int32_t maxWorkMemory = 100000000;
inline int16_t numberDecimals = 6;
inline int16_t numberFormatExponent = 0;  // 0 fixed point, else exponent form
inline int32_t messageMaxChars = 10000;
inline int32_t maxOpenProjects = 5;
inline int16_t dataViewOnTop = 1;
inline int16_t beepAtRunEnd = 0;
inline int16_t messageLogOn = 0;
inline int16_t dataViewSummary = 1;
inline int16_t messageTimeStamp = 1;

}  // namespace serverGlobals
