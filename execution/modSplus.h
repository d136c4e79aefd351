#pragma once
// The workbench's one road into S-PLUS: commands go to the S-PLUS automation
// object kept by the shell (Module1::getSplusApp), mostly through a small file
// protocol in the temp folder (command file, answer file, status file) so the
// workbench learns whether the S evaluation succeeded.  On top of it: S objects
// to and from binary data-sheet files, questions about objects, S error
// capture and graph-sheet commands.  Every call is synchronous.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace modSplus {

// A two-dimensional S data frame as read through the automation object,
// indexed [row][column] from 0.
using SArray = std::vector<std::vector<std::string>>;

// True when the S-PLUS object exists and evaluates ";" without an error;
// otherwise the object is dropped and the answer is false.
bool splusIsAlive();
// The object's answer to the command when alive; false otherwise or on an
// error (which drops the object).
bool splusExecute(const std::string& command);
bool executeWithFlush(const std::string& command, const std::string& label);

// User text never becomes S code: a name enters a command only when it is a
// syntactic S name (an ASCII letter, or "." not followed by a digit, then
// letters, digits and "."; no reserved word), and every other text only as an
// escaped string literal.
bool isSyntacticSName(const std::string& name);
// The text as an S string literal in double quotes: backslash, quote and
// control characters escaped.
std::string sStringLiteral(const std::string& text);
// isSyntacticSName; a refused name is printed in the message window.
bool checkSName(const std::string& name);

// Runs S commands through the file protocol.  0 on success; 2 without
// S-PLUS (nothing is sent), when the status is not "0", or when S-PLUS died
// during the call.  A live S-PLUS that writes no status file counts as
// success.
int16_t callSCommand(const std::string& command);
// 0 with the first line of the value in answer, 2 when the command failed,
// 3 when S-PLUS wrote no answer file.
int16_t callSFunction(const std::string& expression, std::string& answer);
bool callSCommandWithWarning(const std::string& command, const std::string& position);
bool sourceSCommand(const std::string& text);

// Names that are not S names fail with a message and send nothing.
bool sObjectExists(const std::string& name);
// Removes the object and "<name>.sobj"; a failure is printed.
void removeSObject(const std::string& name);
// Empty when the object cannot be read.
std::optional<SArray> getDataFrameCore(const std::string& name);
// 0 without S-PLUS, 4 for a name holding a blank or "=" or any other name
// that is not an S name (nothing is sent), else the S type code (1 a data
// frame); 0 when S-PLUS could not tell.
int16_t getSObjectType(const std::string& name);
// listKind 1 data objects, 2 functions: column 1 names, column 2 a number.
std::optional<SArray> getSList(int listKind);

void captureSError(const std::string& title, bool start);
bool clearGraphSheets();
bool saveGraphSheet(const std::string& path, bool& hasGraph);

// From version 6 on through a comma-separated file and the script engine
// (S object to .qdt) or the node-run server's data store (.qdt to S object);
// before through the S library's own data-sheet routines.
bool writeSObjToQdt(const std::string& sName, const std::string& qdtPath);
bool readQdtToSObj(const std::string& qdtPath, const std::string& sName);

// S-PLUS's home folder in "/" form, read back through the clipboard.
std::optional<std::string> getSplusHomeDir();
std::string stripBackquotes(const std::string& text);
void stripBackquotesInFile(const std::string& path);

}  // namespace modSplus
