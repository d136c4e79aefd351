#pragma once
// Small shared routines and process-wide values of the optimisation edition
// and the optimisation-model node: the edition test, the extensions of
// Sabrel model and data files, the install folder, the data files handed
// over for the next load-module run and two remembered window positions
// (twips).  The values live as long as the program; nothing is saved.
// The compiler's clean command is in ZeltoModelCompiler.h (it needs the
// command-line runner window).
#include <cstdint>
#include <string>
#include <vector>

namespace ZeltoCommon {

// The program runs as the optimisation front end (application title "ZELTO").
bool isZeltoGui();

// Stores the data files and the text for the next load-module run.
// dataFile holds the files 1 to nDataFile as its elements 0 to nDataFile-1.
// Every file must exist: a missing one shows the internal-error message box
// and gives false (the text is then not stored).  Both ends are written to
// the debug log.
bool ZeltoCommon_setEnvironmentForLoadModule(int32_t nDataFile, const std::vector<std::string>& dataFile,
                                             const std::string& text);
// What was stored; dataFile is only filled when the count is above 0.
bool getEnvironmentForLoadModule(int32_t& nDataFile, std::vector<std::string>& dataFile, std::string& text);

// The install folder (the system root, "/" form).
std::string getInstallRootPath();
std::string getModelFileExtension();  // "sbm"
std::string getDataFileExtension();   // "dat"

void getNextDataSheetPosition(float& left, float& top);
void setNextDataSheetPosition(float left, float top);
void setRunWindowPosition(float left, float top);
void getRunWindowPosition(float& left, float& top);

// The text in double quotes for a sh line, with the characters that the
// shell still reads there escaped: a folder name stays a folder name.
std::string shellQuoted(const std::string& text);

// Back to the values of a program start (tests).
void resetForTest();

}  // namespace ZeltoCommon
