/*
 * Prepares and closes a run of the outside check program by working out paths and moving small
 * text files. A bind function fills Files first; prepareRun then writes the parameter file and
 * clears old results, and finishRun carries the column attributes over to the result. The
 * attribute, parameter and answer files are found by swapping the last three characters of a path,
 * so the data and result paths need three-character extensions.
 */
#include "execution/DataMaintenance.h"

#include <filesystem>

#include "execution/TextTail.h"
#include "execution/modSplus.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "system/Module2.h"
#include "system/SystemPaths.h"

namespace dataMaintenance {
// The dot belongs to the part that is kept, so the extension is passed without one: "work/a.qdt"
// with "atr" gives "work/a.atr".
std::string replaceLastThree(const std::string& path, const std::string& extension) {
  return path.substr(0, execution::lastCharsStart(path, 3)) + extension;
}

std::string attributeFile(const std::string& dataFile) { return replaceLastThree(dataFile, "atr"); }

bool bindDataFile(Files& files, const std::string& dataFile, const std::string& resultFile) {
  const std::string attributes = attributeFile(dataFile);
  if (!platform::fileExists(attributes)) Module2::showDataTypeForm(dataFile, "Maintenance");
  // The dialog's outcome is read from the disk, not from an answer. The fields are filled only
  // after this test, so a false return leaves files as it was.
  if (!platform::fileExists(attributes)) return false;
  files.dataFile = dataFile;
  files.resultFile = resultFile;
  files.parameterFile = replaceLastThree(resultFile, "par");
  files.answerFile = replaceLastThree(resultFile, "ans");
  return true;
}

bool bindSObject(Files& files, const std::string& sName, const std::string& resultFile,
                 const std::string& referencePath) {
  if (!referencePath.empty()) return bindDataFile(files, referencePath, resultFile);
  try {
    // The name enters the command (and the file name) only as an S name.
    if (!modSplus::checkSName(sName)) return false;
    // The ".tmp" ending has three letters, so bindDataFile looks for the attributes in "<S
    // name>.atr" beside it.
    const std::string temporary = platform::localPath(initGS::systemTemp + "/" + sName + ".tmp");
    const std::string command =
        "write.table(" + sName + "," + modSplus::sStringLiteral(temporary) + ", dimnames=\"colnames\", sep=\",\")";
    if (!modSplus::callSCommandWithWarning(command, "loadSObject")) return false;
    return bindDataFile(files, temporary, resultFile);
  } catch (...) {
    return false;
  }
}

std::string keyColumnList(const std::string& attributeFile) {
  const auto lines = platform::readTextLines(attributeFile);
  if (!lines || lines->empty()) return "";
  int count = 0;
  try {
    size_t used = 0;
    const std::string first = platform::trimSpace((*lines)[0]);
    count = std::stoi(first, &used);
    // stoi stops at the first non-digit, so "3x" would pass as 3 without the comparison of used
    // with the length.
    if (used != first.size() || count < 0) return "";
  } catch (...) {
    return "";
  }
  // Two lines stand before the column lines, so 3 columns need at least 5 lines; further lines are
  // ignored.
  if (lines->size() < static_cast<size_t>(count) + 2) return "";
  std::string list;
  for (int i = 0; i < count; ++i) {
    const auto fields = Module2::splitByComma((*lines)[2 + i]);
    if (fields.size() < 3) return "";
    // The comma is added even when the field is "なし", which keeps each key at its column's
    // position: "1", "なし", "2" give "1,,2".
    if (i > 0) list += ",";
    if (fields[2] != "なし") list += fields[2];
  }
  return list;
}

bool writeParameterFile(const Files& files, const std::string& separator) {
  const bool written = platform::writeTextLines(
      files.parameterFile, {files.dataFile, files.resultFile, keyColumnList(attributeFile(files.dataFile)), separator});
  if (!written) platform::msgBox("パラメータファイルが作成できません。", platform::vbOKOnly);
  return written;
}

void prepareRun(const Files& files, const std::string& separator) {
  writeParameterFile(files, separator);
  // Four characters are cut here, the dot included: "work/r.qdt" is passed as "work/r".
  Module2::deleteResultFiles(files.resultFile.substr(0, execution::lastCharsStart(files.resultFile, 4)));
}

std::string programPath() { return initGS::systemCmd + "/qelDataMaintenance.exe"; }

void finishRun(const Files& files) {
  const std::string from = attributeFile(files.dataFile);
  if (!platform::fileExists(from)) return;
  std::error_code ec;
  // With the error_code form a copy that fails does not throw.
  std::filesystem::copy_file(from, attributeFile(files.resultFile), std::filesystem::copy_options::overwrite_existing,
                             ec);
}

}  // namespace dataMaintenance
