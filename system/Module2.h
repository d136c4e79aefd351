#pragma once
// Shell utilities of Module2: the package type and edition, temp names,
// result file sets, path and string routines, version numbers and the help
// topics of the node dialogs.
#include <array>
#include <string>
#include <vector>

namespace Module2 {

// ---- Package type and edition -------------------------------------------
// True in stand-alone mode, false in client/server mode.  The package-type
// file is read at most once per process.
bool isStandAlone();
// The mode of a package-type file: a missing or unreadable file is stand-alone.
bool standAloneFromFile(const std::string& path);
// Forgets the mode read, so that the next isStandAlone reads the file again.
void resetPackageTypeCache();
// 2 (optimisation edition) when the settings object's application title is
// "ZELTO", else 1.
int getProductKind();
// The program's application title (set at start-up from the settings).
std::string getAppTitle();
void setAppTitle(const std::string& title);
std::string getPackageTypeFilePath();
// Byte 1 into edition, byte 11 into standAlone (true when not 0).
bool readPackageTypeFile(int& edition, bool& standAlone, const std::string& path);
// Writes the 10000-byte file: filler bytes 0 or 1, the edition at byte 1,
// modeByte at byte 11.
bool writePackageTypeFile(int edition, int modeByte, const std::string& path);

// ---- Temp names -----------------------------------------------------------
// A new unique file "0<hex>.tmp" in systemTemp, created empty; "" on failure.
std::string getTempFileName();

// ---- Files and folders (errors reach the caller as exceptions) -------------
void moveFileOver(const std::string& src, const std::string& dst);
void moveFolderOver(const std::string& src, const std::string& dst);

// ---- Result file sets -----------------------------------------------------
void deleteResultFiles(const std::string& base);

// ---- Paths and strings ----------------------------------------------------
// The form of a path handed to another program ("/" stays on this platform);
// the empty text gives "0".
std::string toBackslashPath(const std::string& text);
std::string leftOfChar(const std::string& text, const std::string& separator);
// The part after the first separator; "" when there is none.
std::string rightOfChar(const std::string& text, const std::string& separator);
std::string firstTwoFields(const std::string& text, const std::string& separator);
bool pathStartsWith(const std::string& path, const std::string& prefix);
std::vector<std::string> splitByComma(const std::string& line);
std::vector<std::string> splitByChar(const std::string& text, char separator);
std::string incrementNumberString(const std::string& digits);
std::string decrementNumberString(const std::string& digits);

// ---- Windows --------------------------------------------------------------
// Every open project window re-applies its colours and arrow size.
void resetFlowColors();
// The column-type dialog of a data file, captioned with the title, modal.
void showDataTypeForm(const std::string& dataFile, const std::string& title);

// ---- Versions -------------------------------------------------------------
std::string getVersionNumberFileName();
// First line of folder + "/KBXVersionNumber.txt"; "1.2" when it is missing.
std::string readVersionNumber(const std::string& folder);
// The integer before the first "." of the settings' version number.
int getVersionMajor();

// ---- Help topics of the node dialogs -------------------------------------
// The help context of a dialog caption, or -1.
int nodeHelpContext(const std::string& caption);
void showNodeHelp(const std::string& caption, bool inFront);

}  // namespace Module2
