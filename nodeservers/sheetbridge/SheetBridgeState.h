#pragma once
// Process-wide state of SheetBridge, shared by every object the process
// serves: the node I/O record set by loadObject, the values of the property
// file read by position, the workbench's info-file object and the running
// flag.  The system folders themselves live in serverGlobals (the framework
// modules read them there).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation/Object.h"
#include "platform/automation/Variant.h"

namespace sheetbridge {

// The node's info file and its inputs and outputs, arrays from index 0.
struct NodeIO {
  std::string infoFile;
  int32_t nInput = 0;
  std::vector<std::string> inputFiles;
  std::vector<int32_t> inputDsp;
  int32_t nOutput = 0;
  std::vector<std::string> outputFiles;
  std::vector<int32_t> outputDsp;
};
inline NodeIO nodeIO;

// "==number_prt_format==" of the property file.
inline std::string numberPrintFormat;
// The workbench's clsInfoReader (infoObject); a reader of this process when
// none was handed over.
inline automation::ObjectPtr infoObject;
inline bool running = false;

// The info-file object to use.
automation::ObjectPtr infoReader();
// prtMessage on the held message window; nothing without one.
void prtMessage(const std::string& text);

// Stores the node I/O record from loadObject's arguments and writes every
// input held only by the node-run server (file missing, handle not 0) into
// its data-sheet file through the script engine (run name `caption`); such
// an input's handle becomes 0, in the record and in inputDsp.  False, with
// the message in the message window, when a file does not appear.
bool bindNodeIO(int32_t nInput, const automation::Variant& inputFile, automation::Variant& inputDsp,
                int32_t nOutput, const automation::Variant& outputFile, const automation::Variant& outputDsp,
                const std::string& caption);

}  // namespace sheetbridge
