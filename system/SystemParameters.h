#pragma once
// The per-user system parameters, in the order of their lines in
// sysParameters.txt.  They are loaded at start-up (Module1::loadSystemParameters)
// and changed by the system parameter dialog; the values here hold until then.
#include <cstdint>
#include <string>

namespace Module1 {

inline int32_t maxWorkMemory = 100000000;   // 1  work memory (MB)
inline int16_t numberDecimals = 0;          // 2
inline int16_t numberFormatExponent = 0;    // 3  0 or 1
inline int32_t messageMaxChars = 10000;     // 4  characters kept in the message window
inline int32_t maxOpenProjects = 5;         // 5  open flow windows at most; 0 = no limit
inline std::string lastOpenFolder;          // 6
inline std::string lastSaveFolder;          // 7
inline int16_t dataViewOnTop = 0;           // 8
inline int16_t beepAtRunEnd = 0;            // 9
inline int16_t messageLogOn = 0;            // 10 append messages to message_window.log
inline int16_t dataViewSummary = 0;         // 11
inline int16_t messageTimeStamp = 0;        // 12
                                            // 13 notice window flag: GUIConfig
inline int16_t reconnectToOneInputIcon = 0; // 14
inline int16_t doubleClickRerunAndView = 0; // 15
inline float scriptEditorPlacement[4] = {0, 0, 0, 0};  // 16-19 left, top, width, height
inline int16_t scriptDoubleClickEdits = 0;  // 20
                                            // 21 commonFolder (StartUpState.h)
inline int16_t autoSaveOn = 0;              // 22
inline int16_t autoSaveMinutes = 0;         // 23
inline std::string externalEditorPath;      // 24
inline int32_t boardBackColor = 0;          // 25
inline int16_t arrowLineWidth = 1;          // 26
inline int32_t arrowLineColor = 0;          // 27
inline int16_t hideMainWindowWhileRunning = 0;  // 28
inline int16_t scriptEditorOnTop = 0;       // 29
inline int32_t memoDefaultWidth = 700;      // 30 twips
inline int32_t memoDefaultHeight = 1000;    // 31 twips
inline int32_t memoDefaultBackColor = 16777215;  // 32
inline int16_t browserProjectOrder = 0;     // 33 1 by name, 2 by update date

}  // namespace Module1
