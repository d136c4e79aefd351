#pragma once
// Process-wide state of the start-up sequence.
#include <string>
#include <vector>

namespace Module1 {

inline bool automationMode = false;      // set by the automation entries
inline std::string automationEntry;      // "startKobixStudio" when entered through it
inline bool startUpFinished = false;
inline bool batchMode = false;
inline std::string nodeRunServerTitle = "KBX-DLL Run";
inline std::string installFolder;        // "/" form
inline std::string commonFolder;         // "/" form
inline std::vector<std::string> workFilePatterns;

}  // namespace Module1
