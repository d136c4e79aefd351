#pragma once
// Program-wide values of a program that carries the framework, set through
// its node-server class (setMsgWindow, setIsStandAlone, setIsCalledByBatch,
// setHostInfo) or, in the workbench, by its start-up.
#include <cstdint>
#include <string>

#include "platform/automation/Object.h"

namespace serverGlobals {

inline std::string systemRoot;
inline std::string systemCmd;
inline std::string systemDummyData;

// The workbench's message window (members prtMessage,
// prtMessageWithoutAutoKaigyou, addMessage ...); null when there is none.
inline automation::ObjectPtr msgWindow;
inline bool isStandAlone = true;      // false in the client/server package
inline bool isCalledByBatch = false;  // running a batch for an automation client
inline std::string hostName;
inline std::string hostAddress;
// Kept for the program's life; nothing on this platform reads them.
inline std::string helpFile;
inline int32_t helpContext = 0;
inline std::string dataFormatText;  // "==kbxfmt==" of the property file
// The title of the node-run server's console window: library runs are
// stopped by closing the window that bears it.
inline std::string nodeRunServerTitle = "KBX-DLL Run";

}  // namespace serverGlobals
