#pragma once
// Shell utilities of Module1: name and path checks, temporary names, text
// conversions, the debug log of automation clients and the address of this
// machine.
#include <cstdint>
#include <string>

namespace Module1 {

// ---- Names, paths and files -----------------------------------------------
// Refuses "\" and "/" and the characters comma, colon, double quote and
// ampersand, with a message window line.
bool checkName(const std::string& name);
// Refuses two "\" in a row and the four characters above.
bool checkPathName(const std::string& path);
bool hasNoDoubleBackslash(const std::string& path);
// False with the first refused character found (comma, colon, double quote,
// ampersand, in that order).
bool hasNoForbiddenChar(const std::string& name, std::string& found);

// folder + "/" + a random temporary name (+ "." + extension); "" when the
// folder does not exist.  The file is not created.
std::string makeUniqTempPath(const std::string& folder, const std::string& extension);
bool canWriteFolder(const std::string& folder);
std::string getShortPath(const std::string& path);
// Replaces the file by one line of text.
bool writeOneLineFile(const std::string& path, const std::string& text);
// Deletes what runs leave in systemTemp (*.tmp, *.qdt, *.qModel files, *.tmp
// folders); failures ignored.
void cleanTempFolder();

// ---- Texts and numbers ----------------------------------------------------
bool isLongString(const std::string& text);
bool isDoubleString(const std::string& text);
// Memo texts are stored on one line with "$" for each line break.
std::string dollarToNewLine(const std::string& text);
std::string newLineToDollar(const std::string& text);
// Trims the blanks and tabs of every cell of a two-column table file.
bool trimCsvCells(const std::string& csvPath);
std::string getModuleInputCaption();
std::string getModuleOutputCaption();
// The project format version that a saved project records.
std::string getSystemVersionNumber();
// The workbench's version number (from the settings).
std::string getVersionNumber();

// ---- Debug log of automation clients ----------------------------------------
void setDebugLogPath(const std::string& path);
std::string getDebugLogPath();
// Appends the text, a line break and an empty line; errors ignored.
void appendDebugLog(const std::string& text);

// ---- Address of this machine, server version ------------------------------
bool getLocalIPAddress(std::string& hostName, std::string& address);
bool resolveHostAddress(const std::string& name, std::string& hostName, std::string& address);
// The four bytes from the lowest to the highest, joined by ".".
std::string formatIPv4(uint32_t address);
// Hexadecimal digits, most significant first; another character counts as 16.
int32_t hexToLong(const std::string& text);
// Client/server package: the server's version equals ours.
bool serverVersionMatches();

}  // namespace Module1
