/*
 * Drives S-PLUS through its automation object and a small file protocol. The command text is
 * written to a temp file, an S function is told to work on it, and a status file and, for
 * expressions, an answer file are read back. callSCommand and callSFunction are the two protocol
 * calls; the functions for objects, graph sheets and data sheets build on them. The protocol files
 * have fixed names, so calls must follow one another, and each call clears them first.
 */
#include "execution/modSplus.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "execution/NodeRunConnection.h"
#include "execution/ScriptRun.h"
#include "model/DataFormatLink.h"
#include "model/NodeServices.h"
#include "model/RLanguage.h"
#include "platform/Clipboard.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/ScriptText.h"
#include "system/Module1Outside.h"
#include "system/Module2.h"
#include "system/StartUpHooks.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "platform/FailureLog.h"

namespace modSplus {

namespace {

// The protocol files in the temp folder.
std::string commandFile() { return platform::localPath(initGS::systemTemp + "/kbxSCommandFile.txt"); }
std::string answerFile() { return platform::localPath(initGS::systemTemp + "/kbxSCommandFileAns.txt"); }
std::string statusFile() { return platform::localPath(initGS::systemTemp + "/kbxCommunicatFromKbxToS.txt"); }

// The data-sheet library the S library loads to read and write .qdt files.
std::string dataSheetLibrary() { return platform::localPath(initGS::systemCmd + "/kbxDataSheet.dll"); }

// With the error code a missing file is no failure, and one that cannot be removed stays without
// notice.
void removeFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// The first line of a text file, nullopt when the file is missing.
std::optional<std::string> firstLine(const std::string& path) {
  // Keeps a missing file apart from an empty one: the first gives nullopt, the second an empty
  // string. For the status file that decides between success and failure, as callers replace only
  // nullopt by "0".
  if (!platform::fileExists(path)) return std::nullopt;
  auto lines = platform::readTextLines(path);
  if (!lines) return std::nullopt;
  return lines->empty() ? std::string() : lines->front();
}

// Clears the protocol files and writes the command file.  The answer file
// goes too, so that an answer left by an earlier call is never taken for
// this one's.
void prepareFiles(const std::string& text) {
  // An old status would be read as the result of this call whenever S-PLUS writes none.
  removeFile(statusFile());
  removeFile(answerFile());
  removeFile(commandFile());
  platform::writeFileBytes(commandFile(), text + "\r\n");
}

// Reads the S type code or flag in element (1, 1) of an S object; nullopt
// when it cannot be read.
std::optional<double> firstElement(const std::string& frame) {
  auto app = Module1::getSplusApp();
  if (!app) return std::nullopt;
  try {
    const std::string value = app->getDataFrameElement(frame, 1, 1);
    char* end = nullptr;
    const double d = std::strtod(value.c_str(), &end);
    // strtod leaves end at the start when there is no number, so "" and "NA" give nullopt while
    // "3" gives 3.
    if (end == value.c_str()) return std::nullopt;
    return d;
  } catch (...) {
    return std::nullopt;
  }
}

// Plain comparisons do not depend on the locale and can take the bytes of Japanese text, which may
// be negative as char and are not valid input for isalpha.
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---- Names and literals -------------------------------------------------------

bool isSyntacticSName(const std::string& name) {
  // Accepts letters, digits and dots only, so a name that passes can stand unquoted in a command.
  // Callers that paste a name into command text check it first.
  if (name.empty()) return false;
  if (!isAsciiLetter(name[0]) && name[0] != '.') return false;
  // A dot followed by a digit, as in ".5", would be read as a number.
  if (name[0] == '.' && name.size() > 1 && isDigit(name[1])) return false;
  for (char c : name)
    if (!isAsciiLetter(c) && !isDigit(c) && c != '.') return false;
  // These pass the character test, "..." included, but are words of the language and cannot name
  // an object.
  static const std::array<const char*, 17> reserved = {
      "if", "else", "repeat", "while", "function", "for", "in", "next", "break",
      "TRUE", "FALSE", "NULL", "NA", "Inf", "NaN", "return", "..."};
  return std::none_of(reserved.begin(), reserved.end(), [&](const char* r) { return name == r; });
}

// S writes its strings as R does.
std::string sStringLiteral(const std::string& text) { return rlang::stringLiteral(text); }

// Reports the bad name itself, so callers just return.
bool checkSName(const std::string& name) {
  if (isSyntacticSName(name)) return true;
  nodeservice::prtMessage("「" + name + "」は S-PLUS のオブジェクト名に使えません。");
  return false;
}

// ---- The automation object ------------------------------------------------------

// The shell's start-up already holds these two for its own S-PLUS commands.
bool splusIsAlive() { return startUpHooks::splusIsAlive(); }

bool splusExecute(const std::string& command) { return startUpHooks::splusExecute(command); }

bool executeWithFlush(const std::string& command, const std::string&) {
  if (!splusIsAlive()) return false;
  splusExecute(command);
  // The result is that of the flush; whether the command itself was accepted is not passed on.
  return splusExecute(";");
}

// ---- The file protocol ------------------------------------------------------------

int16_t callSCommand(const std::string& command) {
  // Returns 0 for success and 2 for failure, whether S-PLUS is gone or the status is bad.
  if (!splusIsAlive()) return 2;
  prepareFiles(command + ";");
  // Only the two file names go through the command line, as quoted literals; the command itself
  // travels in the file and needs no quoting.
  splusExecute("kbxCallCommand(" + sStringLiteral(commandFile()) + "," + sStringLiteral(statusFile()) + ");");
  splusExecute(";");
  // A status file that S-PLUS did not write counts as success, but only
  // while S-PLUS is still there to have evaluated the command.
  const std::string status = firstLine(statusFile()).value_or("0");
  if (!splusIsAlive()) return 2;
  // Anything but exactly "0" is a failure, an empty first line included.
  return status == "0" ? 0 : 2;
}

// Returns 0 with the answer, 2 for a bad status and 3 when no answer file appeared. answer is
// changed only with 0, and just its first line is taken.
int16_t callSFunction(const std::string& expression, std::string& answer) {
  // No ";" is added here, unlike callSCommand, so the caller ends the expression itself, as
  // sObjectExists does.
  prepareFiles(expression);
  splusExecute("kbxCallFunction(" + sStringLiteral(commandFile()) + "," + sStringLiteral(answerFile()) + "," +
               sStringLiteral(statusFile()) + ");");
  splusExecute(";");
  // A missing status passes as success here too, but the answer file is still required below.
  const std::string status = firstLine(statusFile()).value_or("0");
  if (status != "0") {
    nodeservice::prtMessage("S-PLUSへのコマンド転送が失敗した(" + expression + ")");
    return 2;
  }
  if (auto value = firstLine(answerFile())) {
    answer = *value;
    removeFile(answerFile());
    return 0;
  }
  nodeservice::prtMessage("S-PLUSでの結果ファイルが作成されていません");
  return 3;
}

bool callSCommandWithWarning(const std::string& command, const std::string& position) {
  if (callSCommand(command) != 0)
    nodeservice::prtMessage("警告：S-PLUS ExecuteString 中止されました。cmd=" + command + " ((  pos = " + position +
                            "))");
  // The result tells whether S-PLUS takes a further command, not whether the given one worked; a
  // failed command shows only in the message.
  return callSCommand(";") == 0;
}

bool sourceSCommand(const std::string& text) {
  // Multi-line text goes into a file of its own and is run by source(), so the command handed on
  // is a single line.
  const std::string file = platform::localPath(Module2::getTempFileName());
  if (file.empty()) return false;
  bool ok = false;
  if (platform::writeFileBytes(file, text) && callSCommand("source(" + sStringLiteral(file) + ")") == 0)
    ok = callSCommand(";") == 0;
  // Reached whether the write, the source call or the flush failed, so the file does not stay
  // behind.
  removeFile(file);
  return ok;
}

// ---- Objects ------------------------------------------------------------------------

bool sObjectExists(const std::string& name) {
  // Without S-PLUS the answer is a quiet false, before checkSName could show a message.
  if (!Module1::getSplusApp()) return false;
  if (!checkSName(name)) return false;
  std::string answer;
  return callSFunction("exists(" + sStringLiteral(name) + ");", answer) == 0 && answer == "TRUE";
}

void removeSObject(const std::string& name) {
  // Without S-PLUS there is nothing to remove, and no failure to report.
  if (!Module1::getSplusApp() || !checkSName(name)) return;
  // Collected instead of returning at once, so the second object is still tried and one message
  // covers both.
  bool failed = false;
  for (const std::string& object : {name, name + ".sobj"}) {
    const std::string literal = sStringLiteral(object);
    // The exists() test runs inside S, so an object that is not there is no failure.
    if (callSCommand("if( exists(" + literal + ")) remove(" + literal + ")") != 0) failed = true;
  }
  if (failed) nodeservice::prtMessage(name + "の削除に失敗しました｡");
}

std::optional<SArray> getDataFrameCore(const std::string& name) {
  try {
    auto app = Module1::getSplusApp();
    // A missing application and an exception both fall through to the one warning below.
    if (app) return app->getDataFrame(name);
  } catch (...) {
    platform::logCaught("fetching a data frame from S");
  }
  nodeservice::prtMessage("警告：データを開けません（getDataFrameCore:" + name + "）");
  return std::nullopt;
}

int16_t getSObjectType(const std::string& name) {
  if (!Module1::getSplusApp()) return 0;
  // Text with a blank or "=" is no object name and gets 4 without a message; other bad names also
  // get 4, but checkSName reports them. 0 means that no type could be had.
  if (name.find(' ') != std::string::npos || name.find('=') != std::string::npos) return 4;
  if (!checkSName(name)) return 4;
  // The type comes back through a temporary S object, since firstElement can only read from an
  // object. It is read first and then removed, so the session keeps nothing of it.
  const std::string object = "qelTempTempVectorMYTP";
  if (callSCommand(object + " <- kbxWhatIsMyType(" + name + "," + sStringLiteral(name) + ")") != 0) return 0;
  const auto type = firstElement(object);
  removeSObject(object);
  return type ? static_cast<int16_t>(*type) : 0;
}

std::optional<SArray> getSList(int listKind) {
  if (!splusIsAlive()) return std::nullopt;
  const std::string object = "qelTempTempVectorDataFunList";
  callSCommand(object + " <- " + (listKind == 2 ? "kbxFunctionList()" : "kbxDataList()"));
  std::optional<SArray> list;
  // The command's result is not tested above; whether the list can be fetched is decided by the
  // object being there.
  if (sObjectExists(object)) list = getDataFrameCore(object);
  removeSObject(object);
  return list;
}

// ---- Errors and graph sheets --------------------------------------------------------------

void captureSError(const std::string& title, bool start) {
  // Called in pairs: once with start true before the commands to be watched, once with false
  // afterwards to show what was caught.
  if (!Module1::getSplusApp()) return;
  try {
    if (start) {
      // Sets the message to "OK" beforehand, so the later call prints that when no error has
      // replaced last.dump in between.
      callSCommand("options(error=parse(text=\"dump.calls()\")); attr(last.dump,\"message\") <- \"OK \\n\" ;");
      return;
    }
    const std::string log = platform::localPath(initGS::systemTemp + "/runKeika.rtf");
    // sink() sends S output to the log and append=F drops the text of an earlier run. The bare
    // sink() in the next command ends this, and the file must not be read before that.
    callSCommand("sink(" + sStringLiteral(log) + ",append=F);");
    callSCommand("cat(" + sStringLiteral(title + " \n") + ", attr(last.dump,\"message\")); sink();");
    callSCommand(";");
    if (auto lines = platform::readTextLines(log))
      for (const std::string& line : *lines)
        if (line != "NULL") nodeservice::prtMessage(line);
  } catch (...) {
    platform::logCaught("capturing the S error text");
  }
}

bool clearGraphSheets() {
  if (callSCommand("kbxClearGS()") == 0) return true;
  platform::msgBox("kbxClearGS Execution failed");
  return false;
}

bool saveGraphSheet(const std::string& path, bool& hasGraph) {
  const std::string object = "qelTempTempSGS";
  if (callSCommand(object + " <- kbxSaveGraphSheet(" + sStringLiteral(platform::localPath(path)) + ")") != 0) {
    platform::msgBox("kbxSaveGraphSheet Execution failed");
    return false;
  }
  // A value that could not be read compares unequal to 1.0 and so counts as no graph. hasGraph
  // keeps its old value when the save command failed.
  hasGraph = firstElement(object) == 1.0;
  removeSObject(object);
  return true;
}

// ---- Data-sheet files ----------------------------------------------------------------------

bool writeSObjToQdt(const std::string& sName, const std::string& qdtPath) {
  if (!checkSName(sName)) return false;
  const std::string qdt = platform::localPath(qdtPath);
  try {
    // From version 6 on the object goes through a text file that is converted here; below that the
    // S library writes the .qdt file itself with the data-sheet library.
    if (Module1::splusMajorVersion >= 6) {
      const std::string temp = platform::localPath(Module2::getTempFileName());
      if (temp.empty()) return false;
      const bool written =
          splusExecute("kbxWriteBinDataSheetFromSplusVer6(" + sName + "," + sStringLiteral(temp) + ");");
      splusExecute(";");
      bool ok = false;
      if (written) {
        // The S library left the object as a comma-separated file with its
        // attribute file; the script engine makes the .qdt file of both.
        const std::string script = platform::tableCopyScript(temp, temp + ".atr", qdt);
        // An empty script means that a path cannot be put into script text. The message names temp
        // when qdt would have fitted, otherwise qdt.
        if (script.empty())
          nodeservice::prtMessage(platform::unscriptablePathText(platform::fitsScriptText(qdt) ? temp : qdt));
        else
          ok = execution::scriptRun::runExprEvalOnText(script + "a=0;", "a", "Read S-Object");
      }
      // Both temporary files go whether or not the conversion worked.
      removeFile(temp);
      removeFile(temp + ".atr");
      return ok;
    }
    return callSCommand("kbxWriteBinDataSheetFromSplus(" + sStringLiteral(qdt) + "," +
                        sStringLiteral(dataSheetLibrary()) + "," +
                        sStringLiteral(platform::localPath(initGS::systemUserRoot)) + "," +
                        std::to_string(Module1::maxWorkMemory) + "," + sName + ")") == 0;
  } catch (...) {
    return false;
  }
}

bool readQdtToSObj(const std::string& qdtPath, const std::string& sName) {
  if (!checkSName(sName)) return false;
  const std::string qdt = platform::localPath(qdtPath);
  try {
    std::string command;
    std::string temp;
    if (Module1::splusMajorVersion >= 6) {
      execution::connection::connectDllRunNode();
      temp = platform::localPath(Module2::getTempFileName());
      if (temp.empty()) return false;
      const int32_t handle = modTransDataFormat::readQdtFileToDs(qdt, nullptr);
      // A handle of 0 means that the file could not be read, so there is no data sheet to release.
      if (handle == 0) {
        removeFile(temp);
        return false;
      }
      // S reads the text back: every real as the shortest text that gives it.
      const bool written = modTransDataFormat::writeDsToTextFile(handle, temp, "");
      // Released before written is tested, so both outcomes free the data sheet.
      modTransDataFormat::deleteDataSheet(handle);
      if (!written) {
        removeFile(temp);
        return false;
      }
      // header=T takes the column names from the first line, as.is=T keeps texts from becoming
      // factors, and row.names = NULL numbers the rows instead of using a column for their names.
      command = sName + " <- read.table(" + sStringLiteral(temp) + ",sep=\",\",header=T,as.is=T,row.names = NULL);";
    } else {
      command = sName + " <- kbxReadBinDataSheetToSplus(" + sStringLiteral(qdt) + "," +
                sStringLiteral(dataSheetLibrary()) + "," +
                sStringLiteral(platform::localPath(initGS::systemUserRoot)) + ", " +
                std::to_string(Module1::maxWorkMemory) + ")";
    }
    const bool ok = callSCommand(command) == 0;
    // Only now, because S reads the file while the command runs. The branch for older versions
    // leaves temp empty.
    if (!temp.empty()) removeFile(temp);
    return ok;
  } catch (...) {
    return false;
  }
}

// ---- Home folder and backquotes -------------------------------------------------------------

std::optional<std::string> getSplusHomeDir() {
  // Marks the clipboard text as the answer to this command, since another program may write to the
  // clipboard at any time.
  static const std::string marker = "kobixstudio-splus:";
  std::string text;
  for (int attempt = 0; attempt < 10; ++attempt) {
    // Cleared before each of the ten tries, so text from before cannot be taken for the answer.
    platform::clearClipboard();
    if (splusExecute("write.to.clipboard(text=paste(\"" + marker + "\",getenv(\"HOME\"),sep=\"\"));;"))
      text = platform::trimBlanks(platform::clipboardText());
    if (text.rfind(marker, 0) == 0) break;
  }
  // Tested again because the loop also ends when its tries are used up.
  if (text.rfind(marker, 0) != 0) {
    nodeservice::prtMessage("Error in get S-PLUS HOME directory");
    return std::nullopt;
  }
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return platform::toSlashPath(text.substr(marker.size()));
}

std::string stripBackquotes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '`') out += c;
  return out;
}

void stripBackquotesInFile(const std::string& path) {
  try {
    auto lines = platform::readTextLines(path);
    if (!lines) return;
    for (std::string& line : *lines) line = stripBackquotes(line);
    // The new text is first written in full to a temporary file, so a failed write leaves the
    // original as it was. A failed copy throws and is logged below.
    const std::string temp = Module2::getTempFileName();
    if (temp.empty() || !platform::writeTextLines(temp, *lines)) return;
    std::filesystem::copy_file(temp, path, std::filesystem::copy_options::overwrite_existing);
    removeFile(temp);
  } catch (...) {
    platform::logCaught("stripping backquotes from an S file");
  }
}

}  // namespace modSplus
